import QtQuick 2.15

// Stand-in for the production library page until the library views land: the named objects
// and functions the shell calls.
Item {
    id: pan

    objectName: "resourceLibPanObjName"

    signal active(var content)

    Item {
        objectName: "pathNavObjName"
        function appendFolderPath(folderTab) {}
        function refreshFolderPath(folderPath) {}
    }

    Item {
        objectName: "searchBoxObjectName"
        function imageResourceSearchResult(ids) {}
    }

    Item {
        objectName: "panToolsBarCombObjectName"
        signal clearAllChecked()
        function refresh(refreshTree, showLoading) {}
    }

    Item {
        objectName: "resoureLibFileListObjectName"
        property var censorRules: []
        function refreshResourceFileList(isPicSearch, resourceFileListJsonStr) {}
    }
}

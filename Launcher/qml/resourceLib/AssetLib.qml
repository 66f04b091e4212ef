import QtQuick 2.15

// Stand-in for the asset library page until the library views land: the named objects and
// functions the shell calls.
Item {
    id: assetLib

    objectName: "assetLibPanObjName"

    signal active(var content)

    Item {
        objectName: "assetLibPathNavObjName"
        function appendFolderPath(folderTab) {}
        function refreshFolderPath(folderPath) {}
    }

    Item {
        objectName: "assetLibSearchBoxObjectName"
        function imageResourceSearchResult(ids) {}
    }

    Item {
        objectName: "assetPanToolsBarCombObjectName"
        signal clearAllChecked()
        function refresh(refreshTree, showLoading) {}
    }

    Item {
        objectName: "assetLibFileListObjectName"
        function refreshResourceFileList(isPicSearch, resourceFileListJsonStr) {}
    }
}

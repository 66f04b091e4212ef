import QtQuick 2.15
import QtQuick.Window 2.15

// Stand-in for the main window: the named objects the folder trees reach through the shell.
// Every call is reported through recorded(function, JSON of its arguments).
Window {
    id: root
    objectName: "treeTestWindow"
    visible: false

    signal recorded(string func, string args)
    signal qmlSignal(string message)
    signal logout()
    signal rebootApp(bool autoLogin)

    function updateDefaultEnv(env) {}
    function showToast(text) { root.recorded("showToast", JSON.stringify([text])); return true }

    Item {
        objectName: "pathNavObjName"
        function refreshFolderPath(path) { root.recorded("refreshFolderPath", JSON.stringify([path])) }
        function appendFolderPath(entry) { root.recorded("appendFolderPath", JSON.stringify([entry])) }
    }
    Item {
        objectName: "assetLibPathNavObjName"
        function refreshFolderPath(path) { root.recorded("asset.refreshFolderPath", JSON.stringify([path])) }
        function appendFolderPath(entry) { root.recorded("asset.appendFolderPath", JSON.stringify([entry])) }
    }
    Item {
        objectName: "resoureLibFileListObjectName"
        property var censorRules: []
        onCensorRulesChanged: root.recorded("censorRules", JSON.stringify([censorRules]))
        function refreshResourceFileList(isPicSearch, text) {
            root.recorded("refreshResourceFileList", JSON.stringify([isPicSearch, JSON.parse(text)]))
        }
    }
}

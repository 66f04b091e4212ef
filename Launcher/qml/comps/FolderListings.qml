import QtQuick 2.15

// Folder lists of the folder choosers, asked of the platform without waiting. Each answer goes
// to what asked for it; text tells the lists on their way or why the last one did not come.
// forget() drops what was asked before, so that an answer of an earlier opening or an earlier
// tree never adds to the one shown now.
QtObject {
    id: listings

    property var qresModel: QresModel.model()
    // ticket -> what to do with the folders
    property var pending: ({})
    property int onTheirWay: 0
    property string failure: ""
    readonly property string text: onTheirWay > 0 ? "正在加载文件夹…"
        : (failure !== "" ? "文件夹加载失败：" + failure + "。请点击“刷新”重试" : "")

    // The folders below parentId; then(folders) runs with the answer.
    function children(type, parentId, then) {
        expect(qresModel.listFolderChildren(type, parentId), then)
    }

    // The user's favourite folders, nested in their children.
    function favourites(then) {
        expect(qresModel.listUserFolders(), then)
    }

    function expect(ticket, then) {
        var next = Object.assign({}, pending)
        next[ticket] = then
        pending = next
        onTheirWay = Object.keys(next).length
    }

    function forget() {
        pending = ({})
        onTheirWay = 0
        failure = ""
    }

    function listed(ticket, folders, why) {
        var then = pending[ticket]
        if (!then)
            return
        var next = Object.assign({}, pending)
        delete next[ticket]
        pending = next
        onTheirWay = Object.keys(next).length
        if (why !== "") {
            failure = why
            return
        }
        then(folders)
    }

    property Connections answers: Connections {
        target: listings.qresModel
        function onFolderChildrenListed(ticket, folders, failure) { listings.listed(ticket, folders, failure) }
    }
}

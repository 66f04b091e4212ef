import QtQuick 2.15
import "../js/global.js" as G

// Running uploads: "" for every upload of the user, "Import" for those of ingest links.
TaskPanel {
    id: thisPanel

    property string source: ""
    property var qUploadModel: QUploadModel.model()

    signal updateTaskCount(var runningCount, var finishedCount)

    function notifyBadge() {
        if (runningCount > 0)
            G.root.taskCountUpdate(runningCount)
        else
            G.root.taskCountFinished()
    }

    function refresh() {
        var ret = qUploadModel.uploadingRows(source)
        setItems(ret)
        runningCount = Number(ret.runningCount) || 0
        finishedCount = Number(ret.finishedCount) || 0
        updateTaskCount(runningCount, finishedCount)
        dropFooterUnlessQueued()
        notifyBadge()
        showListOrNotice()
    }

    function start() { qUploadModel.startUpload(getCheckedIds(), true) }
    function pause() {
        qUploadModel.pauseUpload(getCheckedIds())
        refresh()
    }
    function retry() { qUploadModel.retry() }
    function priorityProcess(ids) { qUploadModel.priorityUpload(String(ids)) }
    function deleteSelected(ids) {
        qUploadModel.deleteUploadTask(ids.join(","), true)
        refresh()
    }
    function clearAll() {
        qUploadModel.clearUploadTaskByStatus("1,2,3,4,5", source)
        refresh()
    }

    running: true
    idKey: "id"
    listHeader: Component { UploadListHeader {} }
    rowDelegate: Component {
        UploadItemNode {
            panel: thisPanel
            item: thisPanel.items[index]
            rowIndex: index
        }
    }

    Connections {
        target: thisPanel.qUploadModel
        function onRefresh() { thisPanel.scheduleReload() }
        function onNotifyTaskCount(runningCount, finishedCount) {
            thisPanel.runningCount = runningCount
            thisPanel.finishedCount = finishedCount
            thisPanel.notifyBadge()
            // The counts are the same for every panel: the left entries follow them at once.
            thisPanel.updateTaskCount(runningCount, finishedCount)
            if (thisPanel.frame && thisPanel.frame.uploadPanelCurrent())
                thisPanel.dropFooterUnlessQueued()
            if (thisPanel.shown())
                thisPanel.scheduleReload()
        }
        function onStatusChanged(tskId, status) {
            if (status >= 0 && status < 6)
                thisPanel.noteLive(tskId, { "status": status })
        }
        function onPercentSign(tskId, percent, speed) {
            thisPanel.noteLive(tskId, { "percent": percent, "speed": speed, "status": 4 })
        }
    }
}

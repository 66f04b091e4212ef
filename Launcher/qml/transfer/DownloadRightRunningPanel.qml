import QtQuick 2.15
import "../js/global.js" as G

// The running downloads: up to the 500 tasks the manager lists, with their progress.
TaskPanel {
    id: thisPanel

    property var downloadManager: DownloadManager.model()

    signal updateTaskCount(var runningCount, var finishedCount)

    function notifyBadge() {
        if (runningCount > 0)
            G.root.downCountUpdate(runningCount)
        else
            G.root.downCountFinished()
    }

    function updateDownloadList() {
        var ret = downloadManager.downloadingRows()
        setItems(ret)
        runningCount = Number(ret.runningCount) || 0
        finishedCount = Number(ret.finishedCount) || 0
        showListOrNotice()
    }

    function refresh() {
        updateDownloadList()
        updateTaskCount(runningCount, finishedCount)
        dropFooterUnlessQueued()
        notifyBadge()
    }

    function start() { downloadManager.startDownload(getCheckedIdList(), false) }
    function pause() {
        downloadManager.pauseDownload(getCheckedIdList())
        updateDownloadList()
    }
    function priorityProcess(ids) { downloadManager.priorityDownload(String(ids).split(",")) }
    function retry() { downloadManager.retry() }
    function deleteSelected(ids) {
        downloadManager.tryDeleteDownloadTask(ids, true)
        updateDownloadList()
    }
    function clearAll() {
        QresModel.clearDownloadTask()
        downloadManager.clearDownloadTaskByStatus("0,1,2,3,4", true)
        updateDownloadList()
    }

    objectName: "transRightDownRunningPanelObjectName"
    running: true
    idKey: "id"
    listHeader: Component { UploadListHeader {} }
    listBottomMargin: 80
    rowDelegate: Component {
        DownloadItemNodeRunning {
            panel: thisPanel
            item: thisPanel.items[index]
            rowIndex: index
        }
    }

    Connections {
        target: thisPanel.downloadManager
        function onRefresh() { thisPanel.scheduleReload() }
        // Rows came, ended or went: the list on screen follows them, read once for a burst.
        function onNotifyTaskCount(runningCount, finishedCount) {
            console.log("onNotifyTaskCount down count:", runningCount, finishedCount)
            thisPanel.runningCount = runningCount
            thisPanel.finishedCount = finishedCount
            thisPanel.notifyBadge()
            thisPanel.updateTaskCount(runningCount, finishedCount)
            thisPanel.dropFooterUnlessQueued()
            if (thisPanel.shown())
                thisPanel.scheduleReload()
        }
        function onStatusChanged(tskId, status) {
            thisPanel.noteLive(tskId, { "status": status })
            if (thisPanel.shown())
                thisPanel.scheduleReload()
        }
        function onPercentSign(tskId, resId, percent, speed) {
            thisPanel.noteLive(tskId, { "percent": percent, "speed": speed, "status": 3 })
        }
    }
}

import QtQuick 2.15

// The finished downloads; reloaded when shown, by 刷新, and while shown when tasks finish or go.
TaskPanel {
    id: thisPanel

    property var downloadManager: DownloadManager.model()

    signal updateTaskCount(var count)

    function updateDownloadList() {
        setItems(downloadManager.downloadedRows())
        showListOrNotice()
        updateTaskCount(items.length)
    }

    function refresh() { updateDownloadList() }
    function deleteSelected(ids) {
        downloadManager.tryDeleteDownloadTask(ids, false)
        updateDownloadList()
    }
    function clearAll() {
        downloadManager.clearDownloadTaskByStatus("5", false)
        updateDownloadList()
    }

    running: false
    idKey: "id"
    listHeader: Component { DownloadListHeaderFinished {} }
    rowDelegate: Component {
        DownloadItemNodeFinished {
            panel: thisPanel
            item: thisPanel.items[index]
            rowIndex: index
        }
    }

    Connections {
        target: thisPanel.downloadManager
        function onNotifyTaskCount() {
            if (thisPanel.shown())
                thisPanel.scheduleReload()
        }
    }
}

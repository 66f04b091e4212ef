import QtQuick 2.15

// Finished uploads: "" for every upload of the user, "Import" for those of ingest links.
TaskPanel {
    id: thisPanel

    property string source: ""
    property var qUploadModel: QUploadModel.model()

    signal updateTaskCount(var count)

    function refresh() {
        setItems(qUploadModel.uploadFinishedRows(source))
        showListOrNotice()
        updateTaskCount(items.length)
    }
    function deleteSelected(ids) {
        qUploadModel.deleteUploadTask(ids.join(","), false)
        refresh()
    }
    function clearAll() {
        qUploadModel.clearUploadTaskByStatus("6", source)
        refresh()
    }

    running: false
    idKey: "id"
    listHeader: Component { UploadListHeaderFinished {} }
    rowDelegate: Component {
        UploadItemNodeFinished {
            panel: thisPanel
            item: thisPanel.items[index]
            rowIndex: index
        }
    }

    // Uploads that finish or go while the list is on screen show without 刷新.
    Connections {
        target: thisPanel.qUploadModel
        function onNotifyTaskCount() {
            if (thisPanel.shown())
                thisPanel.scheduleReload()
        }
    }
}

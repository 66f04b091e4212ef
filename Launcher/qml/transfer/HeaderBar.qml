import QtQuick 2.15
import QtQuick.Controls 2.15
import "../comps"
import "../js/global.js" as G

// The actions of the tasks tab on the current right panel, and the switch between panels.
Rectangle {
    id: headerBar

    property var frame: null
    property var currentEntry: null
    property var currentPanel: null
    property var qUploadModel: QUploadModel.model()
    property var downloadManager: DownloadManager.model()
    readonly property bool running: currentPanel ? currentPanel.isRunning() : false
    readonly property alias messageDialog: messageDialog

    function onPanelItemClicked(entry, panel) {
        if (currentEntry)
            currentEntry.selected = false
        if (currentPanel) {
            currentPanel.visible = false
            // Every panel loads its list again when shown: a hidden one lets its items and their
            // checks go, so the script heap does not carry thousands of them while the next list
            // is built.
            currentPanel.setItems([])
        }
        entry.selected = true
        currentEntry = entry
        currentPanel = panel
        frame.currentPanel = panel
        panel.clearChecked()
        panel.refresh()
        var name = panel.objectName
        if (name === "transRightRunningPanelObjectName" || name === "transRightRunningPanelObjectNameIngest") {
            G.onUploadingTaskUI = true
            qUploadModel.taskInUploadRunning(true)
            downloadManager.taskInDownloadRunning(false)
        } else if (name === "transRightDownRunningPanelObjectName") {
            downloadManager.taskInDownloadRunning(true)
            G.onUploadingTaskUI = false
            qUploadModel.taskInUploadRunning(false)
        } else {
            G.onUploadingTaskUI = false
            qUploadModel.taskInUploadRunning(false)
            downloadManager.taskInDownloadRunning(false)
        }
    }

    // ids: the rows the question is about, which its confirmation acts on whatever the list
    // shows by then.
    function ask(questionId, message, ids) {
        actionTimer.ids = ids || []
        messageDialog.width = 320
        messageDialog.height = 200
        messageDialog.openDialog(questionId, message)
    }

    function confirmed() {
        G.root.showLoading()
        messageDialog.close()
        actionTimer.questionId = messageDialog.dialogId
        actionTimer.panel = currentPanel
        actionTimer.start()
    }

    height: 50
    color: G.root.config.themeColor

    Text {
        x: 18
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        text: headerBar.currentEntry ? headerBar.currentEntry.label : ""
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: G.root.config.themeTextColor
    }

    Row {
        x: 218
        spacing: 10
        anchors.verticalCenter: parent.verticalCenter

        MyButton {
            objectName: "refreshButton"
            width: 72; height: 30
            text: "刷新"
            onClicked: headerBar.currentPanel.refresh()
        }
        MyButton {
            objectName: "retryButton"
            width: 80; height: 30
            text: "一键重试"
            enabled: headerBar.running
            onClicked: headerBar.currentPanel.retry()
        }
        MyButton {
            objectName: "startButton"
            width: 72; height: 30
            text: "开始"
            enabled: headerBar.running
            onClicked: headerBar.currentPanel.start()
        }
        MyButton {
            objectName: "priorityButton"
            width: 76; height: 30
            text: "优先处理"
            visible: headerBar.running
            onClicked: {
                var ids = headerBar.currentPanel.getCheckedIds()
                if (ids !== "") {
                    headerBar.currentPanel.priorityProcess(ids)
                    headerBar.currentPanel.refresh()
                }
            }
        }
        MyButton {
            objectName: "pauseButton"
            width: 72; height: 30
            text: "暂停"
            enabled: headerBar.running
            onClicked: headerBar.currentPanel.pause()
        }
        MyButton {
            objectName: "deleteButton"
            width: 72; height: 30
            text: "删除"
            onClicked: {
                var ids = headerBar.currentPanel.getCheckedIdList()
                if (ids.length === 0) {
                    console.log("您没有选择要删除的任务:", ids.join(","))
                    return
                }
                headerBar.ask("deleteSelected", "确定删除当前页面选择数据吗", ids)
            }
        }
        MyButton {
            objectName: "clearButton"
            width: 72; height: 30
            text: "清空"
            onClicked: headerBar.ask("clearAll", "确定清空当前页面所有数据吗")
        }
    }

    MyMessageDialog {
        id: messageDialog
        parent: Overlay.overlay
        onConfirm: headerBar.confirmed()
    }

    // The panel acts once the loading cover is up.
    Timer {
        id: actionTimer
        property string questionId: ""
        property var panel: null
        property var ids: []
        interval: 10
        onTriggered: {
            if (questionId === "deleteSelected")
                panel.deleteSelected(ids)
            else if (questionId === "clearAll")
                panel.clearAll()
            G.root.hideLoading()
        }
    }
}

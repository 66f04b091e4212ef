import QtQuick 2.15
import "../js/global.js" as G

// The tasks tab's navigation: uploads, downloads and, on Windows, the transfers of other tools.
// 我的上传 lists every upload of the user, those of ingest links too, as its counts count them;
// the third group shows the ingest links' uploads once more on their own.
Rectangle {
    id: leftPanel

    // The six right panels, in the order of the entries.
    property var panels: []
    readonly property bool toolsGroupShown: G.isWindowOs === true
    readonly property var config: G.root.config
    readonly property alias uploadingItem: uploadingItem
    readonly property alias uploadedItem: uploadedItem
    readonly property alias downloadingItem: downloadingItem
    readonly property alias downloadedItem: downloadedItem
    readonly property alias ingestingItem: ingestingItem
    readonly property alias ingestedItem: ingestedItem

    signal panelItemClicked(var leftPanelItemId, var rightPanelItemId)

    function updateUploadingCount(count) { uploadingItem.count = Number(count) || 0 }
    function updateUploadedCount(count) { uploadedItem.count = Number(count) || 0 }
    function updateDownloadingCount(count) { downloadingItem.count = Number(count) || 0 }
    function updateDownloadedCount(count) { downloadedItem.count = Number(count) || 0 }

    // "download" and "import" pick their running entries; anything else the running uploads.
    // Without the third group an ingest link's tasks are among the running uploads.
    function active(content) {
        var entry = content === "download" ? downloadingItem
                  : (content === "import" && toolsGroupShown ? ingestingItem : uploadingItem)
        panelItemClicked(entry, entry.rightPanel)
    }

    radius: 4
    color: config.backgroundColor

    Component.onCompleted: G.leftPanelItemUploadingId = uploadingItem

    Column {
        y: 10
        width: parent.width

        GroupTitle { text: "我的上传" }
        LeftPanelItem {
            id: uploadingItem
            objectName: "leftPanelUploading"
            width: parent.width
            label: "正在上传"
            rightPanel: leftPanel.panels[0]
            onClicked: leftPanel.panelItemClicked(uploadingItem, rightPanel)
        }
        LeftPanelItem {
            id: uploadedItem
            objectName: "leftPanelUploaded"
            width: parent.width
            label: "上传完成"
            finishedIcon: true
            rightPanel: leftPanel.panels[1]
            onClicked: leftPanel.panelItemClicked(uploadedItem, rightPanel)
        }
        GroupTitle { text: "我的下载" }
        LeftPanelItem {
            id: downloadingItem
            objectName: "leftPanelDownloading"
            width: parent.width
            label: "正在下载"
            labelSpacing: 8
            rightPanel: leftPanel.panels[2]
            onClicked: leftPanel.panelItemClicked(downloadingItem, rightPanel)
        }
        LeftPanelItem {
            id: downloadedItem
            objectName: "leftPanelDownloaded"
            width: parent.width
            label: "下载完成"
            labelSpacing: 8
            finishedIcon: true
            rightPanel: leftPanel.panels[3]
            onClicked: leftPanel.panelItemClicked(downloadedItem, rightPanel)
        }
        GroupTitle { text: "与其他工具交互"; visible: leftPanel.toolsGroupShown }
        LeftPanelItem {
            id: ingestingItem
            objectName: "leftPanelIngesting"
            width: parent.width
            visible: leftPanel.toolsGroupShown
            label: "正在传输"
            rightPanel: leftPanel.panels[4]
            onClicked: leftPanel.panelItemClicked(ingestingItem, rightPanel)
        }
        LeftPanelItem {
            id: ingestedItem
            objectName: "leftPanelIngested"
            width: parent.width
            visible: leftPanel.toolsGroupShown
            label: "传输完成"
            finishedIcon: true
            rightPanel: leftPanel.panels[5]
            onClicked: leftPanel.panelItemClicked(ingestedItem, rightPanel)
        }
    }
}

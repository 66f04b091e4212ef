import QtQuick 2.15
import "../js/global.js" as G

// The tasks tab: the navigation on the left, the actions on top, and one of six task lists (or
// the notice of an empty list) below them.
Rectangle {
    id: transfer

    property var currentPanel: uploadRunningPanel
    property bool noticeVisible: false
    readonly property var config: G.root.config
    readonly property var panels: [uploadRunningPanel, uploadFinishedPanel, downloadRunningPanel,
                                   downloadFinishedPanel, ingestRunningPanel, ingestFinishedPanel]
    readonly property alias leftPanel: leftPanel
    readonly property alias headerBar: headerBar
    readonly property alias notice: notice

    signal active(var content)

    function uploadPanelCurrent() {
        return currentPanel === uploadRunningPanel || currentPanel === uploadFinishedPanel
            || currentPanel === ingestRunningPanel || currentPanel === ingestFinishedPanel
    }

    onActive: leftPanel.active(content)

    color: config.themeColor

    Rectangle { width: 3; height: parent.height; color: transfer.config.themeColor }
    Rectangle { x: parent.width - 3; width: 3; height: parent.height; color: transfer.config.themeColor }

    TransLeftPanel {
        id: leftPanel
        x: 3
        y: 10
        width: 180
        height: parent.height - 20
        panels: transfer.panels
        onPanelItemClicked: headerBar.onPanelItemClicked(leftPanelItemId, rightPanelItemId)
    }

    HeaderBar {
        id: headerBar
        frame: transfer
        x: leftPanel.x + leftPanel.width
        width: parent.width - x - 3
        currentEntry: leftPanel.uploadingItem
        currentPanel: uploadRunningPanel
    }

    Item {
        id: rightArea
        x: headerBar.x + 10
        y: headerBar.height
        width: parent.width - x - 13
        height: parent.height - y - 10

        Item {
            id: notice
            objectName: "noDataNotice"
            anchors.fill: parent
            visible: transfer.noticeVisible

            Image {
                id: noticeImage
                anchors.horizontalCenter: parent.horizontalCenter
                y: 89.5
                width: 100
                height: 86
                sourceSize: Qt.size(200, 172)
                source: transfer.config.currentTheme === 1 ? "../assets/images/no_data_icon-black.png"
                                                           : "../assets/images/no_data_icon.png"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: noticeImage.bottom
                anchors.topMargin: 20.5
                text: "暂无数据信息"
                font.family: "微软雅黑"
                font.pixelSize: 14
                color: "#8F9EB3"
            }
        }

        TransRightRunningPanel {
            id: uploadRunningPanel
            objectName: "transRightRunningPanelObjectName"
            frame: transfer
            anchors.fill: parent
            visible: true
            onUpdateTaskCount: {
                leftPanel.updateUploadingCount(runningCount)
                leftPanel.updateUploadedCount(finishedCount)
            }
            Component.onCompleted: G.transRightRunningPanelId = uploadRunningPanel
        }
        TransRightFinishedPanel {
            id: uploadFinishedPanel
            objectName: "transRightFinishedPanel"
            frame: transfer
            anchors.fill: parent
            onUpdateTaskCount: leftPanel.updateUploadedCount(count)
        }
        DownloadRightRunningPanel {
            id: downloadRunningPanel
            frame: transfer
            anchors.fill: parent
            onUpdateTaskCount: {
                leftPanel.updateDownloadingCount(runningCount)
                leftPanel.updateDownloadedCount(finishedCount)
            }
        }
        DownloadRightFinishedPanel {
            id: downloadFinishedPanel
            objectName: "transRightDownFinishedPanel"
            frame: transfer
            anchors.fill: parent
            onUpdateTaskCount: leftPanel.updateDownloadedCount(count)
        }
        TransRightRunningPanel {
            id: ingestRunningPanel
            objectName: "transRightRunningPanelObjectNameIngest"
            source: "Import"
            frame: transfer
            anchors.fill: parent
            onUpdateTaskCount: {
                leftPanel.updateUploadingCount(runningCount)
                leftPanel.updateUploadedCount(finishedCount)
            }
        }
        // Its list is a part of the finished uploads: its length is not their count.
        TransRightFinishedPanel {
            id: ingestFinishedPanel
            objectName: "transRightFinishedPanelIngest"
            source: "Import"
            frame: transfer
            anchors.fill: parent
        }
    }
}

import QtQuick 2.15
import "../comps"
import "../js/global.js" as G

// The marks over a resource's picture: kind, processing state, score, check and download.
Item {
    id: badges

    property var resource: ({})
    property bool checked: false
    property int downStatus: 0
    property real markSize: 24
    property real checkMarkRight: 6
    property real checkMarkTop: 4
    property bool showProcessing: markSize > 16
    readonly property bool isFolder: resource.type === 7
    readonly property var kindIcons: ({ 0: "kind-video", 1: "kind-audio", 3: "kind-picture" })
    readonly property var processingTexts: ({
        6: "低码提取中...", 4: "低码提取中...", 0: "肖像提取中...", 2: "肖像提取中...",
        3: "肖像提取失败!", 5: "肖像提取失败!", 7: "低码提取失败!", 8: "低码提取失败!"
    })
    readonly property string processingText: showProcessing && G.currentDomainType <= 3 && !isFolder
                                             && processingTexts[resource.status] !== undefined
                                             ? processingTexts[resource.status] : ""

    IconFont {
        x: 4
        y: 4
        width: 20
        height: 14
        visible: badges.kindIcons[badges.resource.type] !== undefined
        type: badges.kindIcons[badges.resource.type] || ""
    }

    ScoreBadge {
        x: 28
        y: 3
        visible: badges.showProcessing && score > 0
        resource: badges.resource
    }

    Rectangle {
        objectName: "processingBadge"
        x: 4
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 4
        visible: badges.processingText !== ""
        width: processing.implicitWidth + 8
        height: 16
        radius: 3
        color: "#99000000"
        Text {
            id: processing
            anchors.centerIn: parent
            text: badges.processingText
            font.pixelSize: 10
            color: badges.resource.status === 3 || badges.resource.status === 5 || badges.resource.status === 7
                   || badges.resource.status === 8 ? "#FF4D4F" : "#2D7FF0"
        }
    }

    IconFont {
        objectName: "checkMark"
        x: parent.width - width - badges.checkMarkRight
        y: badges.checkMarkTop
        width: badges.markSize * 0.75
        height: width
        visible: badges.checked
        type: "item-checked"
    }

    Item {
        objectName: "downloadMark"
        x: parent.width - width - 6
        y: parent.height - height - 6
        width: badges.markSize
        height: badges.markSize
        visible: !badges.isFolder

        IconFont {
            anchors.fill: parent
            visible: badges.downStatus !== 1
            type: badges.downStatus === 2 ? "downloaded" : "not-downloaded"
        }

        CircleProgress {
            objectName: "downloadProgress"
            anchors.fill: parent
            visible: badges.downStatus === 1
            foregroundColor: "#2D7FF0"
            backgroundColor: "#66000000"
        }
    }
}

import QtQuick 2.15
import "../comps"
import "../js/util.js" as Util

// A row of a running list: status icon, name, progress bar with its percentage, speed, size and
// creation time at the columns of the running header.
TaskRow {
    id: row

    property int status: -1
    property string name: ""
    property var percent: 0
    property string speed: ""
    property string sizeText: ""
    property string created: ""
    property bool failed: false
    // Shown while the name is hovered (the reason of a failure), nothing when empty.
    property string tipText: ""
    readonly property var toolTip: tipLoader.item
    readonly property alias nameText: nameText
    property Component statusIcon
    readonly property var listHeader: panel ? panel.header : null
    readonly property real percentValue: Util.clampPercent(percent)
    readonly property alias percentText: percentLabel.text
    readonly property alias barValue: bar.value
    readonly property alias progressColor: bar.progressColor

    Loader {
        id: iconLoader
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: row.statusIcon
        onLoaded: item.status = Qt.binding(function () { return row.status })
    }

    Text {
        id: nameText
        x: 22
        width: Math.max(0, (row.listHeader ? row.listHeader.progressX : 200) - x - 10)
        height: parent.height
        leftPadding: 10
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: row.name
        textFormat: Text.PlainText
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: row.config.itemTextColor

        MouseArea {
            id: nameArea
            objectName: "runningRowName"
            anchors.fill: parent
            hoverEnabled: row.tipText !== ""
            acceptedButtons: Qt.NoButton
        }
    }

    Loader {
        id: tipLoader
        objectName: "runningRowTip"
        active: row.tipText !== "" && nameArea.containsMouse
        // Just below the name, where the pointer is.
        sourceComponent: MyToolTip {
            parent: nameText
            x: nameArea.mouseX
            y: nameText.height
            tipsInfoText: row.tipText
            visible: true
        }
    }

    Item {
        x: row.listHeader ? row.listHeader.progressX : 200
        width: 134
        height: parent.height

        ProgressBarPlus {
            id: bar
            width: 84
            anchors.verticalCenter: parent.verticalCenter
            value: row.percentValue / 100
            progressColor: row.failed ? "#FFA724" : "#4C98FD"
        }

        Text {
            id: percentLabel
            x: 84
            width: 50
            height: parent.height
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: row.percentValue + "%"
            font.family: "微软雅黑"
            font.pixelSize: 12
            color: row.failed ? "#FFA724" : "#4C98FD"
        }
    }

    RowText { x: row.listHeader ? row.listHeader.speedX : 340; width: 90; text: row.speed }
    RowText { x: row.listHeader ? row.listHeader.sizeX : 440; width: 90; text: row.sizeText }
    RowText { x: row.listHeader ? row.listHeader.createdX : 540; width: 50; text: row.created; elide: Text.ElideNone }
}

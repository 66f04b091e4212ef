import QtQuick 2.15
import "../comps"
import "../js/util.js" as Util

// A row of a finished list: status icon, name, size, creation and finish time at the columns of
// the finished header.
TaskRow {
    id: row

    property int status: -1
    property string name: ""
    property string tipText: ""
    property Component statusIcon
    readonly property var listHeader: panel ? panel.header : null
    readonly property alias nameText: nameText
    readonly property var toolTip: tipLoader.item

    Loader {
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: row.statusIcon
        onLoaded: item.status = Qt.binding(function () { return row.status })
    }

    Text {
        id: nameText
        x: 22
        width: Math.max(0, (row.listHeader ? row.listHeader.sizeX : 300) - 30 - x)
        height: parent.height
        leftPadding: 8
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: row.name
        textFormat: Text.PlainText
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: row.config.itemTextColor

        MouseArea {
            id: nameArea
            anchors.fill: parent
            hoverEnabled: row.tipText !== ""
            acceptedButtons: Qt.NoButton
        }
    }

    // Made only while the name is hovered: a list holds many rows.
    Loader {
        id: tipLoader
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

    RowText {
        objectName: "sizeText"
        x: row.listHeader ? row.listHeader.sizeX : 300
        width: 80
        text: row.item ? Util.formatFileSize(row.item.fileSize) : ""
    }
    // The creation time ends before the next column; on a narrow window its font shrinks.
    RowText {
        objectName: "createdText"
        x: row.listHeader ? row.listHeader.createdX : 420
        width: Math.max(40, (row.listHeader ? row.listHeader.finishedX : 560) - x - 8)
        elide: Text.ElideNone
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 9
        text: row.item && row.item.created !== undefined ? row.item.created : ""
    }
    RowText { x: row.listHeader ? row.listHeader.finishedX : 560; width: 50; elide: Text.ElideNone; text: row.item && row.item.finished !== undefined ? row.item.finished : "" }
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// An item of every menu.
MenuItem {
    id: control

    property bool currentItemChecked: false
    property bool enableBackHover: false
    property real textLeftMargin: 1
    property string noteText: ""
    readonly property var config: G.root ? G.root.config : null
    readonly property int theme: config && config.currentTheme === 1 ? 1 : 0
    readonly property bool showNote: noteText !== "" && noteText !== "删除"
    readonly property bool showCheckMark: currentItemChecked && !enableBackHover
    readonly property color labelColor: {
        if (text === "删除")
            return "#FF0000"
        if (enableBackHover)
            return currentItemChecked ? "#2D7FF0" : dialogTextColor
        return highlighted && !currentItemChecked ? "#2D7FF0" : dialogTextColor
    }
    readonly property color dialogTextColor: config ? config.dialogTextColor : "#333333"

    implicitWidth: 110
    implicitHeight: showNote ? 29 + note.implicitHeight : 29
    leftPadding: 20
    opacity: enabled ? 1 : 0.3
    font.family: "微软雅黑"
    font.pixelSize: 14

    indicator: Item {}

    arrow: Image {
        x: control.width - width - 12
        anchors.verticalCenter: parent.verticalCenter
        width: 6
        height: 10
        sourceSize: Qt.size(12, 20)
        visible: control.subMenu !== null
        source: "../assets/images/icons/small_right_arrow.svg"
    }

    contentItem: Item {
        IconFont {
            id: checkMark
            x: -16
            anchors.verticalCenter: label.verticalCenter
            width: 12
            height: 12
            type: "menu-checked"
            visible: control.showCheckMark
            color: "#2D7FF0"
        }

        Text {
            id: label
            textFormat: Text.PlainText
            x: control.textLeftMargin
            y: control.showNote ? 4 : (parent.height - height) / 2
            text: control.text
            font: control.font
            color: control.labelColor
            elide: Text.ElideRight
            width: parent.width - x
        }

        Text {
            id: note
            textFormat: Text.PlainText
            anchors.left: label.left
            anchors.top: label.bottom
            visible: control.showNote
            text: control.noteText
            font.family: "微软雅黑"
            font.pixelSize: 11
            color: control.config ? control.config.grayNoticeColor : "#777777"
            width: parent.width - x
            elide: Text.ElideRight
        }
    }

    background: Rectangle {
        implicitWidth: 110
        implicitHeight: 29
        radius: 4
        color: (control.enableBackHover ? control.highlighted : control.currentItemChecked)
               ? (control.theme === 0 ? "#EBF2FC" : "#292B2E") : "transparent"
    }
}

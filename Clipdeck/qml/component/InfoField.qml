import QtQuick
import QtQuick.Controls.Basic

// One label and its read-only, selectable value on a basic-information page. A left-column
// field starts at leftMargin; a right-column field's label ends 32 % of the page width from the
// page's right edge.
Item {
    id: root

    property string label
    property string value
    property bool rightColumn: false
    property real leftMargin: 30
    property real gap: 6
    // Width of the value field; by default its text's.
    property real valueWidth: -1

    x: rightColumn ? parent.width * 0.68 - labelId.width : leftMargin
    width: labelId.width + gap + valueId.width
    height: 26

    Text {
        id: labelId
        anchors.verticalCenter: parent.verticalCenter
        text: root.label
        textFormat: Text.PlainText
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: config.itemLabelTitleColor
    }

    TextField {
        id: valueId
        objectName: "valueObjName"
        anchors.left: labelId.right
        anchors.leftMargin: root.gap
        anchors.verticalCenter: parent.verticalCenter
        width: root.valueWidth >= 0 ? root.valueWidth : implicitWidth
        height: root.height
        readOnly: true
        selectByMouse: true
        text: root.value
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: config.themeTextColor
        selectionColor: "#1890FF"
        selectedTextColor: "#FFFFFF"
        leftPadding: 0
        topPadding: 0
        bottomPadding: 0
        verticalAlignment: TextInput.AlignVCenter
        background: Rectangle {
            color: config.backgroundColor
            radius: 4
            border.color: "transparent"
        }
    }
}

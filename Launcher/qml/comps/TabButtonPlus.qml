import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// A page entry of the settings dialog.
TabButton {
    id: control

    property var config: G.root ? G.root.config : null
    property bool active: false
    property var backgroundPressedColorMap: ({ 0: "#EBF2FC", 1: "#292B2E" })
    readonly property int theme: config && config.currentTheme === 1 ? 1 : 0

    font.family: "微软雅黑"
    font.pixelSize: 12

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.config ? control.config.dialogTextColor : "#333333"
        verticalAlignment: Text.AlignVCenter
        leftPadding: 11
    }

    background: Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: control.width
        height: 26
        radius: 4
        color: control.active ? control.backgroundPressedColorMap[control.theme]
                              : (control.config ? control.config.dialogBackColor : "#F7F7F7")
    }
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// A tab of the library's dialogs: the current one is drawn in the highlight colour and
// underlined.
TabButton {
    id: control

    readonly property var config: G.root ? G.root.config : null

    height: 34
    font.family: "微软雅黑"
    font.pixelSize: 14

    contentItem: Text {
        text: control.text
        font: control.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        opacity: control.enabled ? 1 : 0.4
        color: control.checked ? "#2D7FF0" : (control.config ? control.config.themeTextColor : "#333333")
    }

    background: Rectangle {
        color: "transparent"
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 2
            color: "#2D7FF0"
            visible: control.checked
        }
    }
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// Radio button; siblings are exclusive.
RadioButton {
    id: control

    property var config: G.root ? G.root.config : null
    property var backColorMap: ({ 0: "#E6E8F2", 1: "#3C3F42" })
    readonly property int theme: config && config.currentTheme === 1 ? 1 : 0

    padding: 6
    spacing: 6
    font.family: "微软雅黑"
    font.pixelSize: 12

    indicator: Rectangle {
        implicitWidth: 14
        implicitHeight: 14
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: 7
        color: control.backColorMap[control.theme]
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? control.palette.highlight : control.palette.mid

        Rectangle {
            anchors.centerIn: parent
            width: 10
            height: 10
            radius: 5
            color: "#2D7FF0"
            visible: control.checked
        }
    }

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.config ? control.config.themeTextColor : "#333333"
        verticalAlignment: Text.AlignVCenter
        leftPadding: control.indicator.width + control.spacing
    }
}

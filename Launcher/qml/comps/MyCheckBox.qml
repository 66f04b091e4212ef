import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

CheckBox {
    id: control

    property var config: G.root ? G.root.config : null
    property var backColorMap: ({ 0: "#FFFFFF", 1: "#1C1D1F" })
    property var borderColorMap: ({ 0: "#CDCDCD", 1: "#8B9299" })
    readonly property int theme: config && config.currentTheme === 1 ? 1 : 0

    spacing: 6
    font.family: "微软雅黑"
    font.pixelSize: 12

    indicator: Rectangle {
        implicitWidth: 14
        implicitHeight: 14
        x: control.leftPadding
        y: (control.height - height) / 2
        radius: 3
        color: control.checked ? "#2D7FF0" : control.backColorMap[control.theme]
        border.width: 1
        border.color: control.checked ? "#2D7FF0" : control.borderColorMap[control.theme]

        Image {
            anchors.centerIn: parent
            width: 10
            height: 10
            sourceSize: Qt.size(20, 20)
            source: "../assets/images/icons/checked.svg"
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

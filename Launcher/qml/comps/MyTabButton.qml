import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// A tab of the header: coloured text and a marker under the active one.
Button {
    id: control

    property string modelData: "生产库"
    property bool active: false
    property var textColorNormalMap: ({ 0: "#333333", 1: "#FFFFFF" })
    property var textColorSelectMap: ({ 0: "#0B61DB", 1: "#2E95FF" })
    property real imageLeftMargin: 2
    readonly property int theme: G.root && G.root.config && G.root.config.currentTheme === 1 ? 1 : 0

    text: modelData
    padding: 0
    font.family: "微软雅黑"
    font.pixelSize: 14

    contentItem: Item {
        Text {
            id: label
            anchors.centerIn: parent
            text: control.text
            font: control.font
            color: control.active ? control.textColorSelectMap[control.theme] : control.textColorNormalMap[control.theme]
        }

        Image {
            x: label.x + (label.width - width) / 2
            y: label.y + label.height + 4.6
            width: 19
            height: 3
            sourceSize: Qt.size(38, 6)
            source: "../assets/images/icons/min-select.svg"
            visible: control.active
        }
    }

    background: Item {}
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// A button that is only an icon; as high as it is wide.
Button {
    id: control

    property string iconType: "close"
    property real iconHeight: width
    property int fillMode: Image.PreserveAspectFit
    property color color: "#2D7FF0"
    property color blackThemColor: "#FFFFFF"
    property bool enableHover: true
    property color bcColor: "transparent"
    readonly property int theme: G.root && G.root.config && G.root.config.currentTheme === 1 ? 1 : 0

    hoverEnabled: enableHover
    height: width
    padding: 0

    contentItem: Item {
        IconFont {
            anchors.centerIn: parent
            width: control.width
            height: control.iconHeight
            type: control.iconType
            fillMode: control.fillMode
            color: control.enableHover && control.hovered ? control.color
                   : (control.theme === 0 ? "#333333" : control.blackThemColor)
        }
    }

    background: Rectangle {
        color: control.bcColor
    }
}

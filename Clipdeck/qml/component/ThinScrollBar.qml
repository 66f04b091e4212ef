import QtQuick
import QtQuick.Controls.Basic

// The lists' vertical scroll bar: 6 wide, the handle in the theme's scroll colour.
ScrollBar {
    implicitWidth: 6
    padding: 0
    background: Rectangle {
        color: config.backgroundColor
    }
    contentItem: Rectangle {
        implicitWidth: 6
        radius: 3
        color: config.srollBarHandlerColor
    }
}

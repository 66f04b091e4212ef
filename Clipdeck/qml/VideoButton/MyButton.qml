import QtQuick
import QtQuick.Controls.Basic

// A push button restyled; no view of the viewer places it.
Button {
    id: control

    background: Rectangle {
        color: control.hovered ? "lightgray" : "gray"
        border.color: "black"
        border.width: 1
        radius: 5
    }
    contentItem: Text {
        text: control.text
        font: control.font
        color: control.hovered ? "blue" : "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
}

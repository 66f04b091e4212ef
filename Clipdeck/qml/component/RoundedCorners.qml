import QtQuick

// Rounds the corners of what its parent shows by covering them in the colour around it, with no
// layer or shader pass: the outline holds before the window's opacity masks are loaded and on a
// renderer without shader effects.
Item {
    id: root

    property real radius
    // The colour around the parent.
    property color outerColor

    anchors.fill: parent
    clip: true

    // A ring whose inner edge is the parent's rounded outline, wide enough to reach the corners
    // (radius times the square root of 2); the clip keeps only what lies on the parent.
    Rectangle {
        readonly property real ringWidth: Math.ceil(root.radius * 0.42) + 1
        anchors.fill: parent
        anchors.margins: -ringWidth
        radius: root.radius + ringWidth
        color: "transparent"
        border.width: ringWidth
        border.color: root.outerColor
    }
}

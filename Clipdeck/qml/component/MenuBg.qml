import QtQuick

// The drop-down menu's background: the theme's fill with two soft shadows, one up-left and one
// down-right, falling outside the rectangle.
Rectangle {
    id: root

    property var backColor: ({0: "#FFFFFF", 1: "#1C1E1F"})

    implicitWidth: 110
    implicitHeight: 29
    radius: 4
    color: backColor[config.currentTheme] || backColor[0]

    // Each shadow is four rings fading outwards, drawn behind the fill.
    Repeater {
        model: [{"dx": -1, "dy": -1, "ring": 1}, {"dx": -1, "dy": -1, "ring": 2},
                {"dx": -1, "dy": -1, "ring": 3}, {"dx": -1, "dy": -1, "ring": 4},
                {"dx": 1, "dy": 3, "ring": 1}, {"dx": 1, "dy": 3, "ring": 2},
                {"dx": 1, "dy": 3, "ring": 3}, {"dx": 1, "dy": 3, "ring": 4}]
        delegate: Rectangle {
            required property var modelData
            z: -1
            x: modelData.dx - modelData.ring
            y: modelData.dy - modelData.ring
            width: root.width + 2 * modelData.ring
            height: root.height + 2 * modelData.ring
            radius: root.radius + modelData.ring
            color: "transparent"
            border.width: 1
            border.color: "#33000000"
            opacity: (5 - modelData.ring) / 5
        }
    }
}

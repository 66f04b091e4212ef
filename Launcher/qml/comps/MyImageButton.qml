import QtQuick 2.15
import QtGraphicalEffects 1.15
import "../js/global.js" as G

// A 30x30 image toggle button.
Rectangle {
    id: control

    property url source
    property bool seleced: false
    readonly property int theme: G.root && G.root.config && G.root.config.currentTheme === 1 ? 1 : 0
    // 0 normal, 1 hovered, 2 selected
    property var backColorMap: ({ 0: ["#FFFFFF", "#DEEEFF", "#DEEEFF"], 1: ["#22242B", "#22242B", "#22242B"] })
    property var borderColorMap: ({ 0: ["#C0C0C0", "#2D7FF0", "#2D7FF0"], 1: ["#22242A", "#22242A", "#22242A"] })
    readonly property int look: seleced ? 2 : (mouse.containsMouse ? 1 : 0)

    signal click()

    width: 30
    height: 30
    radius: 4
    color: backColorMap[theme][look]
    border.width: 1
    border.color: borderColorMap[theme][look]

    Image {
        id: image
        anchors.centerIn: parent
        width: 16
        height: 16
        sourceSize: Qt.size(32, 32)
        source: control.source
        visible: false
    }

    ColorOverlay {
        anchors.fill: image
        source: image
        color: control.look !== 0 ? "#2D7FF0" : (control.theme === 0 ? "#333333" : "#FFFFFF")
    }

    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: control.click()
    }
}

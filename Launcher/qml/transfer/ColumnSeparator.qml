import QtQuick 2.15
import "../js/global.js" as G

// A column divider of a list header: 5 pixels wide with a 1-pixel line, dragged sideways.
Item {
    id: separator

    property real minimumX: 0
    property real maximumX: 0
    property color lineColor: G.root.config.inputBorderColor

    width: 5
    height: parent ? parent.height : 36

    Rectangle {
        anchors.centerIn: parent
        width: 1
        height: parent.height * 0.5
        color: separator.lineColor
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.SplitHCursor
        drag.target: separator
        drag.axis: Drag.XAxis
        drag.minimumX: separator.minimumX
        drag.maximumX: Math.max(separator.minimumX, separator.maximumX)
    }
}

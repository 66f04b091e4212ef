import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// Thin progress bar, value 0 to 1.
ProgressBar {
    id: control

    property var backColorMap: ({ 0: "#E6E8F2", 1: "#3C3F42" })
    property color progressColor: "#4C98FD"
    property real radius: 4
    readonly property int theme: G.root && G.root.config && G.root.config.currentTheme === 1 ? 1 : 0

    from: 0
    to: 1
    padding: 0

    background: Rectangle {
        implicitHeight: 6
        implicitWidth: 100
        radius: 4
        color: control.backColorMap[control.theme]
    }

    contentItem: Item {
        implicitHeight: 6
        Rectangle {
            width: control.visualPosition * parent.width
            height: parent.height
            radius: control.radius
            color: control.progressColor
        }
    }
}

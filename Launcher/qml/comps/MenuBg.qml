import QtQuick 2.15
import QtGraphicalEffects 1.15
import "../js/global.js" as G

// Background of every menu: rounded, with two soft shadows.
Rectangle {
    id: menuBg

    property var backColor: ({ 0: "#FFFFFF", 1: "#1C1E1F" })
    readonly property int theme: G.root && G.root.config && G.root.config.currentTheme === 1 ? 1 : 0

    implicitWidth: 110
    implicitHeight: 29
    radius: 4
    color: backColor[theme]

    layer.enabled: true
    layer.effect: DropShadow {
        horizontalOffset: 1
        verticalOffset: 3
        radius: 4
        samples: 9
        color: "#33000000"
        source: menuBg

        layer.enabled: true
        layer.effect: DropShadow {
            horizontalOffset: -1
            verticalOffset: -1
            radius: 4
            samples: 9
            color: "#33000000"
        }
    }
}

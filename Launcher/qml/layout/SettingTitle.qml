import QtQuick 2.15
import "../js/global.js" as G

// A title line of the settings pages.
Text {
    font.family: "微软雅黑"
    font.pixelSize: 12
    color: G.root.config.themeTextColor
}

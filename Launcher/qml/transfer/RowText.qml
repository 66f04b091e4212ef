import QtQuick 2.15
import "../js/global.js" as G

// A cell text of a task row.
Text {
    height: parent ? parent.height : 36
    verticalAlignment: Text.AlignVCenter
    elide: Text.ElideRight
    textFormat: Text.PlainText
    font.family: "微软雅黑"
    font.pixelSize: 14
    color: G.root.config.itemTextColor
}

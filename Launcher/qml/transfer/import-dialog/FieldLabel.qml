import QtQuick 2.15
import "../../js/global.js" as G

// The label before a field of the catalogue panel.
Text {
    width: 100
    height: 30
    horizontalAlignment: Text.AlignRight
    verticalAlignment: Text.AlignVCenter
    font.family: "微软雅黑"
    font.pixelSize: 14
    color: G.root.config.dialogTextColor
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// Tool tip that its owner shows and hides through visible.
ToolTip {
    id: tip

    property string tipsInfoText: ""
    property var config: G.root ? G.root.config : null

    visible: false

    contentItem: Text {
        text: tip.tipsInfoText
        textFormat: Text.PlainText
        // A text wider than the window (a long path) breaks into lines where the tip is narrowed.
        wrapMode: Text.Wrap
        font.family: "微软雅黑"
        font.pixelSize: 12
        color: tip.config ? tip.config.tipsTextColor : "#333333"
    }

    background: Rectangle {
        radius: 6
        color: tip.config ? tip.config.backgroundColor : "#F7F7F7"
        border.width: 1
        border.color: tip.config ? tip.config.inputBorderColor : "#CDCDCD"
    }
}

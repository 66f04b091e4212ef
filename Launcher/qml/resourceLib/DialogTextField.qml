import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// One-line input of the library's dialogs, in the theme's input colours.
TextField {
    id: field

    property var config: G.root ? G.root.config : null

    height: 30
    leftPadding: 8
    rightPadding: 8
    font.family: "微软雅黑"
    font.pixelSize: 13
    selectByMouse: true
    verticalAlignment: TextInput.AlignVCenter
    color: config ? config.themeTextColor : "#333333"
    placeholderTextColor: config ? config.grayNoticeColor : "#777777"
    // The style's near-black is hard to read on its blue selection.
    selectedTextColor: "#FFFFFF"

    background: Rectangle {
        radius: 4
        border.width: 1
        border.color: field.activeFocus ? "#2D7FF0" : (field.config ? field.config.inputBorderColor : "#CDCDCD")
        color: field.config ? field.config.inputFlatColor : "#FFFFFF"
    }
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// Number field of the settings pages: only 1 to 12 can be typed; every edit reports the value
// (NaN while the field is empty).
TextField {
    id: field

    signal valueEdited(var value)

    width: 60
    height: contentHeight + 8
    padding: 2
    leftPadding: 6
    font.family: "微软雅黑"
    font.pixelSize: 12
    color: G.root.config.themeTextColor
    selectedTextColor: "#FFFFFF"
    selectByMouse: true
    validator: RegExpValidator { regExp: /^([1-9]|1[0-2])$/ }
    onTextEdited: valueEdited(parseInt(text, 10))

    background: Rectangle {
        radius: 4
        border.width: 1
        border.color: G.root.config.inputBorderColor
        color: G.root.config.inputFlatColor
    }
}

import QtQuick

// A flat text button: the hover colour under the pointer, click() on a left press and release
// inside it.
Rectangle {
    id: root

    property string text
    signal click()

    border.width: 1
    border.color: config.inputBorderColor
    radius: 4
    color: mouseId.containsMouse ? config.btnBackHoverColor : config.inputFlatColor

    Text {
        anchors.centerIn: parent
        text: root.text
        textFormat: Text.PlainText
        font.family: "微软雅黑"
        font.pixelSize: 12
        font.bold: false
        color: config.themeTextColor
    }

    MouseArea {
        id: mouseId
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        onClicked: root.click()
    }
}

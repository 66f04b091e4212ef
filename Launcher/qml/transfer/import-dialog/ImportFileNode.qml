import QtQuick 2.15
import "../../comps"
import "../../js/global.js" as G

// A file of the import list: check box, file name (a click plays it) and kind.
Rectangle {
    id: node

    property var file: null
    readonly property var config: G.root.config
    readonly property alias checkBox: checkBox
    readonly property alias nameText: nameText

    signal checkToggled(bool checked)
    signal nameClicked()

    height: 36
    // The hover colour keeps the row's text readable in both themes.
    color: hoverArea.containsMouse ? (config.currentTheme === 1 ? "#2B4A6F" : "#C3E4FF") : "transparent"

    MouseArea {
        id: hoverArea
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
    }

    MyCheckBox {
        id: checkBox
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        checked: node.file ? node.file.checked === true : false
        onClicked: node.checkToggled(checked)
    }
    Text {
        id: nameText
        x: 36
        width: 186
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        text: node.file ? node.file.fileName : ""
        textFormat: Text.PlainText
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: node.config.dialogTextColor
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: node.nameClicked()
        }
    }
    Text {
        x: 232
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        text: node.file ? node.file.typeName : ""
        textFormat: Text.PlainText
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: node.config.dialogTextColor
    }
}

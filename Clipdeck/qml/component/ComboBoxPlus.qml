import QtQuick
import "../VideoButton"

// The drop-down box: the current entry's text and a down arrow; a click opens its menu.
Rectangle {
    id: root

    property var model: []
    property var noteModel: []
    property real dropDelegateHeight: 29
    property int currentIndex: 0
    property string currentText

    implicitWidth: 80
    implicitHeight: 26
    color: config.inputFlatColor
    border.width: 1
    border.color: config.inputBorderColor
    radius: 4

    // Shows a text in the box until the current entry changes again.
    function setText(text) {
        textId.text = text
    }

    function entryText() {
        return model && currentIndex >= 0 && currentIndex < model.length ? model[currentIndex] : ""
    }

    function showCurrent() {
        // The menu's mark stands at the current entry, also after the owner set it.
        popMenuId.currentSelectIndex = currentIndex
        currentText = entryText()
        textId.text = currentText
    }

    onCurrentIndexChanged: showCurrent()
    onModelChanged: showCurrent()
    Component.onCompleted: showCurrent()

    Text {
        id: textId
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.top: parent.top
        anchors.topMargin: -1
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        leftPadding: 3
        textFormat: Text.PlainText
        font.family: "微软雅黑"
        font.pixelSize: 12
        font.bold: false
        color: config.themeTextColor
    }

    IconButton {
        anchors.right: parent.right
        anchors.rightMargin: 11
        anchors.top: parent.top
        anchors.topMargin: 11
        width: 10
        height: 6
        iconType: "more-down"
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onClicked: popMenuId.openPopMenu(textId.x - 15, textId.y + 30)
    }

    CombBoxPopMenu {
        id: popMenuId
        width: root.width
        comboxBoxId: root
        menuDelegateHeight: root.dropDelegateHeight
        modelList: root.model
        noteModelList: root.noteModel
    }
}

import QtQuick 2.15
import "../js/global.js" as G

// Drop-down box with an optional note under each entry.
Rectangle {
    id: combo

    property var config: G.root ? G.root.config : null
    property var model: []
    property var noteModel: []
    property real dropDelegateHeight: 29
    property int currentIndex: 0
    property string currentText: ""
    property color textColor: config ? config.themeTextColor : "#333333"
    property alias text: label.text
    readonly property alias popMenu: popMenu

    function setText(value) {
        label.text = value
    }

    function applyIndex() {
        if (currentIndex === -1) {
            label.text = "请选择"
            currentText = ""
        } else if (model && currentIndex >= 0 && currentIndex < model.length) {
            label.text = String(model[currentIndex])
            currentText = label.text
        }
    }

    function applyColours() {
        if (!config)
            return
        color = enabled ? config.inputFlatColor : config.disableBackColor
        border.color = enabled ? config.inputBorderColor : config.disableBorderColor
        textColor = enabled ? config.themeTextColor : config.disableTextColor
    }

    width: 110
    height: 26
    radius: 4
    border.width: 1

    onCurrentIndexChanged: applyIndex()
    onModelChanged: applyIndex()
    onEnabledChanged: applyColours()
    Component.onCompleted: {
        applyIndex()
        applyColours()
    }

    Connections {
        target: combo.config
        function onCurrentThemeChanged() { combo.applyColours() }
    }

    Text {
        id: label
        textFormat: Text.PlainText
        x: 13
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - x - 28
        elide: Text.ElideRight
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: combo.textColor
    }

    IconFont {
        x: parent.width - width - 11
        y: 8
        width: 12
        height: 5.8
        type: "more-down"
        color: combo.textColor
    }

    MouseArea {
        anchors.fill: parent
        enabled: combo.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: popMenu.openPopMenu(label.x - 6.9, label.y + 25)
    }

    CombBoxPopMenu {
        id: popMenu
        width: combo.width
        comboxBoxId: combo
        currentSelectIndex: combo.currentIndex
        modelList: combo.model
        noteModelList: combo.noteModel
        menuDelegateHeight: combo.dropDelegateHeight
    }
}

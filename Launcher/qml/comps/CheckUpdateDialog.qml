import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// The version dialog.
Dialog {
    id: dialog

    property var config: G.root.config
    readonly property string versionText: "版本信息:ZOR_HMWK_2025.06.03"

    function openDialog() {
        G.root.movable = false
        x = (G.root.width - width) / 2
        y = (G.root.height - height) / 2
        open()
    }

    width: 250
    height: 130
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    header: null
    footer: null

    background: Rectangle {
        color: dialog.config.dialogBackColor
        border.width: 0.6
        border.color: dialog.config.currentTheme === 1 ? "#3F4145" : "#C0C0C0"
    }

    contentItem: Item {
        DialogTitle {
            id: title
            width: parent.width
            height: 36
            title: "软件版本号"
            showClose: true
            color: dialog.config.dialogThemeColor
            lableColor: dialog.config.dialogTextColor
            onClose: {
                G.root.movable = true
                dialog.close()
            }
        }

        Text {
            anchors.top: title.bottom
            anchors.topMargin: 26
            anchors.horizontalCenter: parent.horizontalCenter
            text: dialog.versionText
            font.family: "微软雅黑"
            font.pixelSize: 12
            font.bold: true
            font.letterSpacing: 0.5
            color: dialog.config.dialogTextColor
        }
    }
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G
import "../js/util.js" as Util

// Modal confirmation. The owner tells its requests apart by dialogId and closes the dialog
// itself after confirm().
Dialog {
    id: dialog

    property string dialogId: ""
    property var dialogData: null
    property string message: "确定要执行该操作吗?"
    property var config: G.root ? G.root.config : null

    signal confirm()

    function centreOnWindow() {
        if (G.root)
            Util.placeInWindow(dialog, (G.root.width - width) / 2, (G.root.height - height) / 2)
    }

    function openDialog(id, text) {
        if (G.root)
            G.root.movable = false
        centreOnWindow()
        dialogId = id
        message = text
        open()
    }

    // px, py: the place in the main window.
    function openDialogWithData(id, data, text, px, py) {
        if (G.root)
            G.root.movable = false
        Util.placeInWindow(dialog, px, py)
        dialogId = id
        dialogData = data
        message = text
        open()
    }

    width: 350
    height: 156
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    header: null
    footer: null

    background: Rectangle {
        color: dialog.config ? dialog.config.dialogBackColor : "#F7F7F7"
        border.width: 0.6
        border.color: dialog.config && dialog.config.currentTheme === 1 ? "#3F4145" : "#C0C0C0"
    }

    contentItem: Item {
        DialogTitle {
            id: title
            width: parent.width
            title: "提示"
            showClose: true
            color: dialog.config ? dialog.config.dialogThemeColor : "#D0CFCF"
            lableColor: dialog.config ? dialog.config.dialogTextColor : "#636363"
            onClose: {
                if (G.root)
                    G.root.movable = true
                dialog.close()
            }
        }

        Text {
            id: messageText
            anchors.top: title.bottom
            anchors.topMargin: 16
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: dialog.message
            font.family: "微软雅黑"
            font.pixelSize: 14
            color: dialog.config ? dialog.config.dialogTextColor : "#333333"
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            spacing: 10

            MyButton {
                objectName: "messageDialogCancel"
                width: 72
                height: 30
                text: "取消"
                onClicked: {
                    if (G.root)
                        G.root.movable = true
                    dialog.close()
                }
            }

            MyButton {
                objectName: "messageDialogConfirm"
                width: 72
                height: 30
                text: "确定"
                isComfirmBtn: true
                onClicked: {
                    if (G.root)
                        G.root.movable = true
                    dialog.confirm()
                }
            }
        }
    }
}

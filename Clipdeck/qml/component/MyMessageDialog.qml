import QtQuick
import QtQuick.Controls.Basic

// The modal confirm dialog: a title strip, a question, "取消" and "确定". It carries the
// opener's operation key and data to whoever handles confirm(); that handler closes it.
Dialog {
    id: dialog

    property var mainwindow
    // The opener's operation key ("id" cannot name a property in QML).
    property var operationId
    property var data
    property var message: "确定要执行该操作吗?"
    // "确定" was clicked: the handler may wait for the platform while events go on, and the
    // dialog takes no further answer until it closes, so that one confirmation acts once.
    property bool answered: false
    // The confirmed operation waits for the platform: the dialog says so and takes no answer
    // until the operation's outcome closes it.
    property bool waiting: false

    signal confirm()

    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0

    function openDialog(id, data_, title, message_) {
        answered = false
        operationId = id
        data = data_
        x = (mainwindow.width - width) / 2
        y = (mainwindow.height - height) / 2 + 36
        titleStripId.title = title
        message = message_
        open()
    }

    function openDialogWithData(id, data_, message_, x_, y_) {
        answered = false
        x = x_
        y = y_
        operationId = id
        data = data_
        message = message_
        open()
    }

    function dismiss() {
        if (!answered && !waiting)
            close()
    }

    // The question no longer concerns what is shown: it closes, and a confirmed operation still
    // waiting ends without it.
    function withdraw() {
        waiting = false
        close()
    }

    background: Rectangle {
        color: config.dialogThemeColor
        border.width: 1
        border.color: "#2D7FF0"
    }

    contentItem: Item {
        DialogTitle {
            id: titleStripId
            objectName: "dialogTitleObjName"
            y: 2
            width: dialog.width - 3
            height: 36
            anchors.horizontalCenter: parent.horizontalCenter
            color: config.dialogThemeColor
            lableColor: config.dialogTextColor
            showClose: true
            title: "提示"
            onClose: dialog.dismiss()
        }

        Rectangle {
            id: contentId
            anchors.top: titleStripId.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            width: dialog.width - 3
            height: dialog.height - 39
            color: config.dialogThemeColor
            radius: 4

            Text {
                id: questionId
                objectName: "dialogMessageObjName"
                anchors.top: parent.top
                anchors.topMargin: 23
                anchors.horizontalCenter: parent.horizontalCenter
                text: dialog.waiting ? "正在删除,请稍候..."
                      : dialog.message === undefined || dialog.message === null ? "" : dialog.message
                textFormat: Text.PlainText
                font.family: "微软雅黑"
                font.pixelSize: 14
                color: config.dialogTextColor
            }

            Rectangle {
                width: 160
                height: 48
                anchors.top: questionId.bottom
                anchors.topMargin: 16
                anchors.horizontalCenter: parent.horizontalCenter
                color: config.dialogThemeColor

                SimpleButton {
                    objectName: "dialogCancelBtnObjName"
                    width: 52
                    height: 23
                    anchors.left: parent.left
                    anchors.leftMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: "取消"
                    enabled: !dialog.waiting
                    opacity: enabled ? 1 : 0.4
                    onClick: dialog.dismiss()
                }
                SimpleButton {
                    objectName: "dialogConfirmBtnObjName"
                    width: 52
                    height: 23
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: "确定"
                    enabled: !dialog.waiting
                    opacity: enabled ? 1 : 0.4
                    onClick: {
                        if (dialog.answered || dialog.waiting)
                            return
                        dialog.answered = true
                        dialog.confirm()
                        dialog.answered = false
                    }
                }
            }
        }
    }
}

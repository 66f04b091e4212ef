import QtQuick
import QtQuick.Controls.Basic

// A small modal notice with a title and its text, one line or more. It closes by itself 3 s
// after it opens, or earlier on a press outside it.
Dialog {
    id: alert

    property var mainwindow
    property int mWidth: 180
    // The height with one line of text; each further line adds its own.
    property int mHeight: 100
    property var mTitle: "提示"
    property var message: "提示内容"
    property QtObject attrs: QtObject {
        property int counter: 3
    }

    modal: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside
    padding: 0
    width: mWidth
    height: mHeight

    function openAlert(title_, message_) {
        mTitle = title_
        message = message_
        var cumWidth = 15 * longestLine(message_)
        console.log("openAlert cumWidth:" + cumWidth)
        // Within the window, the text wrapping where it must.
        width = Math.min(Math.max(mWidth, cumWidth), mainwindow.width - 20)
        height = mHeight + Math.max(0, messageId.lineCount - 1) * Math.ceil(messageMetricsId.lineSpacing)
        console.log("openAlert mainwindow:" + mainwindow)
        x = (mainwindow.width - width) / 2
        y = (mainwindow.height - height) / 2 + 13
        openCounting()
    }

    function longestLine(text) {
        return String(text).split("\n").reduce(function(most, line) { return Math.max(most, line.length) }, 0)
    }

    function openAlertInLocation(x_, y_, title_, message_) {
        mTitle = title_
        message = message_
        var cumWidth = 15 * String(message_).length
        console.log("openAlert cumWidth:" + cumWidth)
        width = Math.max(mWidth, cumWidth)
        x = x_
        y = y_
        openCounting()
    }


    function dissmiss() {
        close()
    }

    // A running count-down keeps its rhythm: only a stopped one starts with an immediate tick.
    function openCounting() {
        open()
        attrs.counter = 3
        countDownId.start()
    }

    Timer {
        id: countDownId
        interval: 1000
        repeat: true
        triggeredOnStart: true
        onTriggered: {
            alert.attrs.counter -= 1
            if (alert.attrs.counter < 0) {
                alert.close()
                stop()
            }
        }
    }

    background: Rectangle {
        color: config.dialogThemeColor
        border.width: 1
        border.color: "#2D7FF0"
        radius: 1.6
    }

    contentItem: Item {
        Text {
            id: titleId
            objectName: "alertTitleObjName"
            anchors.top: parent.top
            anchors.topMargin: 11
            anchors.horizontalCenter: parent.horizontalCenter
            text: alert.mTitle === undefined || alert.mTitle === null ? "" : alert.mTitle
            textFormat: Text.PlainText
            font.family: "微软雅黑"
            font.pixelSize: 14
            color: config.dialogTextColor
        }
        Text {
            id: messageId
            objectName: "alertMessageObjName"
            anchors.top: titleId.bottom
            anchors.topMargin: 16
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, alert.width - 20)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: alert.message === undefined || alert.message === null ? "" : alert.message
            textFormat: Text.PlainText
            font.family: "微软雅黑"
            font.pixelSize: 14
            color: config.dialogTextColor
        }
        FontMetrics {
            id: messageMetricsId
            font: messageId.font
        }
    }
}

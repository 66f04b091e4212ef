import QtQuick
import QtQuick.Controls.Basic
import QtMultimedia

// The modal message box for a failure of the media player: the kind of failure as a title and
// one sentence, and "确定". The window closes the viewer when it closes.
Dialog {
    id: dialog

    property var player
    property var mTitle
    property var mText

    width: 440
    height: 160
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose
    padding: 0

    // Title and text of each kind of failure the player reports.
    readonly property var messages: ({
        [MediaPlayer.ResourceError]: [qsTr("Resource Error"),
            qsTr("The audio cannot be played due to a problem allocating resources.")],
        [MediaPlayer.FormatError]: [qsTr("Format Error"), qsTr("The audio format is not supported.")],
        [MediaPlayer.NetworkError]: [qsTr("Network Error"), qsTr("The audio cannot be played due to network issues.")],
        [MediaPlayer.AccessDeniedError]: [qsTr("Access Denied"),
            qsTr("The audio cannot be played due to insufficient permissions.")]
    })

    function openDialog() {
        x = 100
        y = 60
        open()
    }

    Connections {
        target: dialog.player
        function onErrorOccurred(error, errorString) {
            var texts = dialog.messages[error]
            if (!texts)
                return
            dialog.mTitle = texts[0]
            dialog.mText = texts[1]
            dialog.openDialog()
        }
    }

    background: Rectangle {
        color: config.dialogThemeColor
        radius: 1.6
    }

    contentItem: Item {
        Text {
            id: titleId
            objectName: "errorTitleObjName"
            anchors.top: parent.top
            anchors.topMargin: 11
            anchors.horizontalCenter: parent.horizontalCenter
            text: dialog.mTitle === undefined || dialog.mTitle === null ? "" : dialog.mTitle
            textFormat: Text.PlainText
            verticalAlignment: Text.AlignVCenter
            font.family: "微软雅黑"
            font.pixelSize: 14
            color: config.dialogTextColor
        }
        Text {
            objectName: "errorTextObjName"
            anchors.top: titleId.bottom
            anchors.topMargin: 16
            anchors.horizontalCenter: parent.horizontalCenter
            width: dialog.width - 30
            height: 60
            text: dialog.mText === undefined || dialog.mText === null ? "" : dialog.mText
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            font.family: "微软雅黑"
            font.pixelSize: 14
            color: config.dialogTextColor
        }
        SimpleButton {
            objectName: "errorConfirmBtnObjName"
            width: 52
            height: 23
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            anchors.horizontalCenter: parent.horizontalCenter
            text: "确定"
            onClick: dialog.close()
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtMultimedia

// The modal message box for a failure of the media player: the kind of failure as a title and
// one sentence, and "确定". The window closes the viewer when it closes.
Dialog {
    id: dialog

    property var player
    property var mTitle
    property var mText

    // Drawn over the whole window, so it can be placed wholly inside it: the video output that
    // holds it is nearly as wide as the window.
    parent: T.Overlay.overlay
    width: parent ? Math.min(440, parent.width - 2 * margin) : 440
    height: 160
    readonly property real margin: 10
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

    // Where the video output would put it (100, 60), moved as little as needed to lie within
    // the window.
    function openDialog() {
        var wanted = player && player.videoOutput ? player.videoOutput.mapToItem(parent, 100, 60)
                                                   : Qt.point(100, 60)
        x = Math.max(margin, Math.min(wanted.x, parent.width - width - margin))
        y = Math.max(margin, Math.min(wanted.y, parent.height - height - margin))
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

import QtQuick
import QtQuick.Controls.Basic
import QtMultimedia
import "../VideoButton"
import "../js/util.js" as Util

// The transport bar under the video area. It reads the window's media player and audio output
// and calls the window's functions (startOrPause, fullPlayer, getOutpointMs) by name. With a
// span (the viewer was opened with an in or out point) the slider covers only the span.
Rectangle {
    id: toolBar

    property var player
    property bool showMarkPoint: false
    property real mStartMsTime: 0
    property real mEndMsTime: 0
    property real markInPointLeftMargin: 0
    property real markOutPointLeftMargin: 0

    width: recVideoId.width
    height: 26
    color: "#5c5858"

    function markPoint(startMsTime, endMsTime, durationMs) {
        showMarkPoint = true
        mStartMsTime = startMsTime
        mEndMsTime = endMsTime
        markInPointLeftMargin = -1
        markOutPointLeftMargin = Qt.binding(function() { return sliderBarId.width + 1 })
    }

    function hideMark() {
        showMarkPoint = false
    }

    function getTime(ms) {
        var text = resModel ? resModel.msToTimeCode(ms) : ""
        if (!text || !Util.isValidTimeCodeStr(text))
            return "00:00:00:00"
        return text
    }

    // The slider's value for a player position: the share of the span, or of the whole media.
    function sliderValue(position, duration) {
        var value = showMarkPoint ? (position - mStartMsTime) / (mEndMsTime - mStartMsTime)
                                  : position / duration
        return isFinite(value) ? value : 0
    }

    Row {
        id: rowId
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter

        RewindButton {
            objectName: "rewindBtnObjName"
            width: toolBar.height
            height: toolBar.height
            onClicked: toolBar.player.setPosition(toolBar.player.position - 5000)
        }
        PlayOrPauseButton {
            id: playOrPauseBtnId
            objectName: "playOrPauseBtnObjName"
            width: toolBar.height
            height: toolBar.height
            onClicked: startOrPause()
        }
        SpeedButton {
            id: speedId
            objectName: "speedBtnObjName"
            width: toolBar.height
            height: toolBar.height
            onClicked: toolBar.player.setPosition(toolBar.player.position + 5000)
        }
    }

    Label {
        id: lablePosTimeId
        objectName: "posTimeLabelObjName"
        width: 60
        height: 26
        anchors.left: rowId.right
        anchors.leftMargin: 5
        anchors.verticalCenter: parent.verticalCenter
        color: "white"
        font.pointSize: 8
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        text: toolBar.player ? toolBar.getTime(toolBar.player.position) : "00:00:00:00"
    }

    Slider {
        id: sliderBarId
        objectName: "sliderObjName"
        width: toolBar.width - rowId.width - volumeBtnId.width - lablePosTimeId.width
               - totalTimeLabelId.width - biggerBtnId.width - 36
        anchors.right: biggerBtnId.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        from: 0
        to: 1.0
        // Left and Right belong to the window's 5 s seek, also after a click on the slider.
        focusPolicy: Qt.NoFocus
        value: toolBar.player ? toolBar.sliderValue(toolBar.player.position, toolBar.player.duration) : 0

        onMoved: {
            if (!toolBar.player)
                return
            if (toolBar.showMarkPoint)
                toolBar.player.setPosition(toolBar.mStartMsTime + value * (toolBar.mEndMsTime - toolBar.mStartMsTime))
            else
                toolBar.player.setPosition(value * toolBar.player.duration)
        }

        background: Rectangle {
            id: grooveId
            x: sliderBarId.leftPadding
            y: sliderBarId.topPadding + sliderBarId.availableHeight / 2 - height / 2
            implicitWidth: 200
            implicitHeight: 4
            width: sliderBarId.availableWidth
            height: implicitHeight
            radius: 2
            color: "#bdbebf"

            Rectangle {
                x: toolBar.markInPointLeftMargin
                width: Math.max(0, sliderBarId.visualPosition * grooveId.width - toolBar.markInPointLeftMargin)
                height: parent.height
                color: "#2D7FF0"
                radius: 2
            }
            Rectangle {
                objectName: "markInObjName"
                x: toolBar.markInPointLeftMargin
                anchors.verticalCenter: parent.verticalCenter
                width: 1
                height: 10
                color: "red"
                visible: toolBar.showMarkPoint
            }
            Rectangle {
                objectName: "markOutObjName"
                x: toolBar.markOutPointLeftMargin
                anchors.verticalCenter: parent.verticalCenter
                width: 1
                height: 10
                color: "red"
                visible: toolBar.showMarkPoint
            }
        }

        handle: Rectangle {
            x: sliderBarId.leftPadding + sliderBarId.visualPosition * (sliderBarId.availableWidth - width)
            y: sliderBarId.topPadding + sliderBarId.availableHeight / 2 - height / 2
            implicitWidth: 13
            implicitHeight: 13
            radius: 13
            color: sliderBarId.pressed ? "#f0f0f0" : "#f6f6f6"
            border.color: "#bdbebf"
        }
    }

    ScaleButton {
        id: biggerBtnId
        objectName: "biggerBtnObjName"
        width: 16
        height: 16
        anchors.right: totalTimeLabelId.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        bigger: appWindow.visibility === Window.FullScreen
        onClicked: appWindow.fullPlayer()
    }

    Label {
        id: totalTimeLabelId
        objectName: "totalTimeLabelObjName"
        width: 60
        height: 26
        anchors.right: volumeBtnId.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        color: "white"
        font.pointSize: 8
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        // Read again whenever the window's out point, rate or scale changes.
        text: {
            outpoint; standardRate; standardScale; mResInfo
            return getOutpointMs()
        }
    }

    VolumeButton {
        id: volumeBtnId
        objectName: "volumeBtnObjName"
        width: toolBar.height
        height: toolBar.height
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        onClicked: audio.volume = audio.volume > 0 ? 0 : 0.5
    }

    Connections {
        target: toolBar.player
        function onPlaybackStateChanged() {
            playOrPauseBtnId.doItPlay = toolBar.player.playbackState === MediaPlayer.PlayingState
        }
    }

    Connections {
        target: audio
        function onVolumeChanged() {
            volumeBtnId.volume(audio.volume > 0)
        }
    }
}

import QtQuick
import QtTest
import "warnings.js" as Warnings
import "qrc:/qml/VideoButton"

Item {
    id: root
    width: 300
    height: 200

    PlayOrPauseButton {
        id: playButton
        x: 10; y: 10; width: 26; height: 26
    }
    VolumeButton {
        id: volumeButton
        x: 50; y: 10; width: 26; height: 26
    }
    RewindButton {
        id: rewindButton
        x: 90; y: 10; width: 26; height: 26
    }
    SpeedButton {
        id: speedButton
        x: 130; y: 10; width: 26; height: 26
    }
    StopButton {
        id: stopButton
        x: 170; y: 10; width: 26; height: 26
    }
    ScaleButton {
        id: scaleButton
        x: 210; y: 10; width: 16; height: 16
    }
    IconButton {
        id: iconButton
        x: 10; y: 60
        iconType: "icon_edit_btn"
    }
    IconButton {
        id: hoverButton
        x: 60; y: 60
        iconType: "movable"
        enableHover: true
    }
    IconButton {
        id: emptyButton
        x: 120; y: 60
    }

    SignalSpy { id: clickSpy; signalName: "clicked" }

    TestCase {
        name: "ImageButtons"
        when: windowShown

        function init() {
            failOnWarning(Warnings.unexpected)
            clickSpy.clear()
            mouseMove(root, 290, 190)
        }

        function btn(name) {
            return "qrc:/images/btn/" + name
        }

        function test_pressPictures_data() {
            return [
                {tag: "rewind", button: rewindButton, resting: "rewind_.png", pressed: "rewind.png"},
                {tag: "speed", button: speedButton, resting: "speed_.png", pressed: "speed.png"},
                {tag: "stop", button: stopButton, resting: "stop_.png", pressed: "stop.png"},
                {tag: "volume", button: volumeButton, resting: "sound_.png", pressed: "sound.png"}
            ]
        }
        function test_pressPictures(data) {
            clickSpy.target = data.button
            compare(String(data.button.source), btn(data.resting))
            compare(data.button.status, Image.Ready)
            mousePress(data.button)
            compare(String(data.button.source), btn(data.pressed))
            mouseRelease(data.button)
            compare(String(data.button.source), btn(data.resting))
            compare(clickSpy.count, 1)

            // Released outside: the resting picture again and no click.
            mousePress(data.button)
            mouseMove(root, 290, 190)
            mouseRelease(root, 290, 190)
            compare(String(data.button.source), btn(data.resting))
            compare(clickSpy.count, 1)
            // Only the left button clicks.
            mouseClick(data.button, 5, 5, Qt.RightButton)
            compare(clickSpy.count, 1)
        }

        function test_playOrPause() {
            clickSpy.target = playButton
            playButton.doItPlay = false
            compare(String(playButton.source), btn("play_.png"))
            mousePress(playButton)
            compare(String(playButton.source), btn("play.png"))
            mouseRelease(playButton)
            compare(String(playButton.source), btn("play_.png"))
            compare(clickSpy.count, 1)
            // The player starts: the pause picture at once, and pressed while playing.
            playButton.doItPlay = true
            compare(String(playButton.source), btn("pause_.png"))
            mousePress(playButton)
            compare(String(playButton.source), btn("pause.png"))
            mouseRelease(playButton)
            compare(String(playButton.source), btn("pause_.png"))
            playButton.doItPlay = false
            compare(String(playButton.source), btn("play_.png"))
            compare(playButton.status, Image.Ready)
        }

        function test_volumePictures() {
            volumeButton.volume(false)
            compare(String(volumeButton.source), btn("sound.png"))
            volumeButton.volume(true)
            compare(String(volumeButton.source), btn("sound_.png"))
        }

        function test_scale() {
            clickSpy.target = scaleButton
            scaleButton.bigger = false
            compare(String(scaleButton.source), btn("bigger-normal.png"))
            compare(scaleButton.implicitWidth, 50)
            mousePress(scaleButton)
            compare(String(scaleButton.source), btn("bigger-normal.png"))
            mouseRelease(scaleButton)
            compare(clickSpy.count, 1)
            scaleButton.bigger = true
            compare(String(scaleButton.source), btn("smaller-normal.png"))
            compare(scaleButton.status, Image.Ready)
        }

        function test_iconButton() {
            clickSpy.target = iconButton
            compare(String(iconButton.source), btn("icon_edit_btn"))
            compare(iconButton.status, Image.Ready)
            // The key without suffix finds the drawing at its natural size.
            compare(iconButton.implicitWidth, 16)
            compare(iconButton.implicitHeight, 16)
            mouseMove(iconButton)
            compare(String(iconButton.source), btn("icon_edit_btn"))
            compare(iconButton.children[0].cursorShape, Qt.PointingHandCursor)
            mouseClick(iconButton)
            compare(String(iconButton.source), btn("icon_edit_btn"))
            compare(clickSpy.count, 1)
            iconButton.iconType = "edit_confirm"
            compare(String(iconButton.source), btn("edit_confirm"))
            compare(iconButton.implicitWidth, 12)
            compare(iconButton.implicitHeight, 8)
            iconButton.iconType = "icon_edit_btn"
        }

        function test_iconButtonHover() {
            clickSpy.target = hoverButton
            compare(String(hoverButton.source), btn("movable"))
            mouseMove(hoverButton)
            compare(String(hoverButton.source), btn("movable-hover"))
            mouseClick(hoverButton)
            compare(String(hoverButton.source), btn("movable-click"))
            compare(hoverButton.status, Image.Ready)
            compare(clickSpy.count, 1)
            mouseMove(root, 290, 190)
            compare(String(hoverButton.source), btn("movable"))
            compare(hoverButton.implicitWidth, 32)
        }

        function test_emptyIconType() {
            compare(String(emptyButton.source), "")
            compare(emptyButton.status, Image.Null)
        }

        function test_naturalSizes_data() {
            return [
                {tag: "close", key: "close", w: 10, h: 10},
                {tag: "movable-hover", key: "movable-hover", w: 32, h: 32},
                {tag: "movable-click", key: "movable-click", w: 32, h: 32},
                {tag: "edit_confirm_back", key: "edit_confirm_back", w: 12, h: 8},
                {tag: "more-down", key: "more-down", w: 10, h: 7},
                {tag: "searchVoiceDown", key: "searchVoiceDown", w: 24, h: 24},
                {tag: "searchVoiceUp", key: "searchVoiceUp", w: 24, h: 24},
                {tag: "icon_recycle-btn", key: "icon_recycle-btn", w: 24, h: 28},
                {tag: "hover-delete", key: "hover-delete", w: 16, h: 16},
                {tag: "play png", key: "play_.png", w: 72, h: 72},
                {tag: "sound png", key: "sound.png", w: 72, h: 72},
                {tag: "smaller png", key: "smaller-normal.png", w: 50, h: 50}
            ]
        }
        function test_naturalSizes(data) {
            emptyButton.iconType = data.key
            tryCompare(emptyButton, "status", Image.Ready, comesWithin)
            compare(emptyButton.implicitWidth, data.w)
            compare(emptyButton.implicitHeight, data.h)
            emptyButton.iconType = ""
        }
    }
}

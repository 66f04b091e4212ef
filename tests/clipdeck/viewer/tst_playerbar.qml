import QtQuick
import QtQuick.Window
import QtMultimedia
import QtTest
import "warnings.js" as Warnings
import "qrc:/qml/component"

// The player bar in a stand-in of the window's scope: a player whose position the test sets,
// an audio output, and the window functions the bar calls. Time codes come from the real model.
Item {
    id: root
    width: 900
    height: 100

    property var resModel: typeof ResModel !== "undefined" && ResModel ? ResModel : null
    property var mResInfo: null
    property int outpoint: 200
    property int standardRate: 25
    property int standardScale: 1
    property int startOrPauseCalls: 0

    function startOrPause() {
        ++startOrPauseCalls
    }
    function getOutpointMs() {
        return resModel ? resModel.frameToTimeCode(outpoint, standardRate, standardScale) : ""
    }

    Item {
        id: recVideoId
        width: 450
    }
    QtObject {
        id: appWindow
        property int visibility: Window.Windowed
        function fullPlayer() {
            visibility = visibility === Window.FullScreen ? Window.Windowed : Window.FullScreen
            return visibility === Window.FullScreen
        }
    }
    QtObject {
        id: audio
        property real volume: 0.3
    }
    QtObject {
        id: fakePlayer
        property real position: 0
        property real duration: 0
        property int playbackState: MediaPlayer.StoppedState
        property var seeks: []
        function setPosition(ms) {
            seeks.push(ms)
            position = ms
        }
    }

    // The model, for the time codes; published before the tests start.
    Component.onCompleted: TestSupport.openViewer("pos=0|0&tenantId=t1&userId=u1&resourceId=v1&isProductLib=1&theme=0")

    PlayerBar {
        id: bar
        y: 20
        player: fakePlayer
    }

    TestCase {
        name: "PlayerBar"
        when: windowShown

        function initTestCase() {
            failOnWarning(Warnings.unexpected)
            verify(root.resModel)
        }
        function cleanupTestCase() {
            TestSupport.closeViewer()
        }

        function init() {
            failOnWarning(Warnings.unexpected)
            recVideoId.width = 450
            fakePlayer.position = 0
            fakePlayer.duration = 0
            fakePlayer.seeks = []
            fakePlayer.playbackState = MediaPlayer.StoppedState
            bar.hideMark()
        }

        function child(name) {
            var found = findChild(bar, name)
            verify(found, name)
            return found
        }

        // Presses the groove at a share of its length; the handle centres on the pointer.
        function pressGroove(share) {
            var slider = child("sliderObjName")
            var x = slider.leftPadding + 6.5 + share * (slider.availableWidth - 13)
            mouseClick(slider, x, slider.height / 2)
        }

        function test_layout() {
            compare(bar.width, 450)
            compare(bar.height, 26)
            compare(child("sliderObjName").width, 174)
            recVideoId.width = 800
            compare(bar.width, 800)
            compare(child("sliderObjName").width, 524)
        }

        function test_span() {
            bar.markPoint(4000, 8000, 100000)
            compare(bar.showMarkPoint, true)
            compare(bar.markInPointLeftMargin, -1)
            compare(bar.markOutPointLeftMargin, 175)
            compare(findChild(bar, "markInObjName").visible, true)
            compare(findChild(bar, "markOutObjName").visible, true)
            var slider = child("sliderObjName")

            fakePlayer.position = 6000
            compare(slider.value, 0.5)
            // Before the span: the handle at the left end, past it at the right end.
            fakePlayer.position = 1000
            compare(slider.value, 0)
            fakePlayer.position = 9000
            compare(slider.value, 1)

            pressGroove(0.5)
            compare(fakePlayer.seeks[fakePlayer.seeks.length - 1], 6000)
            mouseClick(slider, 1, slider.height / 2)
            compare(fakePlayer.seeks[fakePlayer.seeks.length - 1], 4000)
            mouseClick(slider, slider.width - 1, slider.height / 2)
            compare(fakePlayer.seeks[fakePlayer.seeks.length - 1], 8000)

            // The out mark keeps to the slider's right end when the bar widens.
            recVideoId.width = 800
            compare(bar.markOutPointLeftMargin, 525)

            bar.hideMark()
            compare(findChild(bar, "markInObjName").visible, false)
            compare(findChild(bar, "markOutObjName").visible, false)
            compare(bar.markInPointLeftMargin, -1)
            compare(bar.markOutPointLeftMargin, 525)
        }

        function test_wholeMedia() {
            var slider = child("sliderObjName")
            // Duration not known yet: the handle at the left end.
            fakePlayer.position = 500
            compare(slider.value, 0)
            fakePlayer.duration = 10000
            fakePlayer.position = 2500
            compare(slider.value, 0.25)
            pressGroove(0.5)
            compare(fakePlayer.seeks[fakePlayer.seeks.length - 1], 5000)
            mouseClick(slider, 1, slider.height / 2)
            compare(fakePlayer.seeks[fakePlayer.seeks.length - 1], 0)
        }

        function test_rewindAndForward() {
            fakePlayer.position = 6000
            mouseClick(child("rewindBtnObjName"))
            compare(fakePlayer.seeks, [1000])
            mouseClick(child("speedBtnObjName"))
            mouseClick(child("speedBtnObjName"))
            compare(fakePlayer.seeks, [1000, 6000, 11000])
        }

        function test_playPause() {
            var button = child("playOrPauseBtnObjName")
            var calls = root.startOrPauseCalls
            mouseClick(button)
            compare(root.startOrPauseCalls, calls + 1)
            fakePlayer.playbackState = MediaPlayer.PlayingState
            compare(button.doItPlay, true)
            compare(String(button.source), "qrc:/images/btn/pause_.png")
            fakePlayer.playbackState = MediaPlayer.PausedState
            compare(button.doItPlay, false)
            compare(String(button.source), "qrc:/images/btn/play_.png")
            fakePlayer.playbackState = MediaPlayer.PlayingState
            fakePlayer.playbackState = MediaPlayer.StoppedState
            compare(button.doItPlay, false)
        }

        function test_mute() {
            var button = child("volumeBtnObjName")
            audio.volume = 0.3
            mouseClick(button)
            compare(audio.volume, 0)
            compare(String(button.source), "qrc:/images/btn/sound.png")
            mouseClick(button)
            compare(audio.volume, 0.5)
            compare(String(button.source), "qrc:/images/btn/sound_.png")
            mouseClick(button)
            // Another control raises the volume: the sound picture again.
            audio.volume = 0.1
            compare(String(button.source), "qrc:/images/btn/sound_.png")
        }

        function test_labels_data() {
            return [
                {tag: "zero", position: 0, text: "00:00:00:00"},
                {tag: "one frame", position: 40, text: "00:00:00:01"},
                {tag: "hours", position: 3723000, text: "01:02:03:00"},
                {tag: "a day", position: 86400000, text: "00:00:00:00"}
            ]
        }
        function test_labels(data) {
            fakePlayer.position = data.position
            compare(child("posTimeLabelObjName").text, data.text)
        }

        function test_outPointLabel() {
            var label = child("totalTimeLabelObjName")
            compare(label.text, "00:00:08:00")
            root.outpoint = 250
            compare(label.text, "00:00:10:00")
            root.standardRate = 50
            compare(label.text, "00:00:05:00")
            root.standardRate = 25
            root.outpoint = 200
        }

        function test_fullScreenButton() {
            var button = child("biggerBtnObjName")
            compare(button.bigger, false)
            mouseClick(button)
            compare(appWindow.visibility, Window.FullScreen)
            compare(button.bigger, true)
            appWindow.visibility = Window.Windowed
            compare(button.bigger, false)
        }
    }
}

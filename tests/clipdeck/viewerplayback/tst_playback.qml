import QtQuick
import QtMultimedia
import QtTest
import "../viewer/warnings.js" as Warnings

// Playback of a real clip served with byte ranges by the fake platform: it starts at the in
// point, holds at the out point, and every seek stays inside the range.
TestCase {
    name: "Playback"
    when: windowShown

    property var viewer
    property var player
    property string clipFolder

    SignalSpy {
        id: stateSpy
        signalName: "playbackStateChanged"
    }

    // The position reports taken while the player was playing.
    property var playingReports: []
    Connections {
        id: reports
        target: null
        ignoreUnknownSignals: true
        function onPositionChanged() {
            if (player.playbackState === MediaPlayer.PlayingState)
                playingReports.push(player.position)
        }
    }

    function initTestCase() {
        failOnWarning(Warnings.unexpected)
        // The launch in and out points: frames 25 and 75 at 25 per second, 1 s and 3 s.
        viewer = TestSupport.openViewer("pos=0|0&height=730&tenantId=t1&userId=u1&resourceId=c1&isProductLib=0"
                                        + "&theme=0&inpoint=25&outpoint=75")
        verify(viewer)
        player = findChild(viewer, "playerObjName")
        verify(player)
    }

    function cleanupTestCase() {
        TestSupport.closeViewer()
    }

    function init() {
        failOnWarning(Warnings.unexpected)
        if (!TestSupport.mediaBackendLoads())
            skip("no media back end loads on this machine")
        clipFolder = TestSupport.serveClip()
        if (clipFolder === "")
            skip("no clip to play: " + TestSupport.lastError())
    }

    // The 12 s clip as the platform describes it.
    function clipResource() {
        return {"id": "c1", "type": 0, "duration": 300, "standardRate": 25, "standardScale": 1,
                "files": [{"isMain": 1, "fileType": 2, "streamMediaPath": clipFolder, "fileName": "clip.mov",
                           "width": 160, "height": 90}]}
    }

    function show(inpoint, outpoint) {
        var resource = clipResource()
        resource.inpoint = inpoint
        resource.outpoint = outpoint
        resource.markPoint = true
        viewer.setResoureInfo(resource)
    }

    // Waits until condition holds, as tryVerify does; a failure tells what describe() gives
    // when the wait has ended: where the player stands then, not where it stood before.
    function waitUntil(condition, describe) {
        var until = Date.now() + comesWithin
        while (!condition() && Date.now() < until)
            wait(50)
        verify(condition(), describe())
    }

    // Where the player stands, for a failure's message.
    function stands() {
        return player.position + " in state " + player.playbackState
    }

    function waitPlayable() {
        tryVerify(function() {
            if (player.error !== MediaPlayer.NoError)
                skip("the media back end cannot play the clip: " + player.errorString)
            return player.playbackState === MediaPlayer.PlayingState && player.position > 0
        }, comesWithin, "the clip does not play")
    }

    function test_1_startsAtInPointAndHoldsAtOutPoint() {
        // The video area's opacity mask waits for its first frame.
        var videoArea = findChild(viewer, "recVideoObjName")
        compare(videoArea.contentShown, false)
        TestSupport.setPlatformResource(clipResource())
        TestSupport.loadResourceDetail()
        compare(viewer.startMsTime, 1000)
        compare(viewer.endMsTime, 3000)
        waitPlayable()
        tryCompare(videoArea, "contentShown", true, comesWithin)
        tryVerify(function() { return viewer.masks !== null }, comesWithin, "the masks did not load")
        // New media starts at 0 until the range rule has moved it, which takes a moment under load.
        tryVerify(function() { return player.position >= 1000 }, comesWithin, "not moved to the in point")
        tryCompare(player, "playbackState", MediaPlayer.PausedState, comesWithin)
        fuzzyCompare(player.position, 3000, 40)
        // The stream came in byte ranges.
        var ranges = TestSupport.mediaRanges()
        verify(ranges.some(function(range) { return range.indexOf("bytes=") === 0 }), ranges.join(","))

        // Play at the out point replays from the in point.
        keyClick(Qt.Key_Space)
        tryVerify(function() {
            return player.playbackState === MediaPlayer.PlayingState && player.position >= 1000
                    && player.position < 2000
        }, comesWithin)
    }

    function test_2_seeksStayInRange() {
        show("25", "75")
        waitPlayable()
        // Back 5 s from near the in point: on the in point.
        keyClick(Qt.Key_Left)
        tryVerify(function() { return player.position >= 1000 && player.position < 1500 }, comesWithin)
        verify(player.playbackState === MediaPlayer.PlayingState)
        // Forward 5 s: paused at the out point.
        keyClick(Qt.Key_Right)
        tryCompare(player, "playbackState", MediaPlayer.PausedState, comesWithin)
        fuzzyCompare(player.position, 3000, 40)
        // A face segment starting before the in point seeks to the in point.
        viewer.seekToForFrame(5)
        tryVerify(function() { return Math.abs(player.position - 1000) <= 40 }, comesWithin)
    }

    function test_3_equalPointsHold() {
        show("50", "50")
        tryCompare(player, "playbackState", MediaPlayer.PausedState, comesWithin)
        fuzzyCompare(player.position, 2000, 40)
        stateSpy.target = player
        stateSpy.clear()
        playingReports = []
        reports.target = player
        keyClick(Qt.Key_Space)
        // Space starts it from the in point, and the range rule holds it there again: it was
        // playing, and it is paused once more.
        tryVerify(function() {
            return stateSpy.count >= 2 && player.playbackState === MediaPlayer.PausedState
        }, comesWithin, "not held at the out point")
        reports.target = null
        // Held by the first position report it took while playing, not later.
        verify(playingReports.length <= 1, "played on: " + JSON.stringify(playingReports))
        fuzzyCompare(player.position, 2000, 40)
    }

    function test_4_noOutPointPlaysToTheEnd() {
        show("250", "0")
        compare(viewer.hasOutPoint, false)
        waitPlayable()
        verify(player.position >= 10000, "started before the in point: " + player.position)
        tryCompare(player, "playbackState", MediaPlayer.StoppedState, comesWithin)
        compare(player.mediaStatus, MediaPlayer.EndOfMedia)
    }

    function test_5_tapPlaysAndPauses() {
        show("25", "75")
        waitPlayable()
        var area = findChild(viewer.contentItem, "recVideoObjName")
        mouseClick(area)
        tryCompare(player, "playbackState", MediaPlayer.PausedState, comesWithin)
        var position = player.position
        mouseClick(area)
        tryCompare(player, "playbackState", MediaPlayer.PlayingState, comesWithin)
        verify(player.position >= position)
    }

    // Another resource while playing (a second start): it plays from its own in point at once.
    function test_6_nextResourceFromItsInPoint() {
        show("25", "75")
        waitPlayable()
        show("60", "90")
        compare(viewer.startMsTime, 2400)
        tryVerify(function() {
            return player.playbackState === MediaPlayer.PlayingState && player.position >= 2400
                    && player.position < 3000
        }, comesWithin)
    }

    function pausedAt(ms) {
        if (player.playbackState === MediaPlayer.PlayingState)
            keyClick(Qt.Key_Space)
        tryCompare(player, "playbackState", MediaPlayer.PausedState, comesWithin)
        viewer.seekTo(ms)
        tryVerify(function() { return Math.abs(player.position - ms) <= 40 }, comesWithin)
    }

    // The slider and the tabs take no keyboard focus: after a click on them the keys still
    // seek by exactly 5 s.
    function test_7_keysAfterSliderAndTabClicks() {
        show("0", "0")
        waitPlayable()
        pausedAt(6000)
        var slider = findChild(viewer.contentItem, "sliderObjName")
        mouseClick(slider, slider.width / 4, slider.height / 2)
        tryVerify(function() { return Math.abs(player.position - 3000) <= 600 }, comesWithin)
        verify(!slider.activeFocus)
        var position = player.position
        keyClick(Qt.Key_Right)
        waitUntil(function() { return Math.abs(player.position - (position + 5000)) <= 40 },
                  function() { return "Right went to " + player.position + " from " + position })
        keyClick(Qt.Key_Left)
        waitUntil(function() { return Math.abs(player.position - position) <= 40 },
                  function() { return "Left went to " + player.position + " from " + position })

        var tab = findChild(viewer.contentItem, "tabBtnVoiceObjName")
        mouseClick(tab)
        verify(!tab.activeFocus)
        keyClick(Qt.Key_Right)
        tryVerify(function() { return Math.abs(player.position - (position + 5000)) <= 40 }, comesWithin)
        compare(tab.checked, true)
    }

    // Without an out point, Right near the end stops at the clip's duration.
    function test_8_rightNearTheEndStopsAtTheDuration() {
        show("0", "0")
        waitPlayable()
        pausedAt(10000)
        keyClick(Qt.Key_Right)
        waitUntil(function() { return Math.abs(player.position - player.duration) <= 40 },
                  function() { return "Right went to " + player.position + " of " + player.duration })
        compare(player.error, MediaPlayer.NoError)
        compare(player.playbackState, MediaPlayer.PausedState)
    }

    // The out point at the media's end, the usual case: playback ends there and holds the end,
    // play starts again from the in point, and the keys keep seeking from the end.
    function test_9_outPointAtTheMediaEnd() {
        show("125", "300")
        compare(viewer.endMsTime, 12000)
        waitPlayable()
        pausedAt(11000)
        keyClick(Qt.Key_Space)
        waitUntil(function() { return player.playbackState !== MediaPlayer.PlayingState },
                  function() { return "still playing at " + player.position })
        waitUntil(function() { return player.position >= 11800 }, function() { return "ended at " + stands() })
        verify(player.playbackState === MediaPlayer.PausedState, "state " + player.playbackState)

        // Play at the out point: from the in point.
        keyClick(Qt.Key_Space)
        waitUntil(function() {
            return player.playbackState === MediaPlayer.PlayingState && player.position >= 5000
                    && player.position < 7000
        }, function() { return "play at the end went to " + stands() })

        // Right near the end stops at the end, and so does a second Right.
        pausedAt(10000)
        keyClick(Qt.Key_Right)
        waitUntil(function() { return player.position >= 11800 }, function() { return "Right went to " + stands() })
        keyClick(Qt.Key_Right)
        // A marker: Left from the end lands 5 s before it, not on the in point.
        keyClick(Qt.Key_Left)
        waitUntil(function() { return Math.abs(player.position - 7000) <= 250 },
                  function() { return "Left from the end went to " + stands() })
        compare(player.playbackState, MediaPlayer.PausedState)

        // Space at the end after Right: from the in point.
        keyClick(Qt.Key_Right)
        waitUntil(function() { return player.position >= 11800 }, function() { return "Right went to " + stands() })
        keyClick(Qt.Key_Space)
        waitUntil(function() {
            return player.playbackState === MediaPlayer.PlayingState && player.position >= 5000
                    && player.position < 7000
        }, function() { return "Space at the end went to " + stands() })
        compare(player.error, MediaPlayer.NoError)
    }

    // The back end tells of the end the media ran into only after playback held at the out
    // point at the media's end, when a key has already sent the player elsewhere: the GUI thread
    // is held up shortly before the end, so that the end is reached and its news waits while the
    // next position report holds playback at the out point; the key comes the moment it holds.
    property bool heldUp: false
    property var keyAtTheHold: null
    Connections {
        id: lateEnd
        target: null
        ignoreUnknownSignals: true
        function onPositionChanged() {
            if (!heldUp && player.playbackState === MediaPlayer.PlayingState && player.position > 11500) {
                heldUp = true
                var until = Date.now() + 1500
                while (Date.now() < until) {}
            } else if (heldUp && keyAtTheHold !== null && player.playbackState === MediaPlayer.PausedState
                       && player.position === 11960) {
                var key = keyAtTheHold
                keyAtTheHold = null
                keyClick(key)
            }
        }
    }

    function test_9b_keyAtTheHoldBeforeTheMediaEndIsTold_data() {
        return [
            // Play at the out point replays from the in point.
            {tag: "play", key: Qt.Key_Space, from: 5000},
            // Back 5 s from the out point, paused, and play from there.
            {tag: "back 5 s", key: Qt.Key_Left, from: 6960},
        ]
    }

    function test_9b_keyAtTheHoldBeforeTheMediaEndIsTold(data) {
        show("125", "300")
        waitPlayable()
        pausedAt(11500)
        heldUp = false
        keyAtTheHold = data.key
        lateEnd.target = player
        keyClick(Qt.Key_Space)
        tryVerify(function() { return keyAtTheHold === null }, comesWithin, "never held at the out point")
        lateEnd.target = null
        if (data.key === Qt.Key_Left) {
            waitUntil(function() {
                return player.playbackState === MediaPlayer.PausedState && Math.abs(player.position - data.from) <= 40
            }, function() { return "back 5 s went to " + stands() })
            playingReports = []
            reports.target = player
            keyClick(Qt.Key_Space)
        } else {
            playingReports = []
            reports.target = player
        }
        // It plays on for a second from where it was sent.
        waitUntil(function() {
            return player.playbackState === MediaPlayer.PlayingState && player.position >= data.from + 1000
        }, function() { return "no play from " + data.from + ": " + stands() })
        reports.target = null
        var before = playingReports.filter(function(position) { return position < data.from - 40 })
        compare(before, [], "played from before " + data.from)
    }
}

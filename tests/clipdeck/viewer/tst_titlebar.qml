import QtQuick
import QtTest
import "warnings.js" as Warnings

// The title bar of the real window, with a UDP peer standing for Launcher receiving the viewer's
// datagrams. The cases run in order: they move one window.
TestCase {
    name: "TitleBar"
    when: windowShown

    property var viewer
    property var bar

    function initTestCase() {
        failOnWarning(Warnings.unexpected)
        viewer = TestSupport.openViewer("pos=300|200&height=600&tenantId=t1&userId=u1&resourceId=v1&isProductLib=1&theme=1")
        verify(viewer)
        tryCompare(viewer, "x", 300, comesWithin)
        bar = findChild(viewer.contentItem, "titleBarObjName")
        verify(bar)
        compare(bar.initPositionX, 300)
        compare(bar.initPositionY, 200)
        compare(bar.height, 40)
        compare(bar.width, viewer.width)
        compare(String(bar.color), "#232426")
    }

    function cleanupTestCase() {
        TestSupport.closeViewer()
    }

    function init() {
        failOnWarning(Warnings.unexpected)
        TestSupport.clearDatagrams()
    }

    function button(name) {
        var found = findChild(bar, name)
        verify(found, name)
        return found
    }

    // Moves the pointer from the press point by (dx, dy) and waits until the window followed.
    function dragStep(dx, dy) {
        var x = viewer.x
        var y = viewer.y
        mouseMove(bar, 100 + dx, 20 + dy)
        tryVerify(function() { return viewer.x === x + dx && viewer.y === y + dy }, comesWithin)
    }

    // The datagrams sent so far: a marker sent after them arrives after them.
    function sentSoFar() {
        viewer.resModel.sendBroadcast("mark")
        tryVerify(function() {
            var sent = TestSupport.datagrams
            return sent.length > 0 && sent[sent.length - 1] === "mark"
        }, comesWithin)
        var sent = TestSupport.datagrams.slice(0, -1)
        TestSupport.clearDatagrams()
        return sent
    }

    function test_1_noDragBeforeUnlock() {
        mousePress(bar, 100, 20)
        mouseMove(bar, 160, 40)
        mouseRelease(bar, 160, 40)
        compare(sentSoFar(), [])
        compare(viewer.x, 300)
        compare(viewer.y, 200)
    }

    function test_2_unlockAtStart() {
        var move = button("canMoveBtnObjName")
        compare(String(move.source), "qrc:/images/btn/movable")
        mouseMove(move)
        compare(String(move.source), "qrc:/images/btn/movable-hover")
        mouseClick(move)
        compare(String(move.source), "qrc:/images/btn/movable-click")
        tryCompare(TestSupport, "datagrams", ["movable"], comesWithin)
        mouseClick(move)
        tryCompare(TestSupport, "datagrams", ["movable", "movable"], comesWithin)
    }

    function test_3_dragAway() {
        mousePress(bar, 100, 20)
        // Less than the window's width sideways and its height down: nothing is sent.
        dragStep(200, 0)
        dragStep(200, 100)
        compare(sentSoFar(), [])
        compare(viewer.x, 700)
        compare(viewer.y, 300)
        // Further than the window's width from the start: "moved" at every step.
        dragStep(100, 0)
        dragStep(1, 0)
        mouseRelease(bar, 101, 20)
        tryCompare(TestSupport, "datagrams", ["moved", "moved"], comesWithin)
        compare(TestSupport.inInitPosition(), false)
    }

    function test_4_awayFromStart() {
        // Unlocking again away from the start sends nothing; so does closing.
        mouseClick(button("canMoveBtnObjName"))
        viewer.closing.connect(keepOpen)
        mouseClick(button("closeBtnObjName"))
        compare(sentSoFar(), [])
        compare(viewer.visible, true)
    }

    function test_5_closeAtStart() {
        // Back at the recorded position, by Launcher or by hand.
        viewer.x = 300
        viewer.y = 200
        tryVerify(function() { return TestSupport.inInitPosition() }, comesWithin)
        var closed = 0
        viewer.closing.connect(function() { ++closed })
        mouseClick(button("closeBtnObjName"))
        tryCompare(TestSupport, "datagrams", ["close"], comesWithin)
        compare(closed, 1)
    }

    // Keeps the window for the following cases; the close itself is what is tested.
    function keepOpen(close) {
        close.accepted = false
    }
}

import QtQuick
import QtTest
import "warnings.js" as Warnings

// A stream that fails opens the media error dialog over the real window; its "确定" closes
// the viewer and, while the window stands where it started, tells Launcher.
TestCase {
    name: "MediaError"
    when: windowShown

    property var viewer

    readonly property var kinds: ({
        "Resource Error": "The audio cannot be played due to a problem allocating resources.",
        "Format Error": "The audio format is not supported.",
        "Network Error": "The audio cannot be played due to network issues.",
        "Access Denied": "The audio cannot be played due to insufficient permissions."
    })

    function init() {
        failOnWarning(Warnings.unexpected)
        if (!TestSupport.mediaBackendLoads())
            skip("no media back end loads on this machine")
        TestSupport.clearDatagrams()
    }

    function cleanupTestCase() {
        TestSupport.closeViewer()
    }

    function child(parent, name) {
        var found = findChild(parent, name)
        verify(found, name)
        return found
    }

    function insideWindow(item, what) {
        var topLeft = item.mapToItem(null, 0, 0)
        var bottomRight = item.mapToItem(null, item.width, item.height)
        verify(topLeft.x >= 0 && topLeft.y >= 0, what + " starts outside the window at " + topLeft)
        verify(bottomRight.x <= viewer.width && bottomRight.y <= viewer.height,
               what + " ends outside the " + viewer.width + "x" + viewer.height + " window at " + bottomRight)
    }

    // A viewer whose stream is missing on the platform, once the dialog is open.
    function viewerWithFailingStream() {
        viewer = TestSupport.openViewer("pos=40|50&height=730&tenantId=t1&userId=u1&resourceId=v1&isProductLib=0&theme=0")
        verify(viewer)
        var info = TestSupport.fixture("video")
        info.files[1].fileName = "gone.mov"
        viewer.setResoureInfo(info)
        var dialog = child(viewer, "errorDialogObjName")
        tryVerify(function() { return dialog.opened }, comesWithin, "a failing stream opens no dialog")
        return dialog
    }

    // The datagrams sent so far: a marker sent after them arrives after them.
    function sentSoFar() {
        viewer.resModel.sendBroadcast("mark")
        tryVerify(function() {
            var sent = TestSupport.datagrams
            return sent.length > 0 && sent[sent.length - 1] === "mark"
        }, comesWithin)
        return TestSupport.datagrams.slice(0, -1)
    }

    function test_1_confirmClosesTheViewer() {
        var dialog = viewerWithFailingStream()
        verify(kinds[dialog.mTitle] !== undefined, "unknown title " + dialog.mTitle)
        compare(dialog.mText, kinds[dialog.mTitle])
        compare(child(dialog.contentItem, "errorTitleObjName").text, dialog.mTitle)
        compare(child(dialog.contentItem, "errorTextObjName").text, dialog.mText)
        // The dialog, its message and its button lie wholly inside the 458 px window.
        compare(dialog.height, 160)
        verify(dialog.width <= 440)
        insideWindow(dialog.background, "dialog")
        var message = child(dialog.contentItem, "errorTextObjName")
        insideWindow(message, "message")
        verify(message.contentWidth <= message.width, "message runs out of its box: " + message.contentWidth)
        verify(message.lineCount > 1, "a long message wraps")
        insideWindow(child(dialog.contentItem, "errorConfirmBtnObjName"), "button")
        // Neither Escape nor a press outside dismisses it.
        keyClick(Qt.Key_Escape)
        mouseClick(viewer.contentItem, 5, 5)
        verify(dialog.opened)
        verify(viewer.visible)

        mouseClick(child(dialog.contentItem, "errorConfirmBtnObjName"))
        tryCompare(viewer, "visible", false, comesWithin)
        tryCompare(TestSupport, "datagrams", ["close"], comesWithin)
    }

    function test_2_awayFromTheStartNoDatagram() {
        var dialog = viewerWithFailingStream()
        viewer.x = 400
        tryVerify(function() { return !TestSupport.inInitPosition() }, comesWithin)
        mouseClick(child(dialog.contentItem, "errorConfirmBtnObjName"))
        tryCompare(viewer, "visible", false, comesWithin)
        compare(sentSoFar(), [])
    }
}

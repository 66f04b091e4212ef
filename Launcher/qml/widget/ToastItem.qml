import QtQuick 2.15
import QtQuick.Window 2.15
import "../js/global.js" as G

// One toast: comes in over the top edge of the main window, rests, and leaves.
Window {
    id: toast
    objectName: "toastWindow"

    property real yFrom: 0
    property real yStay: 0
    property real yTo: 0
    property real yShow: 0
    property real yOffset: 0
    property int nextCount: 0
    property bool stackDown: false
    property alias text: label.text
    readonly property int theme: G.root && G.root.config && G.root.config.currentTheme === 1 ? 1 : 0
    property bool finished: false
    // Shown for a failed task; the manager sums up a flood of them.
    property bool failure: false

    // The toast has gone; the manager releases it.
    signal done()

    function pop(message) {
        finished = false
        nextCount = 0
        yOffset = 0 // not animated: hidden until shown below
        place(message)
        // Over the window's top edge, but never above the screen's top (a maximised window):
        // there the newer toasts push the older ones down instead of off the screen.
        var screenTop = screenTopOf(G.root)
        stackDown = G.root.y - 18 < screenTop
        yStay = Math.max(G.root.y - 18, screenTop)
        yFrom = yStay + 80
        yTo = yStay - 80
        face.opacity = 0.1
        yShow = yFrom
        G.root.movable = false
        visible = true
        comeIn.start()
    }

    // New text for a toast on screen: it stays its full time from now.
    function renew(message) {
        place(message)
        if (goOut.running) {
            goOut.stop()
            comeIn.start()
        } else if (stay.running) {
            stay.restart()
        }
    }

    function place(message) {
        label.text = message
        width = label.implicitWidth + 40
        height = label.implicitHeight + 20
        x = G.root.x + (G.root.width - width) / 2
    }

    // The top of the screen that holds the window's centre.
    function screenTopOf(window) {
        var cx = window.x + window.width / 2
        var cy = window.y + window.height / 2
        var screens = Qt.application.screens
        for (var i = 0; i < screens.length; ++i) {
            var s = screens[i]
            if (cx >= s.virtualX && cx < s.virtualX + s.width && cy >= s.virtualY && cy < s.virtualY + s.height)
                return s.virtualY
        }
        return Screen.virtualY
    }

    function finish() {
        if (finished)
            return
        finished = true
        comeIn.stop()
        stay.stop()
        goOut.stop()
        visible = false
        if (G.root)
            G.root.movable = true
        done()
    }

    // A newer toast appeared: move up one step, or go when two are above already.
    function next() {
        if (nextCount >= 2) {
            finish()
            return
        }
        nextCount += 1
        yOffset = nextCount * (height + 10)
    }

    flags: Qt.ToolTip | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: "transparent"
    y: stackDown ? yShow + yOffset : yShow - yOffset

    Behavior on yOffset {
        enabled: toast.visible
        NumberAnimation { duration: 600 }
    }

    // In over 600 ms, 2500 ms at rest, out over 600 ms. Each phase starts from where the toast
    // is, so a renewed toast on its way out comes back.
    ParallelAnimation {
        id: comeIn
        NumberAnimation { target: face; property: "opacity"; to: 1; duration: 600 }
        NumberAnimation { target: toast; property: "yShow"; to: toast.yStay; duration: 600 }
        onFinished: stay.start()
    }
    Timer {
        id: stay
        interval: 2500
        onTriggered: goOut.start()
    }
    ParallelAnimation {
        id: goOut
        NumberAnimation { target: face; property: "opacity"; to: 0.1; duration: 600 }
        NumberAnimation { target: toast; property: "yShow"; to: toast.yTo; duration: 600 }
        onFinished: toast.finish()
    }

    // Faded rather than the window, which not every platform can make translucent.
    Rectangle {
        id: face
        anchors.fill: parent
        radius: 4
        color: toast.theme === 0 ? "#99000000" : "#99FFFFFF"

        // Toasts name files and resources: never read as markup.
        Text {
            id: label
            objectName: "toastText"
            textFormat: Text.PlainText
            anchors.centerIn: parent
            font.family: "微软雅黑"
            font.pixelSize: 14
            color: toast.theme === 0 ? "#FFFFFF" : "#000000"
        }
    }
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// Loading overlay over the main window.
Dialog {
    id: loading

    property var attachWindowId: null
    property real loadImageWidth: 68
    property real loadImageHeight: 68

    function centreOn(win) {
        if (!win)
            return
        x = (win.width - width) / 2
        y = (win.height - height) / 2
    }

    function showInMainWindow() {
        centreOn(G.root)
        showLoading()
    }

    function showLoading() {
        open()
        spinner.rotation = 0
        spin.restart()
    }

    function show() {
        showLoading()
    }

    function hide() {
        if (G.root)
            G.root.inloading = false
        releaseFlag.stop()
        close()
        spin.stop()
    }

    width: loadImageWidth
    height: loadImageHeight
    modal: false
    z: 1000
    padding: 0
    header: null
    footer: null
    closePolicy: Popup.CloseOnPressOutside
    background: Item {}

    onOpened: {
        releaseFlag.stop()
        if (G.root)
            G.root.inloading = true
    }
    // The frameless window keeps ignoring drags for a moment after the overlay goes.
    onClosed: releaseFlag.restart()

    Component.onCompleted: centreOn(attachWindowId)

    Timer {
        id: releaseFlag
        interval: 1000
        onTriggered: if (G.root) G.root.inloading = false
    }

    contentItem: Item {
        Image {
            id: spinner
            anchors.centerIn: parent
            width: loading.loadImageWidth
            height: loading.loadImageHeight
            sourceSize: Qt.size(width * 2, height * 2)
            source: "../assets/images/icons/loading.svg"

            RotationAnimator on rotation {
                id: spin
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
                running: false
            }
        }
    }
}

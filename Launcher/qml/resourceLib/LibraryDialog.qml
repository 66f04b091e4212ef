import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G
import "../comps"

// Frame of the library's dialogs: modal, a title strip with a close button, placed against the
// main window and keeping the window still while open. The place is the window's centre moved
// by offsetX + offsetXRatio * W and offsetY.
Dialog {
    id: dialog

    property var config: G.root ? G.root.config : null
    property var qresModel: QresModel.model()
    property string titleText: ""
    property real titleHeight: 36
    property real offsetX: 0
    property real offsetXRatio: 0
    property real offsetY: 0
    // Placed again when the window is minimised, restored or maximised while open.
    property bool followWindowState: true
    default property alias body: bodyItem.data
    readonly property alias titleBar: titleBar

    // Kept inside the window, so that the title and its buttons stay reachable.
    function place() {
        if (!G.root)
            return
        var px = (G.root.width - width) / 2 + offsetX + offsetXRatio * G.root.width
        var py = (G.root.height - height) / 2 + offsetY
        x = Math.max(0, Math.min(px, G.root.width - width))
        y = Math.max(0, Math.min(py, G.root.height - height))
    }

    // The library tool bar of the tab shown; pages that hold a dialog may set toolsBar instead.
    property var toolsBar: null
    function pageToolsBar() {
        if (toolsBar)
            return toolsBar
        return G.currentTab === 1 ? G.panToolsBarCombIdForAssetLib : G.panToolsBarCombId
    }

    // Set while a platform action of the dialog is awaited: the dialog shows that it waits and
    // takes no second confirmation; it stays open, so that a failure can be tried again.
    property bool waiting: false
    readonly property alias waitSign: waitSign

    function startWaiting() {
        waiting = true
        waitSign.centreOn(dialog)
        waitSign.show()
    }

    function stopWaiting() {
        waitSign.hide()
        waiting = false
    }

    // Runs a blocking action of the platform while the dialog waits; returns what it returned.
    function whileWaiting(action) {
        startWaiting()
        try {
            return action()
        } finally {
            stopWaiting()
        }
    }

    // What failed and why, as the model words every action's failure.
    function failedText(what) {
        return qresModel.failedText(what, qresModel.lastFailure())
    }

    function refreshPage() {
        var bar = pageToolsBar()
        if (bar)
            bar.refresh()
    }

    parent: Overlay.overlay
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    header: null
    footer: null

    onOpened: if (G.root) G.root.movable = false
    onClosed: if (G.root) G.root.movable = true

    Connections {
        target: G.root
        enabled: dialog.followWindowState && dialog.opened
        function onVisibilityChanged() { dialog.place() }
    }

    background: Rectangle {
        color: dialog.config ? dialog.config.dialogBackColor : "#F7F7F7"
        border.width: 0.6
        border.color: dialog.config && dialog.config.currentTheme === 1 ? "#3F4145" : "#C0C0C0"
    }

    contentItem: Item {
        DialogTitle {
            id: titleBar
            width: parent.width
            height: dialog.titleHeight
            title: dialog.titleText
            showClose: true
            color: dialog.config ? dialog.config.dialogThemeColor : "#D0CFCF"
            lableColor: dialog.config ? dialog.config.dialogTextColor : "#636363"
            onClose: dialog.close()
        }

        Item {
            id: bodyItem
            anchors.top: titleBar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }

    Loading {
        id: waitSign
        objectName: "dialogWaitSign"
        loadImageWidth: 40
        loadImageHeight: 40
    }
}

import QtQuick 2.15
import QtQuick.Window 2.15
import QtQuick.Controls 1.4 as C1
import QtGraphicalEffects 1.15
import "../js/global.js" as G
import "../js/util.js" as Util
import "../comps"

// The floating round widget: progress of the transfer that reported last; brings the main
// window back.
Window {
    id: widget

    // Taken once: the widget may outlive the application objects by a moment at exit.
    property var qUploadModel: null
    property var mDownloadManager: null
    property var baseSlotsClass: null
    property point pressPoint: Qt.point(0, 0)
    readonly property alias progressText: progressText
    readonly property alias progressBar: progress
    readonly property alias contextMenu: contextMenu

    function showMainWindow() {
        G.root.visibility = Window.Windowed
        G.root.visible = true
        G.root.raise()
        G.root.requestActivate()
    }

    function showProgress(percent) {
        progressText.text = Util.downloadProcessCompute(percent)
        var value = Number(percent) / 100
        progress.value = isNaN(value) ? 0 : value
    }

    function clearProgress() {
        progressText.text = ""
        progress.value = 0
    }

    function keepOnScreen() {
        if (x < 0)
            x = 100
        if (y < 0)
            y = 100
        x = Math.min(x, Screen.desktopAvailableWidth - 50)
        y = Math.min(y, Screen.desktopAvailableHeight - 50)
    }

    title: "Launcher float"
    width: content.width
    height: content.height
    x: Screen.desktopAvailableWidth - 50
    y: 100
    flags: Qt.FramelessWindowHint | Qt.WindowSystemMenuHint | Qt.WindowStaysOnTopHint | Qt.X11BypassWindowManagerHint
    color: "transparent"

    onVisibleChanged: if (visible) keepOnScreen()

    Component.onCompleted: {
        qUploadModel = QUploadModel.model()
        mDownloadManager = DownloadManager.model()
        baseSlotsClass = BaseSlotsClass.model()
    }

    Connections {
        target: widget.qUploadModel
        function onPercentSign(tskId, percent, speed) { widget.showProgress(percent) }
        function onStatusChanged(tskId, status) {
            if (status === 3 || status === 5 || status === 6)
                widget.clearProgress()
        }
    }

    Connections {
        target: widget.mDownloadManager
        function onPercentSign(tskId, resId, percent, speed) {
            progressText.color = "#FFFFFF"
            progressText.font.pixelSize = 16
            widget.showProgress(percent)
        }
        function onStatusChanged(tskId, status) {
            if (status === 3 || status === 5 || status === 6)
                widget.clearProgress()
        }
        function onStartDownDragResSign(resId, favId, resName, part) {
            if (!part)
                return
            widget.x = G.root.x + 60
            widget.y = G.root.y + G.root.height - 160
            progressText.color = "#333333"
            progressText.font.pixelSize = 13
            progressText.text = "转码中"
        }
    }

    Rectangle {
        id: content
        width: 50
        height: 50
        radius: 30
        color: "transparent"

        Item {
            id: face
            anchors.fill: parent
            layer.enabled: true
            layer.effect: OpacityMask {
                maskSource: Rectangle {
                    width: face.width
                    height: face.height
                    radius: content.radius
                }
            }

            Image {
                anchors.fill: parent
                fillMode: Image.PreserveAspectFit
                sourceSize: Qt.size(100, 100)
                source: {
                    var logo = widget.baseSlotsClass ? widget.baseSlotsClass.getWidgetLogoUrl() : ""
                    return logo !== "" ? logo : "../assets/images/widget_bc.svg"
                }
            }

            ProgressBarPlus {
                id: progress
                anchors.fill: parent
                backColorMap: ({ 0: "transparent", 1: "transparent" })
                progressColor: "#80000000"
                radius: 0
                value: 0
            }
        }

        Text {
            id: progressText
            anchors.centerIn: parent
            font.bold: true
            font.family: "黑体"
            font.pixelSize: 16
            color: "#FFFFFF"
            text: ""
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onPressed: {
                widget.requestActivate()
                widget.pressPoint = Qt.point(mouse.x, mouse.y)
                G.root.desktopWidgetClicked()
            }
            onPositionChanged: {
                if (pressedButtons === Qt.NoButton)
                    return
                widget.x += mouse.x - widget.pressPoint.x
                widget.y += mouse.y - widget.pressPoint.y
            }
            onClicked: {
                if (mouse.button === Qt.RightButton)
                    contextMenu.popup()
            }
            onDoubleClicked: widget.showMainWindow()
        }
    }

    C1.Menu {
        id: contextMenu

        C1.MenuItem {
            text: "隐藏悬浮窗"
            onTriggered: Util.hideDesktopWidget()
        }
        C1.MenuItem {
            text: "显示主界面"
            onTriggered: widget.showMainWindow()
        }
        C1.MenuItem {
            text: "设置"
            onTriggered: {
                widget.showMainWindow()
                G.headerId.openSettingLayout()
            }
        }
        C1.MenuItem {
            text: "退出程序"
            onTriggered: {
                widget.showMainWindow()
                G.root.exit()
            }
        }
    }
}

import QtQuick
import "../VideoButton"

// The strip at the top of the frameless window: a close button and a move button. After the
// move button was clicked the window can be dragged by the strip. While the window stands
// where it started beside Launcher, closing and unlocking tell Launcher so over UDP, and a
// drag that leaves that place tells it "moved".
Rectangle {
    id: titleBar

    property var windowId
    property int initPositionX: resModel ? resModel.getInitPositionX() : 0
    property int initPositionY: resModel ? resModel.getInitPositionY() : 0

    color: windowId ? windowId.config.dialogTitleBackColor : "transparent"

    Rectangle {
        anchors.top: parent.top
        width: parent.width
        height: 0.6
        color: titleBar.windowId ? titleBar.windowId.config.themeBorderColor : "transparent"
    }
    Rectangle {
        anchors.left: parent.left
        width: 0.6
        height: parent.height
        color: titleBar.windowId ? titleBar.windowId.config.themeBorderColor : "transparent"
    }
    Rectangle {
        anchors.right: parent.right
        width: 0.6
        height: parent.height
        color: titleBar.windowId ? titleBar.windowId.config.themeBorderColor : "transparent"
    }

    MouseArea {
        id: mouseAreaId

        property point clickPos: Qt.point(0, 0)

        anchors.fill: parent
        enabled: false
        onPressed: function(mouse) {
            appWindow.requestActivate()
            clickPos = Qt.point(mouse.x, mouse.y)
        }
        onPositionChanged: function(mouse) {
            if (!pressed)
                return
            appWindow.x += mouse.x - clickPos.x
            appWindow.y += mouse.y - clickPos.y
            if (Math.abs(appWindow.x - titleBar.initPositionX) > appWindow.width
                    || Math.abs(appWindow.y - titleBar.initPositionY) > appWindow.height)
                resModel.sendBroadcast("moved")
        }
    }

    IconButton {
        id: closeBtnId
        objectName: "closeBtnObjName"
        iconType: "close"
        width: 10
        height: 10
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        onClicked: {
            appWindow.close()
            if (resModel.inInitPosition())
                resModel.sendBroadcast("close")
        }
    }

    IconButton {
        id: canMoveBtnId
        objectName: "canMoveBtnObjName"
        iconType: "movable"
        enableHover: true
        width: 13
        height: 12.97
        anchors.right: closeBtnId.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        onClicked: {
            mouseAreaId.enabled = true
            if (resModel.inInitPosition())
                resModel.sendBroadcast("movable")
        }
    }
}

import QtQuick 2.15

// Title strip of the dialogs.
Rectangle {
    id: dialogTitle

    property string title: ""
    property bool showClose: false
    property color lableColor: "#636363"
    property int lablePixelSize: 14
    property var mainWindowId: null

    signal close()

    height: 36
    color: "#D0CFCF"

    Text {
        anchors.centerIn: parent
        height: 30
        verticalAlignment: Text.AlignVCenter
        text: dialogTitle.title
        color: dialogTitle.lableColor
        font.family: "微软雅黑"
        font.pixelSize: dialogTitle.lablePixelSize
    }

    IconButton {
        objectName: "dialogCloseButton"
        visible: dialogTitle.showClose
        iconType: "close"
        width: 10
        // By id: while the window is torn down the parent is already gone.
        anchors.right: dialogTitle.right
        anchors.rightMargin: 10
        anchors.verticalCenter: dialogTitle.verticalCenter
        onClicked: dialogTitle.close()
    }
}

import QtQuick
import "../VideoButton"

// The title strip of the confirm dialog: a centred title and, when asked for, a close button.
Rectangle {
    id: strip

    property color lableColor: "#636363"
    property int lablePixelSize: 14
    property var title
    property bool showClose: false

    signal close()

    color: "#D0CFCF"

    Text {
        objectName: "dialogTitleTextObjName"
        width: 60
        height: 30
        anchors.centerIn: parent
        text: strip.title === undefined || strip.title === null ? "" : strip.title
        textFormat: Text.PlainText
        color: strip.lableColor
        font.family: "微软雅黑"
        font.pixelSize: strip.lablePixelSize
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
    }

    IconButton {
        objectName: "dialogCloseBtnObjName"
        iconType: "close"
        width: 10
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        visible: strip.showClose
        onClicked: strip.close()
    }
}

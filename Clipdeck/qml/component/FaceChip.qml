import QtQuick

// A filter chip of the faces tab. Reports left clicks with the pointer position in the chip.
Rectangle {
    id: chip

    property string text
    property bool active: false
    property bool withArrow: false
    // Set once the pointer has left the chip: the label keeps the grey from then on.
    property bool leftOnce: false

    signal chipClicked(real x, real y)

    width: 125
    height: 26
    radius: 4
    anchors.verticalCenter: parent.verticalCenter
    color: config.backgroundColor
    border.width: active ? 1 : 0
    border.color: active ? "#2D7FF0" : "transparent"

    Text {
        id: labelId
        anchors.centerIn: parent
        text: chip.text
        textFormat: Text.PlainText
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: mouseId.containsMouse ? "#5598F3" : chip.leftOnce ? "#68718C" : config.itemLabelTitleColor
    }

    Image {
        visible: chip.withArrow
        anchors.left: labelId.right
        anchors.leftMargin: 6
        y: 11
        width: 10
        height: 6
        source: chip.withArrow ? "qrc:/images/btn/more-down.png" : ""
    }

    MouseArea {
        id: mouseId
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        cursorShape: containsMouse ? Qt.PointingHandCursor : Qt.ArrowCursor
        onExited: chip.leftOnce = true
        onClicked: function(mouse) { chip.chipClicked(mouse.x, mouse.y) }
    }
}

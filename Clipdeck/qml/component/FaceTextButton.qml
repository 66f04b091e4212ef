import QtQuick

// A text button of the face rows: the label in the accent colour on no background.
Item {
    id: button

    property string text
    signal clicked()

    implicitWidth: labelId.implicitWidth + 12
    implicitHeight: 24

    Text {
        id: labelId
        anchors.centerIn: parent
        text: button.text
        textFormat: Text.PlainText
        font.family: "微软雅黑"
        font.pixelSize: 12
        color: "#2D7FF0"
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}

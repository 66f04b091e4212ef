import QtQuick

// A text button of the face rows: the label in the accent colour on no background.
Item {
    id: button

    property string text
    // The label the button is sized for, with its padding: a longer label takes the padding
    // instead of widening the button, so that nothing beside it moves.
    property string sizeText: ""
    signal clicked()

    implicitWidth: sizeText === "" ? labelId.implicitWidth + 12
                                   : Math.max(labelId.implicitWidth, sizeMetricsId.advanceWidth + 12)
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

    TextMetrics {
        id: sizeMetricsId
        font: labelId.font
        text: button.sizeText
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}

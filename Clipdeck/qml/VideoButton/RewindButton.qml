import QtQuick

// Back 5 seconds in the player bar.
Image {
    id: playButton

    signal clicked()

    source: "qrc:/images/btn/rewind_.png"

    MouseArea {
        id: mouse
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: playButton.source = "qrc:/images/btn/rewind.png"
        onReleased: playButton.source = "qrc:/images/btn/rewind_.png"
        onCanceled: playButton.source = "qrc:/images/btn/rewind_.png"
    }

    Component.onCompleted: mouse.clicked.connect(function() { playButton.clicked() })
}

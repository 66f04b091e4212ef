import QtQuick

// Forward 5 seconds in the player bar.
Image {
    id: playButton

    signal clicked()

    source: "qrc:/images/btn/speed_.png"

    MouseArea {
        id: mouse
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: playButton.source = "qrc:/images/btn/speed.png"
        onReleased: playButton.source = "qrc:/images/btn/speed_.png"
        onCanceled: playButton.source = "qrc:/images/btn/speed_.png"
    }

    Component.onCompleted: mouse.clicked.connect(function() { playButton.clicked() })
}

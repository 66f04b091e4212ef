import QtQuick

// A stop picture button; no view places it.
Image {
    id: playButton

    signal clicked()

    source: "qrc:/images/btn/stop_.png"

    MouseArea {
        id: mouse
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: playButton.source = "qrc:/images/btn/stop.png"
        onReleased: playButton.source = "qrc:/images/btn/stop_.png"
        onCanceled: playButton.source = "qrc:/images/btn/stop_.png"
    }

    Component.onCompleted: mouse.clicked.connect(function() { playButton.clicked() })
}

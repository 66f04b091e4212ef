import QtQuick

// Mute and unmute in the player bar; its user shows the picture that matches the volume.
Image {
    id: playButton

    signal clicked()

    // v true: sound on; false: muted.
    function volume(v) {
        source = v ? "qrc:/images/btn/sound_.png" : "qrc:/images/btn/sound.png"
    }

    source: "qrc:/images/btn/sound_.png"

    MouseArea {
        id: mouse
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: playButton.source = "qrc:/images/btn/sound.png"
        onReleased: playButton.source = "qrc:/images/btn/sound_.png"
        onCanceled: playButton.source = "qrc:/images/btn/sound_.png"
    }

    Component.onCompleted: mouse.clicked.connect(function() { playButton.clicked() })
}

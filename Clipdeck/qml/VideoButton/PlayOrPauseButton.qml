import QtQuick

// Play and pause in the player bar: the pause pictures while the player plays, the play
// pictures otherwise.
Image {
    id: playButton

    signal clicked()

    // The player plays; set by the player bar on every change of the playback state.
    property bool doItPlay: false
    property url __sourcePressed: doItPlay ? "qrc:/images/btn/pause.png" : "qrc:/images/btn/play.png"
    property url __sourceReleased: doItPlay ? "qrc:/images/btn/pause_.png" : "qrc:/images/btn/play_.png"

    source: "qrc:/images/btn/play_.png"
    // The handler may run before the bindings above follow the change.
    onDoItPlayChanged: source = doItPlay ? "qrc:/images/btn/pause_.png" : "qrc:/images/btn/play_.png"

    MouseArea {
        id: mouse
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        onPressed: playButton.source = playButton.__sourcePressed
        onReleased: playButton.source = playButton.__sourceReleased
        onCanceled: playButton.source = playButton.__sourceReleased
    }

    Component.onCompleted: mouse.clicked.connect(function() { playButton.clicked() })
}

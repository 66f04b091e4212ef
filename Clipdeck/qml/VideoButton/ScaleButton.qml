import QtQuick

// Full screen on and off in the player bar.
Image {
    id: playButton

    signal clicked()

    // The window is in full screen.
    property bool bigger: false

    source: bigger ? "qrc:/images/btn/smaller-normal.png" : "qrc:/images/btn/bigger-normal.png"

    MouseArea {
        id: mouse
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
    }

    Component.onCompleted: mouse.clicked.connect(function() { playButton.clicked() })
}

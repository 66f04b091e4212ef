import QtQuick

// A picture button named by an icon key: the picture "qrc:/images/btn/" + key, and with
// enableHover the key's "-hover" picture under the pointer and its "-click" picture after a
// click, until the pointer leaves.
Image {
    id: playButton

    signal clicked()

    property var iconType: ""
    property bool enableHover: false
    property string __state: ""

    source: iconType === "" || iconType === undefined || iconType === null
            ? "" : "qrc:/images/btn/" + iconType + (enableHover ? __state : "")

    MouseArea {
        id: mouse
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onEntered: playButton.__state = "-hover"
        onExited: playButton.__state = ""
        onClicked: playButton.__state = "-click"
    }

    Component.onCompleted: mouse.clicked.connect(function() { playButton.clicked() })
}

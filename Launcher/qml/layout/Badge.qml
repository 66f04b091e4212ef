import QtQuick 2.15

// Counter badge of the header's task tab.
Rectangle {
    property alias text: count.text

    width: 28
    height: 18
    radius: 8
    visible: false
    gradient: Gradient {
        GradientStop { position: 0; color: "#FF6B6B" }
        GradientStop { position: 1; color: "#FF4747" }
    }

    Text {
        id: count
        anchors.centerIn: parent
        color: "#FFFFFF"
        font.family: "微软雅黑"
        font.pixelSize: 8
    }
}

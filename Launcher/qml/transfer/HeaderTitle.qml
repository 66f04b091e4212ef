import QtQuick 2.15

// A column title of a list header.
Text {
    height: parent ? parent.height : 36
    verticalAlignment: Text.AlignVCenter
    font.family: "微软雅黑"
    font.pixelSize: 14
    color: "#777777"
}

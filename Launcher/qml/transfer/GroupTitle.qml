import QtQuick 2.15

// A grey group title of the tasks tab's left panel.
Text {
    x: 18
    height: 36
    verticalAlignment: Text.AlignVCenter
    font.family: "微软雅黑"
    font.pixelSize: 12
    color: "#8F9EB3"
}

import QtQuick 2.15
import QtQuick.Controls 2.15

// One page number of the page navigator.
Button {
    id: control

    property int pageNumber: -2
    property int pageCurrent: -3
    property color textColor: "#666666"
    property color highlightedColor: "#1989FA"

    text: String(pageNumber)
    width: 30
    height: 30
    padding: 0
    opacity: enabled ? 1 : 0.3

    contentItem: Text {
        text: control.text
        font: control.font
        color: control.pageNumber === control.pageCurrent ? control.highlightedColor : control.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Item {}
}

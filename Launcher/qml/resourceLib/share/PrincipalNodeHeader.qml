import QtQuick 2.15
import "../../js/global.js" as G
import "../../comps"

// Header row of a principal tab: the box that ticks the page and the column titles
// ({title, width} with width a share of the row).
Rectangle {
    id: header

    property var columns: []
    property alias checked: box.checked
    readonly property var config: G.root ? G.root.config : null

    // Only the user's clicks; setting `checked` does not emit it.
    signal toggled()

    height: 30
    color: config ? config.listHeaderBarBackColor : "#F2F4F7"

    MyCheckBox {
        id: box
        objectName: "principalHeaderBox"
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        onToggled: header.toggled()
    }

    Row {
        x: 40
        width: parent.width - x
        height: parent.height
        Repeater {
            model: header.columns
            delegate: Text {
                width: modelData.width * parent.width
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: modelData.title
                font.family: "微软雅黑"
                font.pixelSize: 13
                font.bold: true
                color: header.config ? header.config.themeTextColor : "#333333"
            }
        }
    }
}

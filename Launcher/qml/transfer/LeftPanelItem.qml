import QtQuick 2.15
import QtGraphicalEffects 1.15
import "../js/global.js" as G

// An entry of the tasks tab's left panel: icon and label, with a count when there is one.
Rectangle {
    id: entry

    property string label: ""
    property int count: 0
    property bool selected: false
    property bool finishedIcon: false
    property real labelSpacing: 11
    // The right panel this entry shows.
    property var rightPanel: null
    readonly property var config: G.root.config
    readonly property string text: count > 0 ? label + "(" + count + ")" : label
    readonly property bool highlighted: selected || mouseArea.containsMouse

    signal clicked()

    height: 30
    color: selected ? config.treeItemCheckedBackColor : "transparent"

    Image {
        id: icon
        x: 26
        width: 15
        height: 14.3
        anchors.verticalCenter: parent.verticalCenter
        sourceSize: Qt.size(30, 29)
        source: entry.finishedIcon ? "../assets/images/icons/trans-left-panel-finished-nomal.png"
                                   : "../assets/images/icons/trans-left-panel-running-normal.png"
        visible: false
    }

    ColorOverlay {
        anchors.fill: icon
        source: icon
        color: entry.highlighted ? entry.config.treeItemHoverColor : "#8F9EB3"
    }

    Text {
        x: icon.x + icon.width + entry.labelSpacing
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        text: entry.text
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: entry.highlighted ? entry.config.treeItemHoverColor : entry.config.themeTextColor
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: entry.clicked()
    }
}

import QtQuick 2.15
import "../js/global.js" as G

// The frame of a task row: alternating background, the checked look, and the click that
// selects through the panel.
Rectangle {
    id: row

    property var panel: null
    // A row gone since the list was read has only its id until the list reads its rows again.
    property var item: null
    property int rowIndex: -1
    readonly property var config: G.root.config
    readonly property bool checked: panel && item ? (panel.checkedRevision, item.checked === true) : false
    readonly property var live: panel && item ? (panel.liveRevision, panel.liveOf(item[panel.idKey])) : undefined
    readonly property alias mouseArea: mouseArea

    width: panel ? panel.listView.width : 0
    height: 36
    color: checked ? config.itemCheckedColor : (rowIndex % 2 === 0 ? config.listItemBackColor0 : config.listItemBackColor1)
    border.width: checked ? 1 : 0
    border.color: config.itemCheckedBorderColor

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.panel.rowClicked(row.rowIndex, mouse.modifiers)
    }
}

import QtQuick
import QtQuick.Controls.Basic

// The drop-down menu: one entry per text of modelList. A choice marks the entry and, when the
// menu belongs to a drop-down box, makes it the box's current entry.
Menu {
    id: popMenu

    property var comboxBoxId
    property int currentSelectIndex
    property var modelList: []
    property var noteModelList: []
    readonly property string currrentModel: modelList && currentSelectIndex >= 0
                                            && currentSelectIndex < modelList.length
                                            ? modelList[currentSelectIndex] : ""
    property real menuDelegateHeight: 29

    background: MenuBg {}

    function openPopMenu(x, y) {
        popMenu.x = x
        popMenu.y = y
        popMenu.open()
    }

    // Entries are known by their text: the first entry of that text.
    function choose(text) {
        var index = modelList.indexOf(text)
        currentSelectIndex = index
        if (comboxBoxId && "dropDelegateHeight" in comboxBoxId)
            comboxBoxId.currentIndex = index
    }

    readonly property var noteTexts: noteModelList && modelList && noteModelList.length === modelList.length
                                     ? noteModelList : null

    // One entry per text, created again when the list is replaced.
    Instantiator {
        model: popMenu.modelList
        delegate: MenuDelegate {
            required property var modelData
            required property int index
            height: popMenu.menuDelegateHeight
            text: modelData
            noteText: popMenu.noteTexts && index < popMenu.noteTexts.length ? String(popMenu.noteTexts[index]) : ""
            textLeftMargin: 5
            enableBackHover: true
            enabled: text !== "未知"
            currentItemChecked: popMenu.modelList.indexOf(text) === popMenu.currentSelectIndex
            onTriggered: popMenu.choose(text)
        }
        onObjectAdded: function(index, object) { popMenu.insertItem(index, object) }
        onObjectRemoved: function(index, object) { popMenu.removeItem(object) }
    }
}

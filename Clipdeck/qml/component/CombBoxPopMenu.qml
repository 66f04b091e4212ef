import QtQuick
import QtQuick.Controls.Basic

// The drop-down menu: one entry per text of modelList. A choice marks the entry and, when the
// menu belongs to a drop-down box, makes it the box's current entry.
Menu {
    id: menu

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
        menu.x = x
        menu.y = y
        menu.open()
    }

    // Entries are known by their text: the first entry of that text.
    function choose(text) {
        var index = modelList.indexOf(text)
        currentSelectIndex = index
        if (comboxBoxId && "dropDelegateHeight" in comboxBoxId)
            comboxBoxId.currentIndex = index
    }

    function rebuild() {
        while (menu.count > 0)
            menu.takeItem(0).destroy()
        var list = modelList || []
        var notes = noteModelList && noteModelList.length === list.length ? noteModelList : null
        for (var i = 0; i < list.length; ++i) {
            var entry = entryComponent.createObject(null, {
                "ownerMenu": menu,
                "text": list[i],
                "noteText": notes ? notes[i] : "",
                "height": Qt.binding(function() { return menu.menuDelegateHeight })
            })
            menu.insertItem(i, entry)
        }
    }

    onModelListChanged: rebuild()
    onNoteModelListChanged: rebuild()
    Component.onCompleted: rebuild()

    property Component entryComponent: Component {
        MenuDelegate {
            property var ownerMenu
            textLeftMargin: 5
            enableBackHover: true
            enabled: text !== "未知"
            currentItemChecked: ownerMenu ? ownerMenu.modelList.indexOf(text) === ownerMenu.currentSelectIndex : false
            onTriggered: {
                if (ownerMenu)
                    ownerMenu.choose(text)
            }
        }
    }
}

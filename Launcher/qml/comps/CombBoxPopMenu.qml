import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// The list of a ComboBoxPlus.
Menu {
    id: menu

    property var comboxBoxId: null
    property int currentSelectIndex: 0
    property var modelList: []
    property var noteModelList: []
    property real menuDelegateHeight: 29
    // Notes are shown only when there is one per entry.
    readonly property bool withNotes: noteModelList && modelList && noteModelList.length === modelList.length

    function openPopMenu(x, y) {
        popup(x, y)
    }

    background: MenuBg {
        implicitWidth: menu.width
    }

    onOpened: if (G.root) G.root.movable = false
    onClosed: restoreMovable.restart()

    Timer {
        id: restoreMovable
        interval: 1900
        onTriggered: if (G.root) G.root.movable = true
    }

    Instantiator {
        model: menu.modelList
        // A replaced model removes the old entries; their bindings may still run once after the
        // context that names the menu is gone.
        delegate: MenuDelegate {
            width: menu ? menu.width : 0
            height: menu ? menu.menuDelegateHeight : 0
            text: modelData
            textLeftMargin: -4
            enableBackHover: true
            noteText: menu && menu.withNotes ? String(menu.noteModelList[index]) : ""
            currentItemChecked: menu ? index === menu.currentSelectIndex : false
            onTriggered: {
                menu.currentSelectIndex = index
                if (menu.comboxBoxId)
                    menu.comboxBoxId.currentIndex = index
            }
        }
        onObjectAdded: menu.insertItem(index, object)
        onObjectRemoved: menu.removeItem(object)
    }
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// The appearance sub-menu: light or dark.
Menu {
    id: menu

    // The pointer is on the menu: the popup item that holds the background and the entries
    // stays hovered while the pointer is anywhere on it, also over an entry.
    readonly property bool pointerInside: background && background.parent ? background.parent.hovered === true : false
    property var themeList: [{ "themeName": "浅色外观", "themeIndex": 0 }, { "themeName": "深色外观", "themeIndex": 1 }]

    title: "外观"
    width: 110

    background: MenuBg {
        implicitWidth: menu.width
    }

    Instantiator {
        model: menu.themeList
        delegate: MenuDelegate {
            text: modelData.themeName
            currentItemChecked: G.root.config.currentTheme === modelData.themeIndex
            onTriggered: G.root.config.changeTheme(modelData.themeIndex)
        }
        onObjectAdded: menu.insertItem(index, object)
        onObjectRemoved: menu.removeItem(object)
    }
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G
import "../js/util.js" as Util

// The user menu of the header.
Menu {
    id: menu

    property bool widgetVisible: false
    // Set when 设置 closed the menu: the settings dialog then governs movable.
    property bool closedForSettings: false
    readonly property alias themeMenu: themeMenu
    readonly property alias restoreMovableTimer: restoreMovable
    // The popup item that holds the background and the entries stays hovered while the
    // pointer is anywhere on the menu, also over an entry.
    readonly property bool popupHovered: background && background.parent ? background.parent.hovered === true : false
    // The pointer is on the menu or on its open sub-menu.
    readonly property bool pointerInside: popupHovered || (themeMenu.opened && themeMenu.pointerInside)

    signal openSetting()
    signal openVersion()

    width: 110
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape

    background: MenuBg {
        implicitWidth: menu.width
    }

    // The entry of the appearance sub-menu.
    delegate: MenuDelegate {}

    onAboutToShow: {
        closedForSettings = false
        restoreMovable.stop()
        if (G.root)
            G.root.movable = false
        widgetVisible = Util.desktopWidgetInVisible()
    }
    onClosed: {
        if (!closedForSettings)
            restoreMovable.restart()
    }

    Timer {
        id: restoreMovable
        interval: 1900
        onTriggered: if (G.root) G.root.movable = true
    }

    Connections {
        target: G.root
        function onDesktopWidgetClicked() { menu.close() }
    }

    MenuDelegate {
        text: "设置"
        onTriggered: {
            menu.closedForSettings = true
            menu.openSetting()
        }
    }
    ChangeThemeMenu {
        id: themeMenu
    }
    MenuDelegate {
        text: menu.widgetVisible ? "隐藏悬浮窗" : "显示悬浮窗"
        onTriggered: {
            if (menu.widgetVisible)
                Util.hideDesktopWidget()
            else
                Util.openDesktopWidget()
        }
    }
    MenuDelegate {
        text: "注销"
        onTriggered: G.root.toLogoutAndReboot()
    }
    MenuDelegate {
        text: "版本信息"
        onTriggered: menu.openVersion()
    }
    MenuDelegate {
        text: "退出"
        onTriggered: G.root.exit()
    }
}

import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/js/global.js" as G
import "qrc:/qml/js/util.js" as Util

// The header's user menu driven by the pointer: it opens over the user name, stays open while
// the pointer travels onto it and over its entries, and every entry works when clicked.
TestCase {
    id: testCase
    name: "UserMenu"
    when: windowShown

    property var window: null
    property var header: null
    property var menu: null
    property var calls: []
    // Last pointer position, in window coordinates.
    property point pointer: Qt.point(0, 0)

    Timer {
        id: afterRestore
        property bool fired: false
        onTriggered: fired = true
    }

    function recorder(name) {
        return {
            getRunningTaskCount: function () { return 0 },
            logout: function () { testCase.calls.push(name + ".logout") }
        }
    }

    function initTestCase() {
        var component = Qt.createComponent("qrc:/qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window)
        window.visible = true
        waitForRendering(window.contentItem)
        header = findChild(window.contentItem, "launcherHeaderObjName")
        verify(header)
        menu = header.settingPopMenu
        header.showUserName("u1", "张三")
    }

    function cleanupTestCase() {
        Util.hideDesktopWidget()
        window.destroy()
    }

    function init() {
        calls = []
        window.qresModel = recorder("qresModel")
        window.treeModel = recorder("treeModel")
        window.qUploadModel = recorder("upload")
        window.mDownloadManager = recorder("download")
        // Start well away from the user area.
        pointer = Qt.point(20, 200)
        mouseMove(window.contentItem, pointer.x, pointer.y)
        tryCompare(menu, "opened", false, comesWithin)
    }

    function cleanup() {
        if (menu.opened)
            menu.close()
        if (window.messageDialog.opened)
            window.messageDialog.close()
        if (header.settingLayout.opened)
            header.settingLayout.close()
        if (header.checkUpdateDialog.opened)
            header.checkUpdateDialog.close()
        window.config.changeTheme(0)
    }

    // Moves the pointer in small steps to a point of an item, as a hand would.
    function travelTo(item, x, y) {
        var target = item.mapToItem(window.contentItem, x === undefined ? item.width / 2 : x,
                                    y === undefined ? item.height / 2 : y)
        var steps = Math.max(1, Math.ceil(Math.max(Math.abs(target.x - pointer.x),
                                                   Math.abs(target.y - pointer.y)) / 3))
        for (var i = 1; i <= steps; ++i) {
            mouseMove(window.contentItem, pointer.x + (target.x - pointer.x) * i / steps,
                      pointer.y + (target.y - pointer.y) * i / steps)
        }
        pointer = Qt.point(target.x, target.y)
    }

    function openMenu() {
        travelTo(header.userNameText, 2, header.userNameText.height / 2)
        tryCompare(menu, "opened", true, comesWithin)
        compare(window.movable, false)
    }

    function entry(text) {
        for (var i = 0; i < menu.count; ++i) {
            if (menu.itemAt(i).text === text)
                return menu.itemAt(i)
        }
        return null
    }

    function test_staysOpenOverItsEntries() {
        compare(G.userId, "u1")
        compare(header.userNameText.text, "张三")
        openMenu()
        var texts = []
        for (var i = 0; i < menu.count; ++i)
            texts.push(menu.itemAt(i).text)
        compare(texts, ["设置", "外观", Util.desktopWidgetInVisible() ? "隐藏悬浮窗" : "显示悬浮窗", "注销", "版本信息", "退出"])
        // Down from the name onto the menu, over every entry and back up to the first.
        for (i = 0; i < menu.count; ++i) {
            travelTo(menu.itemAt(i))
            wait(0)
            verify(menu.opened, "closed over " + menu.itemAt(i).text)
        }
        travelTo(menu.itemAt(0), 10)
        // The grace before a close that leaving the name started has run out: the menu stayed.
        tryVerify(function() { return !header.menuCloseTimer.running }, comesWithin)
        verify(menu.opened)
        verify(menu.pointerInside)
    }

    function test_closesWhenThePointerLeaves() {
        openMenu()
        // Off the name to the left, still in the header.
        travelTo(header.userNameText, -30, header.userNameText.height / 2)
        tryCompare(menu, "opened", false, comesWithin)
        compare(window.movable, false)
        // A timer of the restore's interval started after the close fires after the restore would.
        afterRestore.interval = menu.restoreMovableTimer.interval
        afterRestore.fired = false
        afterRestore.restart()
        // Opened again at once: movable stays false while it is open.
        openMenu()
        tryVerify(function() { return afterRestore.fired }, afterRestore.interval + 10000)
        verify(menu.opened)
        compare(window.movable, false)
        travelTo(header.userNameText, -30, header.userNameText.height / 2)
        tryCompare(menu, "opened", false, comesWithin)
        tryCompare(window, "movable", true, comesWithin)

        // Onto the menu, then away over the header.
        openMenu()
        travelTo(menu.itemAt(2))
        travelTo(header, header.width / 2, header.height / 2)
        tryCompare(menu, "opened", false, comesWithin)

        // A press on the desktop widget closes it.
        openMenu()
        travelTo(menu.itemAt(1))
        window.desktopWidgetClicked()
        tryCompare(menu, "opened", false, comesWithin)
    }

    function test_entries_data() {
        return [
            { tag: "设置", text: "设置" },
            { tag: "悬浮窗", text: "" },
            { tag: "注销", text: "注销" },
            { tag: "版本信息", text: "版本信息" },
            { tag: "退出", text: "退出" }
        ]
    }

    function test_entries(data) {
        openMenu()
        var widgetShown = Util.desktopWidgetInVisible()
        var item = entry(data.text !== "" ? data.text : (widgetShown ? "隐藏悬浮窗" : "显示悬浮窗"))
        verify(item)
        travelTo(item)
        verify(menu.opened)
        logoutSpy.clear()
        rebootSpy.clear()
        mouseClick(item)
        tryCompare(menu, "opened", false, comesWithin)

        switch (data.tag) {
        case "设置":
            tryCompare(header.settingLayout, "opened", true, comesWithin)
            compare(window.movable, false)
            break
        case "悬浮窗":
            compare(Util.desktopWidgetInVisible(), !widgetShown)
            // And back, through the menu again.
            openMenu()
            item = entry(widgetShown ? "显示悬浮窗" : "隐藏悬浮窗")
            verify(item)
            travelTo(item)
            mouseClick(item)
            tryCompare(menu, "opened", false, comesWithin)
            compare(Util.desktopWidgetInVisible(), widgetShown)
            break
        case "注销":
            compare(logoutSpy.count, 1)
            compare(rebootSpy.count, 1)
            compare(rebootSpy.signalArguments[0][0], false)
            compare(calls, ["qresModel.logout", "download.logout", "upload.logout", "treeModel.logout"])
            break
        case "版本信息":
            tryCompare(header.checkUpdateDialog, "opened", true, comesWithin)
            break
        case "退出":
            tryCompare(window.messageDialog, "opened", true, comesWithin)
            compare(window.messageDialog.dialogId, "toExitAndRecycleRes")
            break
        }
    }

    // 外观 opens its sub-menu under the pointer; a click there changes the theme.
    function test_appearance() {
        openMenu()
        var appearance = entry("外观")
        verify(appearance)
        travelTo(appearance)
        mouseClick(appearance)
        var themeMenu = menu.themeMenu
        tryCompare(themeMenu, "opened", true, comesWithin)
        verify(menu.opened)
        var dark = themeMenu.itemAt(1)
        compare(dark.text, "深色外观")
        // Sideways into the sub-menu along the entry, then down onto the item.
        travelTo(themeMenu.itemAt(0), 10)
        travelTo(dark, 10)
        verify(themeMenu.opened)
        verify(menu.opened)
        mouseClick(dark, 10, dark.height / 2)
        tryCompare(window.config, "currentTheme", 1, comesWithin)
        compare(BaseSlotsClass.getTheme(), 1)
        tryCompare(menu, "opened", false, comesWithin)
    }

    SignalSpy { id: logoutSpy; target: testCase.window; signalName: "logout" }
    SignalSpy { id: rebootSpy; target: testCase.window; signalName: "rebootApp" }
}

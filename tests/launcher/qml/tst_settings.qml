import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/js/global.js" as G
import "qrc:/qml/js/util.js" as Util

// The settings dialog over the shell's real settings rows.
TestCase {
    id: testCase
    name: "Settings"
    when: windowShown

    property var window: null
    property var dialog: null
    property var defaults: null

    function initTestCase() {
        var component = Qt.createComponent("qrc:/qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window)
        window.visible = true
        Util.hideDesktopWidget()
        dialog = findChild(window.contentItem, "launcherHeaderObjName").settingLayout
        verify(dialog)
    }

    function cleanupTestCase() {
        window.destroy()
    }

    function init() {
        TestShell.setLoginUser("T1", "U" + Math.floor(Math.random() * 1e9))
        TestShell.setMountAvailable(false)
        dialog.baseSlotsClass = BaseSlotsClass
        if (!defaults)
            defaults = JSON.parse(BaseSlotsClass.getMySetting())
    }

    function cleanup() {
        if (dialog.opened)
            dialog.close()
    }

    function lastToastText() {
        var toasts = window.toastManager.toastArray
        return toasts.length > 0 ? toasts[toasts.length - 1].text : ""
    }

    function stored() {
        return JSON.parse(BaseSlotsClass.getMySetting())
    }

    // Opens the dialog unless it is open, then chooses the page.
    function openPage(index) {
        if (!dialog.opened)
            dialog.openDialog()
        if (index !== dialog.activeIndex)
            mouseClick(findChild(dialog.contentItem, "settingPage" + index))
        compare(dialog.activeIndex, index)
        return dialog.page.item
    }

    function test_opening() {
        dialog.openDialog()
        verify(dialog.opened)
        compare([dialog.width, dialog.height], [540, 386])
        compare(dialog.x, (window.width - dialog.width) / 2 + 20)
        compare(dialog.y, (window.height - dialog.height) / 2)
        compare(dialog.activeIndex, 0)
        compare(String(dialog.page.source), "qrc:/qml/layout/SettingFragment1.qml")
        compare(dialog.page.item.settingDialogId, dialog)
        compare(window.movable, false)
        compare(dialog.contentJson, stored())
        mouseClick(findChild(dialog.contentItem, "settingCancel"))
        verify(!dialog.opened)
        compare(window.movable, true)
    }

    function test_confirmWritesTheSettings() {
        BaseSlotsClass.enableStartOnPower(false)
        var page = openPage(0)
        var top = findChild(page, "topMainWindowBox")
        var power = findChild(page, "startOnPowerBox")
        compare(top.checked, false)
        compare(power.checked, false)
        mouseClick(top)
        mouseClick(power)
        mouseClick(findChild(page, "workModeShare"))
        page = openPage(1)
        mouseClick(findChild(page, "dragLowCode"))
        mouseClick(findChild(dialog.contentItem, "settingConfirm"))
        verify(!dialog.opened)

        var settings = stored()
        compare(settings.isTopMainWindow, true)
        compare(settings.workMode, 0)
        compare(settings.dragUseHightCodeFile, false)
        // Keys the dialog does not edit come back unchanged.
        compare(settings.lastFolderId, defaults.lastFolderId)
        compare(settings.lastFolderName, defaults.lastFolderName)
        compare(BaseSlotsClass.isStartOnPower(), true)
    }

    function test_confirmWritesStartOnPowerUntouched() {
        BaseSlotsClass.enableStartOnPower(true)
        openPage(0)
        BaseSlotsClass.enableStartOnPower(false) // changed behind the dialog's back
        dialog.confirm()
        compare(BaseSlotsClass.isStartOnPower(), true)
    }

    function test_cancelDropsTheEdits() {
        var page = openPage(0)
        mouseClick(findChild(page, "topMainWindowBox"))
        page = openPage(2)
        mouseClick(findChild(dialog.contentItem, "settingCancel"))
        page = openPage(0)
        compare(dialog.activeIndex, 0)
        compare(findChild(page, "topMainWindowBox").checked, false)
        compare(dialog.contentJson.isTopMainWindow, false)
        compare(stored().isTopMainWindow, false)
    }

    function test_countFields() {
        var settings = stored()
        settings.maxUploadTaskCount = 20
        verify(BaseSlotsClass.saveOrUpdateMySetting(JSON.stringify(settings)))
        var page = openPage(2)
        compare(page.field.text, "12")
        dialog.confirm()
        compare(stored().maxUploadTaskCount, 20) // the field writes only when edited

        page = openPage(3)
        page.field.forceActiveFocus()
        page.field.selectAll()
        keyClick(Qt.Key_Backspace)
        compare(page.field.text, "")
        // 0 and 13 cannot be typed; 05 comes out as 5.
        keyClick(Qt.Key_0)
        compare(page.field.text, "")
        keyClick(Qt.Key_1)
        keyClick(Qt.Key_3)
        compare(page.field.text, "1")
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_0)
        keyClick(Qt.Key_5)
        compare(page.field.text, "5")
        keyClick(Qt.Key_Backspace)
        dialog.confirm()
        // The empty field has no number: null is stored.
        var text = BaseSlotsClass.getMySetting()
        verify(text.indexOf("\"maxDownloadTaskCount\":null") >= 0, text)

        page = openPage(3)
        page.field.forceActiveFocus()
        page.field.selectAll()
        keyClick(Qt.Key_1)
        keyClick(Qt.Key_1)
        dialog.confirm()
        compare(stored().maxDownloadTaskCount, 11)
    }

    function test_downloadFolder_data() {
        var root = TestShell.installRoot()
        return [
            { tag: "system folder", url: "file:///usr/share", toast: "不允许选择系统目录！", accepted: false },
            { tag: "root folder", url: "file:///", toast: "不允许选择系统目录！", accepted: false },
            { tag: "etc", url: "file:///etc", toast: "不允许选择系统目录！", accepted: false },
            { tag: "not writable", url: "file://" + root + "/no-such-folder", toast: "您没有权限在此目录写入！",
              accepted: false },
            { tag: "writable", url: "file://" + root + "/temp", toast: "", accepted: true, path: root + "/temp" },
            // A writable folder of the install tree named like a system one: only whole paths
            // from the root are system folders.
            { tag: "name like a system folder", url: "file://" + root + "/bin", toast: "", accepted: true,
              path: root + "/bin" },
        ]
    }

    function test_downloadFolder(data) {
        var page = openPage(3)
        var before = page.pathText.text
        compare(before, BaseSlotsClass.getDownloadPath())
        var toasts = window.toastManager.toastArray.length
        page.folderChosen(data.url)
        if (data.accepted) {
            compare(page.pathText.text, data.path)
            compare(dialog.contentJson.downloadPath, data.path)
        } else {
            compare(page.pathText.text, before)
            if (data.toast !== "")
                compare(lastToastText(), data.toast)
        }
        if (data.toast === "" && data.accepted)
            compare(window.toastManager.toastArray.length, toasts)
        // Closing resets the path to the stored one.
        dialog.close()
        compare(page.pathText.text, BaseSlotsClass.getDownloadPath())
    }

    function test_dragModeHiddenWithoutMountConfiguration() {
        var page = openPage(1)
        compare(dialog.canMountRclone, false)
        compare(page.dragModeBox.visible, false)
    }

    function test_dragModeAgainstTheMountControl() {
        TestShell.setMountAvailable(true)
        var page = openPage(1)
        compare(dialog.canMountRclone, true)
        verify(page.dragModeBox.visible)
        compare(page.failureNotice.visible, false)
        // What this system needs for a mount, not another system's software.
        compare(page.failureNotice.text, "请安装fuse3软件并确保当前用户可以使用/dev/fuse")
        // No mount program can be started from this install tree: the mount fails.
        mouseClick(page.dragModeBox)
        compare(lastToastText(), "开启拖拽模式失败")
        compare(page.dragModeBox.checked, false)
        compare(page.failureNotice.visible, true)
        compare(BaseSlotsClass.rcloneMounted(), false)
        // Reopening hides the notice again.
        dialog.close()
        page = openPage(1)
        compare(page.failureNotice.visible, false)
    }

    function test_dragModeToasts() {
        var mountCalls = []
        dialog.baseSlotsClass = {
            getMySetting: function () { return BaseSlotsClass.getMySetting() },
            isStartOnPower: function () { return false },
            canMountRclone: function () { return true },
            rcloneMounted: function () { return false },
            getDownloadPath: function () { return "/tmp" },
            getDragPath: function () { return "/tmp" },
            mountRclone: function () { mountCalls.push("mount"); return true },
            unMountRclone: function () { mountCalls.push("unmount"); return true },
        }
        var page = openPage(1)
        mouseClick(page.dragModeBox)
        compare(mountCalls, ["mount"])
        compare(page.dragModeBox.checked, true)
        compare(lastToastText(), "开启拖拽模式成功")
        compare(page.failureNotice.visible, false)
        mouseClick(page.dragModeBox)
        compare(mountCalls, ["mount", "unmount"])
        compare(lastToastText(), "关闭了拖拽模式")
        dialog.close()
        dialog.baseSlotsClass = BaseSlotsClass
    }

    function test_openedFromTheDesktopWidget() {
        findChild(window.contentItem, "launcherHeaderObjName").openSettingLayout()
        verify(dialog.opened)
        compare(dialog.activeIndex, 0)
    }
}

import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/comps"
import "qrc:/qml/js/global.js" as G
import "qrc:/qml/js/util.js" as Util

// The shared controls: their rules and their colours by theme.
TestCase {
    id: testCase
    name: "Controls"
    when: windowShown
    width: 400
    height: 300

    property var window: null
    property var host: null

    function initTestCase() {
        var component = Qt.createComponent("qrc:/qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window)
        // Controls are placed in the shown main window: the test case itself is never visible.
        window.visible = true
        Util.hideDesktopWidget()
        host = window.contentItem
    }

    function cleanupTestCase() {
        window.destroy()
    }

    function cleanup() {
        window.config.currentTheme = 0
    }

    Component { id: navComponent; QmlPageNavigation { width: 600 } }
    Component { id: comboComponent; ComboBoxPlus {} }
    Component { id: tagComponent; Tag {} }
    Component { id: buttonComponent; MyButton { width: 72; height: 30; text: "确定" } }
    Component { id: dialogComponent; MyMessageDialog {} }
    Component { id: loadingComponent; Loading {} }
    Component { id: menuItemComponent; MenuDelegate {} }
    Component { id: fileIconComponent; FileIcon { width: 121; height: 70 } }
    Component { id: circleComponent; CircleProgress {} }

    SignalSpy { id: pageSpy; signalName: "requestPage" }
    SignalSpy { id: tagAddedSpy; signalName: "tagAdded" }
    SignalSpy { id: tagDeledSpy; signalName: "tagDeled" }
    SignalSpy { id: confirmSpy; signalName: "confirm" }

    function visibleButtons(nav) {
        var texts = []
        var row = nav.buttonRow
        if (!row.visible)
            return texts
        for (var i = 0; i < row.children.length; ++i) {
            var child = row.children[i]
            if (child.visible && child.text !== undefined)
                texts.push(child.text)
        }
        return texts
    }

    function test_everyControlLoads_data() {
        var names = ["MyButton", "IconButton", "IconFont", "MyCheckBox", "MyRadioButton", "MyTabButton", "TabButtonPlus",
                     "MyImageButton", "ComboBoxPlus", "CombBoxPopMenu", "MyComboBox", "MenuDelegate", "MenuBg",
                     "MyMessageDialog", "DialogTitle", "Loading", "ProgressBarPlus", "CircleProgress", "MyToolTip",
                     "QmlPageNavigation", "PageButton", "Tag", "FileIcon", "DragFileNode", "DragThumbNode",
                     "SettingPopMenu", "ChangeThemeMenu", "CheckUpdateDialog"]
        return names.map(function (name) { return { tag: name, name: name } })
    }

    function test_everyControlLoads(data) {
        var component = Qt.createComponent("qrc:/qml/comps/" + data.name + ".qml")
        compare(component.status, Component.Ready, component.errorString())
        var control = createTemporaryObject(component, host)
        verify(control, data.name)
        window.config.currentTheme = 1
        window.config.currentTheme = 0
    }

    function test_pageNavigator_data() {
        return [
            { tag: "ten items", items: 10, page: 1, buttons: [] },
            { tag: "eleven items", items: 11, page: 1, buttons: ["<", "1", "2", ">"] },
            { tag: "five pages", items: 50, page: 4, buttons: ["<", "1", "2", "3", "4", "5", ">"] },
            { tag: "hundred items page 1", items: 100, page: 1, buttons: ["<", "1", "2", "3", "4", "...", "10", ">"] },
            { tag: "hundred items page 5", items: 100, page: 5,
              buttons: ["<", "1", "...", "4", "5", "6", "...", "10", ">"] },
            { tag: "hundred items page 9", items: 100, page: 9, buttons: ["<", "1", "...", "7", "8", "9", "10", ">"] },
        ]
    }

    function test_pageNavigator(data) {
        var nav = createTemporaryObject(navComponent, host, { itemCount: data.items, pageCurrent: data.page })
        compare(visibleButtons(nav), data.buttons)
    }

    function test_pageRequests() {
        var nav = createTemporaryObject(navComponent, host, { itemCount: 100, pageCurrent: 1 })
        pageSpy.target = nav
        pageSpy.clear()
        var rows = [undefined, 0, -1, 11, 1]
        for (var i = 0; i < rows.length; ++i)
            nav.goToPage(rows[i])
        compare(pageSpy.count, 0)
        nav.goToPage(3)
        compare(pageSpy.count, 1)
        compare([pageSpy.signalArguments[0][0], pageSpy.signalArguments[0][1]], [3, 10])
        compare(nav.pageCurrent, 3)
        // "<" is disabled on the first page, ">" on the last.
        nav.pageCurrent = 1
        compare(nav.buttonRow.children[0].enabled, false)
        nav.pageCurrent = 10
        compare(nav.buttonRow.children[nav.buttonRow.children.length - 1].enabled, false)
    }

    function test_comboBox() {
        var combo = createTemporaryObject(comboComponent, host, { model: ["视音频", "音频", "删除"],
                                                                       noteModel: ["n1", "n2", "删除"] })
        compare(combo.text, "视音频")
        compare(combo.currentText, "视音频")
        combo.currentIndex = -1
        compare(combo.text, "请选择")
        compare(combo.currentText, "")
        combo.currentIndex = 1
        compare(combo.currentText, "音频")

        var menu = combo.popMenu
        compare(menu.count, 3)
        compare(menu.itemAt(0).noteText, "n1")
        // The note "删除" is never shown; the item "删除" is always red.
        compare(menu.itemAt(2).showNote, false)
        compare(menu.itemAt(2).labelColor, "#ff0000")
        compare(menu.itemAt(1).currentItemChecked, true)
        menu.itemAt(0).triggered()
        compare(combo.currentIndex, 0)
        compare(combo.currentText, "视音频")

        // Notes only when there is one per entry.
        combo.noteModel = ["only one"]
        compare(menu.itemAt(0).noteText, "")
    }

    function test_comboBoxColours() {
        var combo = createTemporaryObject(comboComponent, host, { model: ["a"] })
        compare(combo.color, "#ffffff")
        combo.enabled = false
        compare(combo.color, "#f5f5f5")
        compare(combo.textColor, "#949494")
        window.config.currentTheme = 1
        compare(combo.color, "#22242a")
        combo.enabled = true
        compare(combo.color, "#1c1d1f")
    }

    function test_tagInput() {
        var tag = createTemporaryObject(tagComponent, host, { tagData: { name: "人物", tags: ["甲"] } })
        tagAddedSpy.target = tag
        tagDeledSpy.target = tag
        tagAddedSpy.clear()
        tagDeledSpy.clear()
        compare(tag.chips.count, 1)
        tag.input.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(tagAddedSpy.count, 0) // an empty input ignores Enter
        for (var i = 0; i < 16; ++i)
            keyClick(Qt.Key_A)
        compare(tag.input.text.length, 15)
        keyClick(Qt.Key_Return)
        compare(tagAddedSpy.count, 1)
        compare(tagAddedSpy.signalArguments[0][1], "aaaaaaaaaaaaaaa")
        compare(tag.chips.count, 2)
        compare(tag.input.text, "")
        keyClick(Qt.Key_Backspace)
        compare(tagDeledSpy.count, 1)
        compare(tagDeledSpy.signalArguments[0][1], 1)
        compare(tag.chips.count, 1)
        // Losing the focus with text keeps it as a tag.
        tag.input.forceActiveFocus()
        keyClick(Qt.Key_B)
        tag.input.focus = false
        compare(tagAddedSpy.count, 2)
        compare(tag.chips.count, 2)
    }

    function test_buttonColours() {
        var button = createTemporaryObject(buttonComponent, host)
        compare(button.textColor, "#333333")
        compare(button.backColor, "#f7f7f7")
        window.config.currentTheme = 1
        compare(button.textColor, "#e3e8ed")
        compare(button.backColor, "#393b40")
        button.enabled = false
        compare(button.btnState, 3)
        compare(button.textColor, "#5b6166")

        // A confirm button keeps the light colours in the dark theme.
        var confirm = createTemporaryObject(buttonComponent, host, { isComfirmBtn: true })
        compare(confirm.textColor, "#ffffff")
        compare(confirm.backColor, "#2d7ff0")
        compare(confirm.borderColor, "#2d7ff0")
        mouseMove(confirm)
        tryCompare(confirm, "btnState", 1, comesWithin)
        mousePress(confirm)
        compare(confirm.backColor, "#2d7ff0")
        compare(confirm.borderColor, "#0b61db")
        mouseRelease(confirm)
        compare(confirm.btnState, 0)
    }

    function test_messageDialogStaysOpen() {
        var dialog = createTemporaryObject(dialogComponent, window.contentItem)
        confirmSpy.target = dialog
        confirmSpy.clear()
        dialog.openDialog("someId", "确定要执行该操作吗?")
        verify(dialog.opened)
        compare(dialog.dialogId, "someId")
        compare(window.movable, false)
        compare(dialog.x, (window.width - dialog.width) / 2)
        mouseClick(findChild(dialog.contentItem, "messageDialogConfirm"))
        compare(confirmSpy.count, 1)
        verify(dialog.opened)
        compare(window.movable, true)
        dialog.close()
        dialog.openDialogWithData("other", { n: 1 }, "文本", 12, 34)
        compare([dialog.x, dialog.y], [12, 34])
        compare(dialog.dialogData, { n: 1 })
        dialog.close()
    }

    function test_loadingFlag() {
        var loading = createTemporaryObject(loadingComponent, window.contentItem, { attachWindowId: window })
        loading.showInMainWindow()
        verify(loading.opened)
        compare(window.inloading, true)
        loading.close()
        compare(window.inloading, true) // lingers after a close
        tryCompare(window, "inloading", false, comesWithin)
        loading.show()
        compare(window.inloading, true)
        loading.hide()
        compare(window.inloading, false) // hide() clears it at once
        verify(!loading.opened)
    }

    function test_menuDelegate() {
        var item = createTemporaryObject(menuItemComponent, host, { text: "设置" })
        compare(item.labelColor, "#333333")
        item.noteText = "说明"
        compare(item.showNote, true)
        item.currentItemChecked = true
        compare(item.showCheckMark, true)
        item.enableBackHover = true
        compare(item.showCheckMark, false)
        compare(item.labelColor, "#2d7ff0")
        item.enabled = false
        compare(item.opacity, 0.3)
    }

    function test_fileIcon() {
        var icon = createTemporaryObject(fileIconComponent, host, { type: 0 })
        verify(icon.shownSource.indexOf("icons/file/video-type.svg") > 0)
        window.config.currentTheme = 1
        verify(icon.shownSource.indexOf("icons/file/video-type-black.svg") > 0)
        icon.type = 4
        verify(icon.shownSource.indexOf("icons/file/other-type-black.svg") > 0)
        // A picture that fails to load falls back to the type icon.
        ignoreWarning(/Cannot open: qrc:\/missing.png/)
        ignoreWarning(/Cannot open: qrc:\/missing.png/)
        icon.source = "qrc:/missing.png"
        tryVerify(function () { return icon.shownSource.indexOf("icons/file/other-type-black.svg") > 0 }, comesWithin)
    }

    function test_circleProgress() {
        var ring = createTemporaryObject(circleComponent, host)
        tryCompare(ring, "value", 10, comesWithin)
        ring.visible = false
        compare(ring.counter, 0)
    }
}

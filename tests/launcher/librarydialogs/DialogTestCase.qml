import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/js/global.js" as G
import "qrc:/qml/js/util.js" as Util

// The real main window, which the shell adopts, and the dialog documents made in it; every
// case ends without a QML warning.
TestCase {
    id: testCase

    property var window: null
    readonly property var qresModel: QresModel.model()

    when: windowShown

    // Creates a document of the program's resources under the window.
    function make(document, properties) {
        var component = Qt.createComponent("qrc:/qml/" + document)
        compare(component.status, Component.Ready, component.errorString())
        var made = component.createObject(window.contentItem, properties || {})
        verify(made !== null)
        return made
    }

    function toasts() {
        var list = window.toastManager.toastArray
        var texts = []
        for (var i = 0; i < list.length; ++i)
            texts.push(list[i].text)
        return texts
    }

    function lastToast() {
        var texts = toasts()
        return texts.length > 0 ? texts[texts.length - 1] : ""
    }

    function bodies(path) {
        var list = FakePlatform.requests(path)
        var result = []
        for (var i = 0; i < list.length; ++i)
            result.push(list[i].body)
        return result
    }

    function named(root, name) {
        var found = findChild(root, name)
        verify(found, "no object named " + name)
        return found
    }

    // The dialog lies inside the window.
    function insideWindow(dialog) {
        return dialog.x >= 0 && dialog.y >= 0 && dialog.x + dialog.width <= window.width
                && dialog.y + dialog.height <= window.height
    }

    function initTestCase() {
        TestShell.clearQmlWarnings()
        window = Qt.createComponent("qrc:/qml/main.qml").createObject(null)
        verify(window)
        window.visible = true
        Util.hideDesktopWidget()
        TestShell.adoptMainWindow(window)
        BaseSlotsClass.updateCurrentTab(0)
        G.currentTab = 0
        window.loadOperationGroup([{ "id": "Editor", "name": "编辑", "operationNameList": "上传,下载" },
                                   { "id": "Viewer", "name": "查看", "operationNameList": "浏览" }])
        setUp()
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin, "a platform request outlived its case")
    }

    function setUp() {}

    // Stands in for a library page's tool bar and records what the dialogs call on it.
    property QtObject toolsBar: QtObject {
        property var calls: []
        function refresh() { calls = calls.concat(["refresh"]) }
        function refreshPubRootOrGroup(domainType, domainId) {
            calls = calls.concat(["refreshPubRootOrGroup " + domainType + " " + domainId])
        }
    }

    // The dialog is open and laid out, so that the pointer finds its controls.
    function shown(dialog) {
        verify(dialog.opened)
        waitForRendering(dialog.contentItem)
    }

    // The row of a TreeWidget for the item at path (ids from the top down, "/"-joined), once
    // the tree shows it and has laid it out.
    function treeRow(tree, path) {
        var name = "treeWidgetRow_/" + path
        tryVerify(function () {
            var ids = path.split("/")
            var items = tree.rowItems
            for (var i = 0; i < items.length; ++i) {
                if (String(items[i].itemID) === ids[ids.length - 1])
                    return true
            }
            return false
        }, comesWithin, "no row " + path)
        named(tree, "treeWidgetList").forceLayout()
        return named(tree, name)
    }

    // ---- readability: text 4.5:1, icons 3:1 against what they are seen on

    function luminance(c) {
        function channel(v) { return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4) }
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
    }

    function contrast(a, b) {
        var la = luminance(a)
        var lb = luminance(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }

    function readable(what, front, back, least) {
        var ratio = contrast(front, back)
        verify(ratio >= (least || 4.5), what + ": " + front + " on " + back + " is " + ratio.toFixed(2) + ":1")
    }

    // The colour an item is seen on: its own, or the first opaque one below it, a popup's
    // background included.
    function backOf(item) {
        for (var i = item; i; i = i.parent) {
            if (i.color !== undefined && i.visible && i.color.a > 0)
                return i.color
            if (i.background && i.background.visible && i.background.color !== undefined
                    && i.background.color.a > 0)
                return i.background.color
        }
        return window.color
    }

    // The theme of the whole window, switched at once.
    function useTheme(theme) {
        window.config.animateChanges = false
        window.config.currentTheme = theme
    }

    // Every shown row of a TreeWidget, the current one on its own background included, reads
    // well.
    function treeReadable(tree) {
        var list = named(tree, "treeWidgetList")
        list.forceLayout()
        waitForRendering(tree)
        var rows = 0
        var current = 0
        for (var i = 0; i < list.contentItem.children.length; ++i) {
            var row = list.contentItem.children[i]
            if (String(row.objectName).indexOf("treeWidgetRow_") !== 0 || !row.visible)
                continue
            ++rows
            if (row.color.a > 0)
                ++current
            var label = named(row, "treeWidgetLabel")
            readable("row " + label.text, label.color, backOf(label.parent))
        }
        compare(rows, tree.rowCount)
        compare(current, 1)
    }

    // Text chosen by the keyboard reads well on the selection.
    function selectionReadable(field) {
        mouseClick(field)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        verify(field.selectedText !== "" && field.selectedText === field.text, field.selectedText)
        readable("selected text", field.selectedTextColor, field.selectionColor)
    }

    function typeText(text) {
        for (var i = 0; i < text.length; ++i)
            keyClick(text.charAt(i))
    }

    function cleanupTestCase() {
        FakePlatform.reset() // its handlers belong to this document's engine
        window.destroy()
    }

    function init() {
        FakePlatform.reset()
        toolsBar.calls = []
        var shown = window.toastManager.toastArray
        while (shown.length > 0)
            window.toastManager.release(shown[0])
        prepare()
    }

    // Per case, after the common preparation.
    function prepare() {}

    // Per case, before the warnings are checked.
    function tearDown() {}

    function cleanup() {
        tearDown()
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin, "a platform request outlived its case")
        if (window.config.currentTheme !== 0) {
            window.config.currentTheme = 0
            window.config.animateChanges = true
        }
        compare(TestShell.takeQmlWarnings(), [])
    }
}

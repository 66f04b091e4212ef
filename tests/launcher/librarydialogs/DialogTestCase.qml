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
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, 20000, "a platform request outlived its case")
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
        }, 5000, "no row " + path)
        named(tree, "treeWidgetList").forceLayout()
        return named(tree, name)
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
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, 20000, "a platform request outlived its case")
        compare(TestShell.takeQmlWarnings(), [])
    }
}

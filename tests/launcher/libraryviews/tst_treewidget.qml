import QtQuick 2.15
import QtTest 1.15

// The light tree of the pickers: rows, the current item, loading on demand and removal.
TestCase {
    id: testCase
    name: "TreeWidget"
    when: windowShown
    width: 400
    height: 400
    visible: true

    Component {
        id: treeComponent
        Loader {
            width: 300
            height: 300
            source: "qrc:/qml/treeView/TreeWidget.qml"
        }
    }

    SignalSpy { id: toExpand; signalName: "itemToExpand" }
    SignalSpy { id: itemClick; signalName: "itemClick" }

    function makeTree() {
        var loader = createTemporaryObject(treeComponent, testCase)
        tryCompare(loader, "status", Loader.Ready, comesWithin)
        toExpand.clear()
        itemClick.clear()
        toExpand.target = loader.item
        itemClick.target = loader.item
        return loader.item
    }

    // The shown row of an item.
    function rowItem(tree, item) {
        tryVerify(function () { return tree.rowItems.indexOf(item) >= 0 }, comesWithin, "item not shown")
        var list = findChild(tree, "treeWidgetList")
        tryVerify(function () { return list.itemAtIndex(tree.rowItems.indexOf(item)) !== null }, comesWithin)
        return list.itemAtIndex(tree.rowItems.indexOf(item))
    }

    function test_itemsAndRows() {
        var tree = makeTree()
        var a = tree.createItemWithId("a", "甲", null)
        tree.addTopLevelItem(a)
        var b = tree.createItemWithId("b", "乙", a)
        tree.createItemWithId("c", "丙", b)
        var anon = tree.createItem("无名", "", a)
        verify(anon.itemID >= 100)
        compare(tree.topLevelItem(0), a)
        compare(tree.indexOfTopLevelItem(a), 0)
        compare(a.childernCount(), 3)
        compare(b.level(), 2)
        compare(a.findChildItemById("c").text(), "丙")
        compare(a.indexOfChildItemById("b"), 0)
        // Only the top row is shown until it is expanded.
        tryCompare(tree, "rowCount", 1, comesWithin)
        mouseClick(findChild(rowItem(tree, a), "treeWidgetIndicator"))
        tryCompare(tree, "rowCount", 3, comesWithin)
        verify(rowItem(tree, b))
        compare(toExpand.count, 0)
    }

    function test_indicatorOfUnloadedItemAsksOncePerClick() {
        var tree = makeTree()
        var item = tree.createItemWithIdAndHasChild("f1", 0, "文件夹", true, tree.rootItem)
        tryCompare(tree, "rowCount", 1, comesWithin)
        var indicator = findChild(rowItem(tree, item), "treeWidgetIndicator")
        verify(indicator.visible)
        mouseClick(indicator)
        compare(toExpand.count, 1)
        compare(toExpand.signalArguments[0][0], item)
        verify(!item.expanded)
        mouseClick(indicator)
        compare(toExpand.count, 2)
        compare(itemClick.count, 0)
        // The dialog appends the loaded children; the next click opens them.
        tree.createItemWithId("f2", "子", item)
        mouseClick(indicator)
        compare(toExpand.count, 2)
        tryCompare(tree, "rowCount", 2, comesWithin)
    }

    function test_clickMakesCurrentAndRemovalMovesIt() {
        var tree = makeTree()
        var one = tree.createItemWithId("1", "一", tree.rootItem)
        var two = tree.createItemWithId("2", "二", tree.rootItem)
        var three = tree.createItemWithId("3", "三", tree.rootItem)
        tryCompare(tree, "rowCount", 3, comesWithin)
        mouseClick(rowItem(tree, two))
        compare(itemClick.count, 1)
        compare(tree.getCurrentItem(), two)
        compare(two.getSelectionFlag(), tree.selectionCurrent)
        mouseClick(rowItem(tree, one))
        compare(two.getSelectionFlag(), tree.selectionNone)
        compare(tree.currentItem, one)
        tree.rootItem.removeChild(one)
        // The sibling now at its place becomes current.
        compare(tree.currentItem, two)
        tree.rootItem.removeChild(two)
        compare(tree.currentItem, three)
        tree.rootItem.removeChild(three)
        compare(tree.currentItem, null)
        tryCompare(tree, "rowCount", 0, comesWithin)
    }

    function test_checkBoxReportsItem() {
        var tree = makeTree()
        tree.showCheckBox = true
        var spy = createTemporaryObject(spyComponent, testCase, { target: tree, signalName: "itemChecked" })
        var item = tree.createItemWithIdAndChecked("k", false, "勾", tree.rootItem)
        tryCompare(tree, "rowCount", 1, comesWithin)
        var row = rowItem(tree, item)
        mouseClick(row, 10 + 14 + 4 + 6, row.height / 2)
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], true)
        compare(spy.signalArguments[0][1], item)
        verify(item.orgChecked())
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}

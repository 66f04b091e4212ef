import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/js/global.js" as G
import "qrc:/qml/js/util.js" as Util

// The folder tree views over the real tree models, fed by the fake platform, driven by the
// pointer.
TestCase {
    id: testCase
    name: "FolderTreeViews"
    when: windowShown

    property var window: null
    property var view: null
    property var assetView: null

    readonly property string spacePath: "/storagemanagerservice/api/storage/space/*"
    readonly property string containerPath: "/resourcemanagerservice/api/resource/container/get"

    SignalSpy { id: clickedSpy; signalName: "clicked" }
    SignalSpy { id: itemClickSpy; signalName: "itemClick" }

    function initTestCase() {
        FakePlatform.reset()
        FakePlatform.setFolders({
            "_PUBLIC_DOMAIN_": [{ "id": "pub1", "name": "公共一", "hasChildren": true }],
            "_GROUP_DOMAIN_": [{ "id": "P1", "name": "项目一", "hasChildren": false }],
            "pub1": [{ "id": "pub2", "name": "公共二", "hasChildren": false }],
            "LIBRARY_PUBLIC_DOMAIN_": [{ "id": "as1", "name": "资产一", "hasChildren": false }]
        })
        FakePlatform.reply("GET", spacePath, '{"storageList":[{"usedSpace":2048,"totalSpace":4096}]}')
        FakePlatform.reply("POST", "/resourcemanagerservice/api/search", '{"totalCount":0,"itemList":[]}')
        var component = Qt.createComponent("qrc:/qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        TestShell.adoptMainWindow(window)
        window.show("init")
        G.userId = "u1"
        view = createView("qrc:/qml/treeView/MyTreeView.qml")
        assetView = createView("qrc:/qml/treeView/AssetTreeView.qml")
        assetView.x = 260
        TestShell.login()
        tryVerify(function () { return rowOf(view, "pub1") >= 0 && rowOf(view, "P1") >= 0 }, comesWithin)
        tryVerify(function () { return rowOf(assetView, "as1") >= 0 }, comesWithin)
        clickedSpy.target = view.treeView
        itemClickSpy.target = view
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin, "a platform request outlived its case")
    }

    function cleanupTestCase() {
        Util.hideDesktopWidget()
        view.destroy()
        assetView.destroy()
        wait(0)
        window.destroy()
        tryVerify(function () { return window === null }, comesWithin)
    }

    function init() {
        FakePlatform.clearRequests()
        clickedSpy.clear()
        itemClickSpy.clear()
        G.needResetToResLibHome = false
    }

    function cleanup() {
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin, "a platform request outlived its case")
    }

    function createView(url) {
        var component = Qt.createComponent(url)
        compare(component.status, Component.Ready, component.errorString())
        var created = component.createObject(window.contentItem, { width: 250, height: 600, z: 10 })
        verify(created)
        return created
    }

    function listOf(treeView) {
        return treeView.treeView.__listView
    }

    // The list of a tree with its rows placed as the model has them now: a list places the rows
    // that came or went when it next draws, and a pointer sent before that would meet the rows
    // where they were.
    function laidOutListOf(treeView) {
        var list = listOf(treeView)
        list.forceLayout()
        return list
    }

    // Row of a folder among the shown rows, -1 when not shown.
    function rowOf(treeView, folderId) {
        var list = listOf(treeView)
        for (var row = 0; row < list.count; ++row) {
            var index = treeView.treeView.__model.mapRowToModelIndex(row)
            if (Util.getTreeValueId(treeView.treeModelData.data(index, 257)) === folderId)
                return row
        }
        return -1
    }

    function indexOf(treeView, folderId) {
        return treeView.treeModelObject.folderIdToModelIndex(folderId)
    }

    // Centre of the row's name, or x in list coordinates.
    function clickRow(treeView, folderId, x, doubleClick) {
        var row = rowOf(treeView, folderId)
        verify(row >= 0, folderId + " not shown")
        var list = laidOutListOf(treeView)
        var y = row * 35 + 17 - list.contentY
        if (doubleClick)
            mouseDoubleClickSequence(list, x === undefined ? 120 : x, y)
        else
            mouseClick(list, x === undefined ? 120 : x, y)
    }

    function test_rootsAndIcons() {
        var list = listOf(view)
        compare(rowOf(view, "_GLOBAL_DOMAIN_"), 0)
        verify(rowOf(view, "_PERSON_DOMAIN_") > 0)
        verify(rowOf(view, "_PUBLIC_DOMAIN_") > 0)
        compare(view.iconOf("_GLOBAL_DOMAIN_", false), "tree_all.png")
        compare(view.iconOf("u1", false), "tree_userid.png")
        compare(view.iconOf("u1_MY_SHARE", false), "file/share_icon.png")
        compare(view.iconOf("u1_MY_FAVORITE", false), "tree_favorite.png")
        compare(view.iconOf("pub1", true), "file/folder-open.png")
        compare(assetView.iconOf("LIBRARY_PUBLIC_DOMAIN_", false), "tree_public.png")
    }

    // "个人空间" and "共享" only group folders: a click selects nothing; a double click still
    // opens and closes them.
    function test_groupingNodesAreNotSelectable() {
        var before = view.treeView.currentIndex
        clickRow(view, "_PERSON_DOMAIN_")
        compare(clickedSpy.count, 0)
        compare(itemClickSpy.count, 0)
        compare(view.treeView.currentIndex, before)
        var person = indexOf(view, "_PERSON_DOMAIN_")
        var wasOpen = view.treeView.isExpanded(person)
        clickRow(view, "_PERSON_DOMAIN_", 120, true)
        tryCompare(view.treeView, "__listView", listOf(view), comesWithin)
        tryVerify(function () { return view.treeView.isExpanded(person) !== wasOpen }, comesWithin)
        if (!view.treeView.isExpanded(person)) {
            clickRow(view, "_PERSON_DOMAIN_", 120, true)
            tryVerify(function () { return view.treeView.isExpanded(person) }, comesWithin)
        }
        clickRow(view, "u1_MY_SHARE")
        compare(clickedSpy.count, 0)
    }

    // The arrow of a closed folder asks the model; the row opens on its openFolder only, and
    // not at all when the folder turns out empty.
    function test_arrowLoadsBeforeOpening() {
        var pub1 = indexOf(view, "pub1")
        verify(!view.treeView.isExpanded(pub1))
        // pub1 is a child of a root: depth 1, its arrow zone is 15 < x < 45.
        clickRow(view, "pub1", 30)
        // A start-up listing may still come in beside it.
        tryVerify(function () {
            return FakePlatform.requests(containerPath).filter(function (request) {
                return request.body.parentId === "pub1"
            }).length === 1
        }, comesWithin)
        tryVerify(function () { return view.treeView.isExpanded(indexOf(view, "pub1")) }, comesWithin)
        compare(clickedSpy.count, 0)
        verify(rowOf(view, "pub2") > 0)
        // Open again: the arrow closes it without a request.
        FakePlatform.clearRequests()
        clickRow(view, "pub1", 30)
        tryVerify(function () { return !view.treeView.isExpanded(indexOf(view, "pub1")) }, comesWithin)
        compare(FakePlatform.requests(containerPath).length, 0)
        // The project P1 has no children: nothing opens.
        FakePlatform.clearRequests()
        view.toExpandTreeView(indexOf(view, "P1"))
        tryVerify(function () { return FakePlatform.requests(containerPath).length === 1 }, comesWithin)
        // pub1's arrow, asked after P1's answer went out, marks when that answer has been handled.
        clickRow(view, "pub1", 30)
        tryVerify(function () { return view.treeView.isExpanded(indexOf(view, "pub1")) }, comesWithin)
        verify(!view.treeView.isExpanded(indexOf(view, "P1")))
        clickRow(view, "pub1", 30)
        tryVerify(function () { return !view.treeView.isExpanded(indexOf(view, "pub1")) }, comesWithin)
    }

    // The arrow a user sees on a row, in the list's coordinates.
    function arrowRect(treeView, folderId) {
        var found = null
        function walk(item) {
            for (var i = 0; i < item.children.length && !found; ++i) {
                var child = item.children[i]
                if (child.objectName === "treeArrow" && child.visible && child.parent.folderId === folderId)
                    found = child
                else
                    walk(child)
            }
        }
        var list = laidOutListOf(treeView)
        walk(list.contentItem)
        verify(found, "no arrow on " + folderId)
        var at = found.mapToItem(list, 0, 0)
        return Qt.rect(at.x, at.y, found.width, found.height)
    }

    function test_rootArrowToggles_data() {
        return [
            { tag: "个人空间", asset: false, id: "_PERSON_DOMAIN_" },
            { tag: "公共空间", asset: false, id: "_PUBLIC_DOMAIN_" },
            { tag: "项目空间", asset: false, id: "_GROUP_DOMAIN_" },
            { tag: "asset root", asset: true, id: "LIBRARY_PUBLIC_DOMAIN_" },
        ]
    }

    // A click on any part of a space's arrow, its left edge too, closes and opens the space
    // and selects nothing.
    function test_rootArrowToggles(data) {
        var treeView = data.asset ? assetView : view
        clickedSpy.target = treeView.treeView
        var index = indexOf(treeView, data.id)
        var wasOpen = treeView.treeView.isExpanded(index)
        var sides = ["left", "right", "left", "right"]
        for (var i = 0; i < sides.length; ++i) {
            var rect = arrowRect(treeView, data.id)
            var x = sides[i] === "left" ? rect.x + 1 : rect.x + rect.width - 1
            var open = treeView.treeView.isExpanded(indexOf(treeView, data.id))
            mouseClick(listOf(treeView), x, rect.y + rect.height / 2)
            tryVerify(function () { return treeView.treeView.isExpanded(indexOf(treeView, data.id)) !== open }, comesWithin,
                      sides[i] + " edge at " + x + " of " + JSON.stringify(rect))
        }
        compare(treeView.treeView.isExpanded(indexOf(treeView, data.id)), wasOpen)
        compare(clickedSpy.count, 0)
        clickedSpy.target = view.treeView
    }

    function test_storageText_data() {
        return [
            { tag: "public root", id: "_PUBLIC_DOMAIN_", text: "空间使用占比2.00K/4.00K" },
            { tag: "public folder", id: "pub1", text: "目录已使用空间2.00K" },
            { tag: "all spaces", id: "_GLOBAL_DOMAIN_", text: "" },
        ]
    }

    function test_storageText(data) {
        clickRow(view, data.id, 120)
        compare(clickedSpy.count, 1)
        compare(itemClickSpy.count, 1)
        compare(view.currentIndexFolderId, data.id)
        tryCompare(view, "storageText", data.text, comesWithin)
    }

    // With the reset-to-home flag set every visit of the tab selects "全部空间" again.
    function test_resetToHomeOnTabVisit() {
        clickRow(view, "_PUBLIC_DOMAIN_")
        compare(view.currentIndexFolderId, "_PUBLIC_DOMAIN_")
        G.needResetToResLibHome = true
        clickedSpy.clear()
        window.tabToResLib()
        compare(clickedSpy.count, 1)
        compare(view.currentIndexFolderId, "_GLOBAL_DOMAIN_")
        compare(view.treeView.__listView.currentIndex, 0)
        window.tabToResLib()
        compare(clickedSpy.count, 2)
    }

    function test_assetClickAsksListing() {
        var spy = createTemporaryObject(signalSpy, testCase, { target: AssetTreeModel, signalName: "clickTreeDomainTypeSig" })
        clickRow(assetView, "as1", 120)
        tryCompare(spy, "count", 1, comesWithin)
        compare(spy.signalArguments[0][1], "as1")
        compare(assetView.currentIndexFolderId, "as1")
    }

    // The folder of the highlighted row.
    function highlightedFolder(treeView) {
        var index = treeView.treeView.__model.mapRowToModelIndex(listOf(treeView).currentIndex)
        return Util.getTreeValueId(treeView.treeModelData.data(index, 257))
    }

    // Whether a listing of the folder reached the platform since the requests were cleared.
    function listed(folderId) {
        return FakePlatform.requests("/resourcemanagerservice/api/search").some(function (request) {
            return (request.body.conditions || []).some(function (c) { return c.id === "FOLDERID" && c.value === folderId })
        })
    }

    // Up and down move the highlight to a folder that can be chosen and list that folder.
    function test_arrowKeysListHighlightedFolder() {
        clickRow(view, "_PUBLIC_DOMAIN_")
        compare(view.currentIndexFolderId, "_PUBLIC_DOMAIN_")
        tryVerify(function () { return listed("_PUBLIC_DOMAIN_") }, comesWithin)
        // Down to pub1, up to the public root, up past "个人空间", which cannot be chosen.
        var keys = [Qt.Key_Down, Qt.Key_Up, Qt.Key_Up]
        var expected = ["pub1", "_PUBLIC_DOMAIN_", ""]
        for (var i = 0; i < keys.length; ++i) {
            FakePlatform.clearRequests()
            keyClick(keys[i])
            var shown = highlightedFolder(view)
            verify(view.canSelect(view.treeView.currentIndex), shown + " cannot be chosen")
            compare(view.currentIndexFolderId, shown, "after key " + i)
            if (expected[i] === "")
                continue
            compare(shown, expected[i])
            tryVerify(function () { return listed(shown) }, comesWithin, "no listing of " + shown)
        }
    }

    // Closing a space above the chosen folder highlights no other folder in its place; opened
    // again, the chosen folder is highlighted again.
    function test_closingParentOfChosenFolder() {
        if (!view.treeView.isExpanded(indexOf(view, "pub1"))) {
            clickRow(view, "pub1", 30)
            tryVerify(function () { return view.treeView.isExpanded(indexOf(view, "pub1")) }, comesWithin)
        }
        clickRow(view, "pub2")
        compare(view.currentIndexFolderId, "pub2")
        compare(highlightedFolder(view), "pub2")
        var toggle = function () {
            var rect = arrowRect(view, "_PUBLIC_DOMAIN_")
            var open = view.treeView.isExpanded(indexOf(view, "_PUBLIC_DOMAIN_"))
            mouseClick(listOf(view), rect.x + rect.width / 2, rect.y + rect.height / 2)
            tryVerify(function () { return view.treeView.isExpanded(indexOf(view, "_PUBLIC_DOMAIN_")) !== open }, comesWithin)
        }
        toggle()
        tryCompare(listOf(view), "currentIndex", -1, comesWithin)
        compare(view.currentIndexFolderId, "pub2")
        toggle()
        tryVerify(function () { return highlightedFolder(view) === "pub2" }, comesWithin, highlightedFolder(view))
        // Opening and closing a folder above it keeps the highlight on it.
        clickRow(view, "_PERSON_DOMAIN_", 120, true)
        tryVerify(function () { return highlightedFolder(view) === "pub2" }, comesWithin, highlightedFolder(view))
        clickRow(view, "_PERSON_DOMAIN_", 120, true)
        tryVerify(function () { return highlightedFolder(view) === "pub2" }, comesWithin, highlightedFolder(view))
    }

    function test_themeBackground_data() {
        return [
            { tag: "white", theme: 0, color: "#f7f7f7" },
            { tag: "black", theme: 1, color: "#27292b" },
        ]
    }

    function test_themeBackground(data) {
        window.config.currentTheme = data.theme
        compare(String(view.color), data.color)
        compare(String(assetView.color), data.color)
        window.config.currentTheme = 0
    }

    Component {
        id: signalSpy
        SignalSpy {}
    }
}

import QtQuick 2.15
import QtTest 1.15

// The move and copy target dialogs over the fake platform: tabs, levels loaded on expansion,
// the name filter, and the requests sent.
DialogTestCase {
    id: testCase
    name: "MoveCopy"

    readonly property string childrenPath: "/resourcemanagerservice/api/resource/container/get"
    readonly property var items: [{ "id": "a", "name": "A", "type": 0 }, { "id": "b", "name": "B", "type": 3 }]
    property var dialog: null
    property var assetDialog: null

    function prepare() {
        dialog = make("resourceLib/MoveCopyToDialog.qml")
        assetDialog = make("resourceLib/AssertMoveDialog.qml")
    }

    function tearDown() {
        TestShell.capRequestTimeouts(0)
        window.hideLoading()
        dialog.close()
        assetDialog.close()
        dialog.destroy()
        assetDialog.destroy()
    }

    readonly property var folders: ({
        "_PERSON_DOMAIN_": [{ "id": "p1", "name": "素材", "hasChildren": true, "domainType": 2 }],
        "p1": [{ "id": "p2", "name": "interview clips", "hasChildren": false, "domainType": 2 }],
        "_GROUP_DOMAIN_": [{ "id": "g1", "name": "项目一", "hasChildren": false }],
        "_PUBLIC_DOMAIN_": [{ "id": "c1", "name": "公共素材", "hasChildren": false }],
        "LIBRARY_PUBLIC_DOMAIN_": [{ "id": "s1", "name": "asset shots", "hasChildren": true }]
    })

    // The tabs ask the platform for their folders.
    function openMoveCopy(assetLib, move) {
        FakePlatform.setFolders(folders)
        dialog.openDialog(assetLib, move, items)
        shown(dialog)
    }

    function parentsAsked() {
        return bodies(childrenPath).map(function (body) { return body.parentId })
    }

    function row(tab, path) {
        return treeRow(tab.tree, path)
    }

    function showTab(index) {
        mouseClick(named(dialog.contentItem, "moveCopyTab" + index))
        compare(dialog.tabBar.currentIndex, index)
        waitForRendering(dialog.contentItem)
    }

    function rowLabels(tab) {
        var labels = []
        for (var i = 0; i < tab.tree.rowItems.length; ++i)
            labels.push(tab.tree.rowItems[i].displayText)
        return labels
    }

    function confirm(target) {
        mouseClick(named(target.contentItem, target === dialog ? "moveCopyConfirm" : "assetMoveConfirm"))
    }

    function test_tabs_data() {
        return [
            { tag: "production move", assetLib: false, move: true, title: "移动到...", fourth: "" },
            { tag: "asset copy", assetLib: true, move: false, title: "复制到...", fourth: "资产" },
        ]
    }

    function test_tabs(data) {
        openMoveCopy(data.assetLib, data.move)
        compare(dialog.titleText, data.title)
        verify(insideWindow(dialog))
        compare(dialog.tabBar.currentIndex, 0)
        var fourth = named(dialog.contentItem, "moveCopyTab3")
        compare(fourth.text, data.fourth)
        compare(fourth.enabled, data.assetLib)
        var person = dialog.tabs[0]
        row(person, "_PERSON_DOMAIN_/p1")
        compare(rowLabels(person), ["个人根目录", "素材"])
        showTab(2)
        row(dialog.tabs[2], "_PUBLIC_DOMAIN_/c1")
        compare(rowLabels(dialog.tabs[2]), ["公共根目录", "公共素材"])
        if (data.assetLib) {
            showTab(3)
            row(dialog.tabs[3], "LIBRARY_PUBLIC_DOMAIN_/s1")
            compare(rowLabels(dialog.tabs[3])[0], "公共空间")
        }
    }

    function test_confirm_data() {
        return [
            { tag: "move to the personal root", move: true, tab: 0, path: "_PERSON_DOMAIN_", folder: "_PERSON_DOMAIN_" },
            { tag: "copy to a public folder", move: false, tab: 2, path: "_PUBLIC_DOMAIN_/c1", folder: "c1" },
        ]
    }

    function test_confirm(data) {
        FakePlatform.reply("POST", "/resourcemanagerservice/api/resource/copy", { "results": [{ "success": true }] })
        FakePlatform.reply("POST", "/resourcemanagerservice/api/resource/move", { "results": [{ "success": true }] })
        openMoveCopy(false, data.move)
        // Nothing chosen in a fresh tab, then the project root: the dialog stays.
        showTab(1)
        confirm(dialog)
        verify(dialog.opened)
        compare(lastToast(), data.move ? "请选择要移动到的目录" : "请选择要复制到的目录")
        mouseClick(row(dialog.tabs[1], "_GROUP_DOMAIN_"))
        confirm(dialog)
        verify(dialog.opened)
        compare(lastToast(), data.move ? "不能移动到项目根目录,请重新选择" : "不能复制到项目根目录,请重新选择")

        showTab(data.tab)
        mouseClick(row(dialog.tabs[data.tab], data.path))
        confirm(dialog)
        verify(!dialog.opened)
        var path = "/resourcemanagerservice/api/resource/" + (data.move ? "move" : "copy")
        tryVerify(function () { return FakePlatform.requests(path).length === 1 }, comesWithin)
        var body = bodies(path)[0]
        compare(body.folderId, data.folder)
        compare([body.tenantId, body.userId], ["T1", "U1"])
        if (data.move) {
            compare(body.resourceList, ["a", "b"])
            compare(body.resourceInfoList, items)
        } else {
            compare(body.saveStyle, 1)
            compare(body.resourceList, items)
            tryVerify(function () { return lastToast() === "复制资源成功" }, comesWithin)
        }
    }

    // Levels load on expansion; the filter searches the levels loaded, shows "暂无数据" when
    // nothing matches and the tree again when the text is cleared.
    // A move or copy shows that it waits once its dialog closed, and tells its outcome, what failed
    // and why included.
    function test_outcome_data() {
        var page = "<html><head><title>500 Internal Server Error</title></head><body>boom</body></html>"
        var rows = []
        var faults = [
            { name: "no answer", options: { stall: true }, reason: "平台无应答" },
            { name: "500 error page", options: { status: 500, body: page, contentType: "text/html" },
              reason: "平台处理请求时出错(HTTP 500)" },
            { name: "200 not JSON", options: { body: "<html>ok</html>", contentType: "text/html" },
              reason: "平台的应答无法识别(HTTP 200)" },
            { name: "done", options: { body: { "results": [{ "success": true }] } }, reason: "" },
        ]
        for (var m = 0; m < 2; ++m) {
            for (var f = 0; f < faults.length; ++f)
                rows.push({ tag: (m === 0 ? "move, " : "copy, ") + faults[f].name, move: m === 0, fault: faults[f] })
        }
        return rows
    }

    function test_outcome(data) {
        TestShell.capRequestTimeouts(data.fault.options.stall ? 400 : 0)
        var path = "/resourcemanagerservice/api/resource/" + (data.move ? "move" : "copy")
        FakePlatform.replyWith("POST", path, data.fault.options)
        openMoveCopy(false, data.move)
        mouseClick(row(dialog.tabs[0], "_PERSON_DOMAIN_"))
        confirm(dialog)
        verify(!dialog.opened)
        verify(window.loadingOverlay.opened)
        var what = data.move ? "移动资源" : "复制资源"
        var told = data.fault.reason === "" ? what + "成功" : what + "失败:" + data.fault.reason
        tryVerify(function () { return lastToast() === told }, comesWithin, JSON.stringify(toasts()))
        verify(!window.loadingOverlay.opened)
        compare(toasts(), [told])
    }

    function test_levelsAndFilter() {
        openMoveCopy(false, true)
        var person = dialog.tabs[0]
        mouseClick(findChild(row(person, "_PERSON_DOMAIN_/p1"), "treeWidgetIndicator"))
        row(person, "_PERSON_DOMAIN_/p1/p2")
        compare(rowLabels(person), ["个人根目录", "素材", "interview clips"])
        compare(parentsAsked(), ["_PERSON_DOMAIN_", "p1"])
        compare(person.tree.rowItems[2].type, 2)

        mouseClick(person.searchField)
        typeText("clips")
        row(person, "_PERSON_DOMAIN_/p1/p2")
        compare(rowLabels(person), ["个人根目录", "素材", "interview clips"])
        verify(person.tree.visible)
        typeText("X")
        verify(person.emptyNotice.visible)
        verify(!person.tree.visible)
        person.searchField.selectAll()
        keyClick(Qt.Key_Backspace)
        verify(person.tree.visible)
        verify(!person.emptyNotice.visible)
        row(person, "_PERSON_DOMAIN_/p1")
        compare(rowLabels(person), ["个人根目录", "素材"])
        // The level loaded before is searched, levels never expanded are not.
        mouseClick(person.searchField)
        typeText("view")
        row(person, "_PERSON_DOMAIN_/p1/p2")
        compare(rowLabels(person), ["个人根目录", "素材", "interview clips"])
        compare(parentsAsked(), ["_PERSON_DOMAIN_", "p1"])
    }

    function test_assetRootWhileSearching() {
        openMoveCopy(true, false)
        showTab(3)
        var asset = dialog.tabs[3]
        mouseClick(asset.searchField)
        typeText("shots")
        row(asset, "LIBRARY_PUBLIC_DOMAIN_/s1")
        compare(rowLabels(asset), ["资产根目录", "asset shots"])
    }

    function test_assetMove() {
        FakePlatform.reply("POST", "/resourcemanagerservice/api/resource/move",
                           { "results": [{ "success": false, "description": { "zh": "目标目录不存在" } }] })
        FakePlatform.setFolders({ "LIBRARY_PUBLIC_DOMAIN_": [{ "id": "s1", "name": "asset shots", "hasChildren": false }] })
        assetDialog.openDialog(items)
        shown(assetDialog)
        compare(assetDialog.titleText, "移动到...")
        var asset = assetDialog.assertTab
        row(asset, "LIBRARY_PUBLIC_DOMAIN_/s1")
        confirm(assetDialog)
        compare(lastToast(), "请选择要移动到的目录")
        mouseClick(row(asset, "LIBRARY_PUBLIC_DOMAIN_/s1"))
        confirm(assetDialog)
        verify(!assetDialog.opened)
        tryVerify(function () { return lastToast() === "目标目录不存在" }, comesWithin)
        var body = bodies("/resourcemanagerservice/api/resource/move")[0]
        compare([body.folderId, body.resourceList], ["s1", ["a", "b"]])
    }

    function test_readable_data() {
        return [{ tag: "light", theme: 0 }, { tag: "dark", theme: 1 }]
    }

    // The rows, the chosen one included, and text chosen in the search field read well.
    function test_readable(data) {
        useTheme(data.theme)
        openMoveCopy(false, true)
        var person = dialog.tabs[0]
        mouseClick(row(person, "_PERSON_DOMAIN_/p1"))
        compare(person.tree.getCurrentItem().itemID, "p1")
        treeReadable(person.tree)
        mouseClick(person.searchField)
        typeText("sc")
        selectionReadable(person.searchField)
    }

    function test_foldersFail_data() {
        var page = "<html><head><title>500 Internal Server Error</title></head><body>boom</body></html>"
        var faults = [
            { name: "no answer", options: { stall: true }, reason: "平台无应答" },
            { name: "500 error page", options: { status: 500, body: page, contentType: "text/html" },
              reason: "平台返回错误 500" },
            { name: "200 not JSON", options: { body: "<html>ok</html>", contentType: "text/html" },
              reason: "平台返回的内容无法识别" },
        ]
        var rows = []
        for (var f = 0; f < faults.length; ++f) {
            rows.push({ tag: "move/copy, " + faults[f].name, asset: false, fault: faults[f], theme: f % 2 })
            rows.push({ tag: "asset move, " + faults[f].name, asset: true, fault: faults[f], theme: (f + 1) % 2 })
        }
        return rows
    }

    // The dialogs open at once and show that their folders load; folders that do not come are
    // said with why, in words that read well, and come once the platform answers again: when a
    // tab is shown again, and on 刷新.
    function test_foldersFail(data) {
        useTheme(data.theme)
        TestShell.capRequestTimeouts(data.fault.options.stall ? 5000 : 0)
        FakePlatform.replyWith("POST", childrenPath, data.fault.options)
        var target = data.asset ? assetDialog : dialog
        if (data.asset)
            assetDialog.openDialog(items)
        else
            dialog.openDialog(false, true, items)
        shown(target)
        var tab = data.asset ? assetDialog.assertTab : dialog.tabs[0]
        var root = data.asset ? "LIBRARY_PUBLIC_DOMAIN_" : "_PERSON_DOMAIN_"
        var state = named(tab, "domainListingState")
        // An answer that comes at once may have come already.
        if (data.fault.options.stall) {
            compare(state.text, "正在加载文件夹…")
            verify(state.visible)
        }
        var failed = "文件夹加载失败：" + data.fault.reason + "。请点击“刷新”重试"
        tryCompare(state, "text", failed, comesWithin)
        verify(state.visible)
        compare(rowLabels(tab), [data.asset ? "公共空间" : "个人根目录"])
        readable("listing state", state.color, backOf(state.parent))
        if (!data.asset) {
            showTab(2)
            tryCompare(named(dialog.tabs[2], "domainListingState"), "text", failed, comesWithin)
        }

        TestShell.capRequestTimeouts(0)
        FakePlatform.setFolders(folders)
        if (data.asset) {
            mouseClick(named(assetDialog.contentItem, "assetMoveRefresh"))
            row(tab, root + "/s1")
        } else {
            showTab(0)
            row(tab, root + "/p1")
            compare(rowLabels(tab), ["个人根目录", "素材"])
            showTab(2)
            row(dialog.tabs[2], "_PUBLIC_DOMAIN_/c1")
            verify(!named(dialog.tabs[2], "domainListingState").visible)
            // 刷新 asks for the shown tab's folders again.
            FakePlatform.setFolders({ "_PUBLIC_DOMAIN_": [{ "id": "c2", "name": "新公共", "hasChildren": false }] })
            mouseClick(named(dialog.contentItem, "moveCopyRefresh"))
            row(dialog.tabs[2], "_PUBLIC_DOMAIN_/c2")
            compare(rowLabels(dialog.tabs[2]), ["公共根目录", "新公共"])
        }
        compare(state.text, "")
        verify(!state.visible)
    }

    function test_searchWhileFoldersLoad_data() {
        var failed = "文件夹加载失败：平台无应答。请点击“刷新”重试"
        return [
            { tag: "first level comes, nothing fits", expand: false, answer: "late", typed: "x", labels: [],
              state: "" },
            { tag: "first level comes, a folder fits", expand: false, answer: "late", typed: "st",
              labels: ["个人根目录", "stock"], state: "" },
            { tag: "first level never comes", expand: false, answer: "none", typed: "x", labels: [], state: failed },
            { tag: "expanded level comes, a folder in it fits", expand: true, answer: "late", typed: "clips",
              labels: ["个人根目录", "stock", "interview clips"], state: "" },
        ]
    }

    // Text typed in 搜索目录 while folders load finds nothing yet: the tree waits for them, with
    // no "暂无数据" until the load has ended, and then shows what fits of what came (none and
    // no "暂无数据" when the load failed).
    function test_searchWhileFoldersLoad(data) {
        var levels = {
            "_PERSON_DOMAIN_": [{ "id": "p1", "name": "stock", "hasChildren": true, "domainType": 2 }],
            "p1": [{ "id": "p2", "name": "interview clips", "hasChildren": false, "domainType": 2 }]
        }
        function answer(parent) { return { "containerList": [{ "children": levels[parent] }] } }
        var held = data.answer === "none" ? { stall: true } : { delay: 1500 }
        TestShell.capRequestTimeouts(data.answer === "none" ? 5000 : 0)
        var heldParent = data.expand ? "p1" : "_PERSON_DOMAIN_"
        held.body = answer(heldParent)
        held.when = "\"" + heldParent + "\""
        FakePlatform.replyWith("POST", childrenPath, held)
        if (data.expand)
            FakePlatform.reply("POST", childrenPath, answer("_PERSON_DOMAIN_"), "\"_PERSON_DOMAIN_\"")
        dialog.openDialog(false, true, items)
        shown(dialog)
        var person = dialog.tabs[0]
        var state = named(person, "domainListingState")
        if (data.expand)
            mouseClick(findChild(row(person, "_PERSON_DOMAIN_/p1"), "treeWidgetIndicator"))

        mouseClick(person.searchField)
        typeText(data.typed)
        compare(person.searchField.text, data.typed)
        compare(state.text, "正在加载文件夹…")
        verify(!person.emptyNotice.visible)
        verify(person.tree.visible)

        tryCompare(state, "text", data.state, comesWithin)
        // A first level that did not come is not known to be empty.
        var empty = data.labels.length === 0 && data.state === ""
        compare(person.emptyNotice.visible, empty)
        compare(person.tree.visible, !empty)
        if (data.labels.length > 0) {
            row(person, data.expand ? "_PERSON_DOMAIN_/p1/p2" : "_PERSON_DOMAIN_/p1")
            compare(rowLabels(person), data.labels)
        }
    }

    function test_searchAfterFoldersFail_data() {
        return [
            { tag: "move/copy, first level", asset: false, expand: false, labels: ["个人根目录"] },
            { tag: "asset move, first level", asset: true, expand: false, labels: ["资产根目录"] },
            { tag: "move/copy, expanded level", asset: false, expand: true, labels: ["个人根目录"] },
        ]
    }

    // A level the platform answered with 500 is not known to be empty: text typed in 搜索目录
    // that fits none of the folders that came shows the root under the field and why the level
    // did not come, never "暂无数据".
    function test_searchAfterFoldersFail(data) {
        var page = "<html><head><title>500 Internal Server Error</title></head><body>boom</body></html>"
        var root = data.asset ? "LIBRARY_PUBLIC_DOMAIN_" : "_PERSON_DOMAIN_"
        var failedParent = data.expand ? "p1" : root
        FakePlatform.replyWith("POST", childrenPath, { status: 500, body: page, contentType: "text/html",
                                                       when: "\"" + failedParent + "\"" })
        if (data.expand)
            FakePlatform.reply("POST", childrenPath, { "containerList": [{ "children": folders[root] }] },
                               "\"" + root + "\"")
        var target = data.asset ? assetDialog : dialog
        if (data.asset)
            assetDialog.openDialog(items)
        else
            dialog.openDialog(false, true, items)
        shown(target)
        var tab = data.asset ? assetDialog.assertTab : dialog.tabs[0]
        var state = named(tab, "domainListingState")
        if (data.expand)
            mouseClick(findChild(row(tab, root + "/p1"), "treeWidgetIndicator"))
        var failed = "文件夹加载失败：平台返回错误 500。请点击“刷新”重试"
        tryCompare(state, "text", failed, comesWithin)

        mouseClick(tab.searchField)
        typeText("zz")
        compare(tab.searchField.text, "zz")
        waitForRendering(target.contentItem)
        verify(!tab.emptyNotice.visible)
        verify(tab.tree.visible)
        row(tab, root)
        compare(rowLabels(tab), data.labels)
        compare(state.text, failed)
        verify(state.visible)
    }

    function test_closesOnClickOutside() {
        openMoveCopy(false, true)
        mouseClick(window.contentItem, 3, 3)
        verify(!dialog.opened)
    }
}

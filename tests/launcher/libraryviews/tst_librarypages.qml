import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/js/global.js" as G
import "qrc:/qml/js/util.js" as Util

// Both library pages in the real main window over the real models, listed by the fake
// platform, driven by the pointer and the keyboard.
TestCase {
    id: testCase
    name: "LibraryPages"
    when: windowShown

    property var window: null
    property var page: null
    property var assetPage: null
    property var fileList: null
    property var toolBar: null
    property var footer: null
    property var pathNav: null
    property var searchBox: null

    readonly property string searchPath: "/resourcemanagerservice/api/search"
    readonly property string canOperatePath: "/resourcemanagerservice/api/resource/userCanOpearte"
    readonly property string privilegePath: "/authorizeservice/api/userPrivilegeList"
    readonly property string spacesPath: "/authorizeservice/api/loadDomainByPid"

    // A listing reply of n resources out of total.
    function listing(n, total, extra) {
        var items = []
        for (var i = 0; i < n; ++i) {
            var item = { "id": "r" + i, "name": "资源" + i, "type": i === 0 ? 7 : 0, "status": 1,
                         "domainType": 0, "created": "2024-01-01 10:00:0" + (i % 10), "creatorId": "u1",
                         "creatorName": "<b>张三</b>", "files": [] }
            if (extra)
                Object.assign(item, extra)
            items.push(item)
        }
        return JSON.stringify({ "commonResponse": { "success": true }, "totalCount": total, "currentPage": 0,
                                "totalPage": Math.ceil(total / 42), "itemList": items })
    }

    // Sends a search for page 9 and waits for it; gives the number of other searches received
    // by then. A search the client sent before it has had the same time to arrive.
    function searchesBesideMarker() {
        var isMarker = function (request) { return request.body.start > 0 }
        toolBar.searchAtPage(9)
        tryVerify(function () { return FakePlatform.requests(searchPath).some(isMarker) }, comesWithin)
        return FakePlatform.requests(searchPath).filter(function (request) { return !isMarker(request) }).length
    }

    // Waits until the window has laid out and drawn item as it stands now. A window with nothing
    // new to show draws no frame, so one is asked for: a bare wait for the next frame would
    // last its whole time-out then.
    function drawn(item) {
        window.update()
        waitForRendering(item)
    }

    function lastSearch() {
        var sent = FakePlatform.requests(searchPath)
        return sent.length > 0 ? sent[sent.length - 1].body : null
    }

    function searchCount() {
        return FakePlatform.requests(searchPath).length
    }

    function conditionValue(body, field) {
        var conditions = body.conditions || []
        for (var i = 0; i < conditions.length; ++i) {
            if (conditions[i].id === field)
                return conditions[i].value
        }
        return undefined
    }

    function toasts() {
        return window.toastManager.toastArray.map(function (t) { return t.text })
    }

    // Lists n resources of total in the production page and waits for them.
    function listPage(n, total, extra) {
        FakePlatform.reply("POST", searchPath, listing(n, total, extra))
        var before = fileList.resourceFileList
        toolBar.searchAtPage(1)
        // A page the previous test asked for may still land before this one.
        tryVerify(function () {
            return fileList.resourceFileList !== before && fileList.resourceCount === n && !fileList.awaitingListing
        }, comesWithin)
        drawn(fileList)
    }

    function cell(index) {
        var item = null
        tryVerify(function () { item = fileList.gridView.itemAtIndex(index); return item !== null }, comesWithin)
        return item
    }

    function cardOf(index) {
        return findChild(cell(index), "thumbCard")
    }

    readonly property string childrenPath: "/resourcemanagerservice/api/resource/container/get"

    // The folder service as it answers from the start.
    function foldersAsAtStart() {
        FakePlatform.setFolders({
            "_PUBLIC_DOMAIN_": [{ "id": "pub1", "name": "公共一", "hasChildren": false }],
            "_GROUP_DOMAIN_": [],
            "LIBRARY_PUBLIC_DOMAIN_": [{ "id": "as1", "name": "资产一" }]
        })
    }

    // Set while a case has taken the folder service away; the cleanup gives it back.
    property bool foldersTaken: false

    function initTestCase() {
        TestShell.clearQmlWarnings()
        FakePlatform.reset()
        foldersAsAtStart()
        FakePlatform.reply("GET", "/storagemanagerservice/api/storage/space/*", '{"storageList":[]}')
        FakePlatform.reply("GET", privilegePath, '{"itemList":[{"privilegeid":"PID_RESOURCE_ADMIN"}]}')
        FakePlatform.reply("POST", searchPath, listing(0, 0))
        // The space list does not come at the login: the platform answers with an error page.
        FakePlatform.replyWith("POST", spacesPath, { body: "<html><body>内部错误</body></html>", status: 500,
                                                     contentType: "text/html;charset=UTF-8" })
        var component = Qt.createComponent("qrc:/qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        TestShell.adoptMainWindow(window)
        TestShell.setCurrentTab(0)
        window.show("init")
        G.userId = "u1"
        G.currentTab = 0
        TestShell.login()
        page = findChild(window.contentItem, "resourceLibPanObjName")
        assetPage = findChild(window.contentItem, "assetLibPanObjName")
        verify(page && assetPage)
        fileList = findChild(page, "resoureLibFileListObjectName")
        toolBar = findChild(page, "panToolsBarCombObjectName")
        pathNav = findChild(page, "pathNavObjName")
        searchBox = findChild(page, "searchBoxObjectName")
        footer = page.footer
        verify(fileList && toolBar && pathNav && searchBox)
        compare(findChild(assetPage, "assetLibFileListObjectName").isAssetLib, true)
        tryVerify(function () { return page.tree.treeView.__listView.count >= 3 }, comesWithin)
        drawn(window.contentItem)
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin, "a platform request outlived its case")
    }

    function cleanupTestCase() {
        Util.hideDesktopWidget()
        window.destroy()
        tryVerify(function () { return window === null }, comesWithin)
        compare(TestShell.takeQmlWarnings(), [])
    }

    function init() {
        FakePlatform.clearRequests()
        G.currentDomainType = 0
        fileList.checkAll(false)
    }

    function cleanup() {
        TestShell.capRequestTimeouts(0)
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin, "a platform request outlived its case")
        if (foldersTaken) {
            FakePlatform.unhandle("POST", childrenPath)
            foldersAsAtStart()
            foldersTaken = false
        }
        compare(TestShell.takeQmlWarnings(), [])
    }

    // A tree click lists the folder; the page shows the items, the footer the counts.
    function test_treeClickListsFolder() {
        FakePlatform.reply("POST", searchPath, listing(5, 90))
        var list = page.tree.treeView.__listView
        var row = -1
        for (var r = 0; r < list.count; ++r) {
            var index = page.tree.treeView.__model.mapRowToModelIndex(r)
            if (Util.getTreeValueId(QTreeModel.data(index, 257)) === "_PUBLIC_DOMAIN_")
                row = r
        }
        verify(row >= 0)
        mouseClick(list, 120, row * 35 + 17)
        tryCompare(fileList, "resourceCount", 5, comesWithin)
        compare(conditionValue(lastSearch(), "FOLDERID"), "_PUBLIC_DOMAIN_")
        compare(lastSearch().start, 0)
        compare(footer.totalCount, 90)
        compare(footer.totalPage, 3)
        verify(!findChild(fileList, "noDataText").visible)
        // Platform texts are shown as they are, never as markup.
        listPage(3, 3, { "name": "<img src=x><b>粗</b>" })
        var names = []
        function collect(item) {
            for (var i = 0; i < item.children.length; ++i) {
                var child = item.children[i]
                if (child.text === "<img src=x><b>粗</b>")
                    names.push(child)
                collect(child)
            }
        }
        collect(cell(1))
        mouseClick(findChild(toolBar, "listModeButton"))
        tryVerify(function () { return fileList.listView.itemAtIndex(1) !== null }, comesWithin)
        collect(fileList.listView.itemAtIndex(1))
        mouseClick(findChild(toolBar, "thumbModeButton"))
        compare(names.length, 2)
        for (var n = 0; n < names.length; ++n)
            compare(names[n].textFormat, Text.PlainText)
    }

    function test_emptyPageSaysNoData() {
        listPage(0, 0)
        verify(findChild(fileList, "noDataText").visible)
        compare(footer.totalCount, 0)
        listPage(3, 3)
        verify(!findChild(fileList, "noDataText").visible)
    }

    // The footer and the sort box search at the page asked for (page - 1 sent) and in the order
    // of the sort box.
    function test_footerAndSortArguments_data() {
        return [
            { tag: "next", button: "nextPageButton", start: 42 * 1, order: "created desc" },
            { tag: "last", button: "lastPageButton", start: 42 * 2, order: "created desc" },
            { tag: "first", button: "firstPageButton", start: 0, order: "created desc" },
            { tag: "previous on the first page", button: "previousPageButton", start: 0, order: "created desc" },
            { tag: "sort by views", sort: 1, start: 0, order: "VIEWCOUNTS desc" },
            { tag: "sort by name descending", sort: 4, start: 0, order: "NAME desc" },
        ]
    }

    function test_footerAndSortArguments(data) {
        listPage(5, 90)
        FakePlatform.clearRequests()
        if (data.button) {
            mouseClick(findChild(footer, data.button))
            tryVerify(function () { return searchCount() === 1 }, comesWithin, "searches " + searchCount())
        } else {
            var box = toolBar.sortBox
            mouseClick(box)
            var menu = box.popMenu
            tryCompare(menu, "opened", true, comesWithin)
            tryVerify(function () { return menu.itemAt(menu.count - 1).y > 0 }, comesWithin)
            mouseClick(menu.itemAt(data.sort))
        }
        tryVerify(function () { return searchCount() === 1 }, comesWithin)
        compare(lastSearch().start, data.start)
        compare(lastSearch().orderBy, data.order)
        toolBar.resetSearchFilterStatus()
    }

    function test_pageFieldSearchesOnEnter() {
        listPage(5, 90)
        FakePlatform.clearRequests()
        var field = findChild(footer, "pageField")
        // The first page comes back as page 0 and shows as page 1.
        compare(field.text, "1")
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_3)
        keyClick(Qt.Key_Return)
        tryVerify(function () { return searchCount() === 1 }, comesWithin)
        compare(lastSearch().start, 84)
    }

    function test_lastPageNextSearchesSamePage() {
        listPage(5, 90)
        footer.updatePageInfo(3, 3, 90)
        FakePlatform.clearRequests()
        mouseClick(findChild(footer, "nextPageButton"))
        tryVerify(function () { return searchCount() === 1 }, comesWithin)
        compare(lastSearch().start, 84)
    }

    function pathEntries(n) {
        var path = []
        for (var i = 0; i < n; ++i)
            path.push({ "id": "f" + i, "folderId": "f" + i, "folderName": "目录" + i, "originName": "目录" + i,
                        "domainType": 0, "domainId": "_PUBLIC_DOMAIN_", "canUpload": true })
        return path
    }

    function shownLabels() {
        var labels = []
        for (var i = 0; i < pathNav.shownEntries.length; ++i) {
            var entry = pathNav.shownEntries[i].entry
            labels.push(entry ? entry.originName : "...")
        }
        return labels
    }

    function test_pathBarEllipsisAndClicks() {
        pathNav.refreshFolderPath(pathEntries(13))
        compare(shownLabels(), ["目录0", "目录1", "目录2", "...", "目录10", "目录11", "目录12"])
        compare(G.currentPathNavFolderId, "f12")
        pathNav.refreshFolderPath(pathEntries(3))
        compare(G.selectedTreeModelJsonData.path, "\\目录0\\目录1\\目录2")
        drawn(pathNav)
        FakePlatform.reply("POST", searchPath, listing(2, 2))
        // The current entry: nothing is cut, the folder is searched again.
        FakePlatform.clearRequests()
        var labels = []
        var row = pathNav.children[0].contentItem.children[0]
        for (var c = 0; c < row.children.length; ++c) {
            var entryText = findChild(row.children[c], "pathEntry")
            if (entryText)
                labels.push(entryText)
        }
        compare(labels.length, 3)
        mouseClick(labels[2])
        tryVerify(function () { return searchCount() === 1 }, comesWithin)
        compare(pathNav.folderPath.length, 3)
        compare(conditionValue(lastSearch(), "FOLDERID"), "f2")
        // "返回上一级" acts on the second-last entry: the path is cut after it.
        FakePlatform.clearRequests()
        mouseClick(findChild(pathNav, "pathBackButton"))
        tryVerify(function () { return searchCount() === 1 }, comesWithin)
        compare(pathNav.folderPath.length, 2)
        compare(conditionValue(lastSearch(), "FOLDERID"), "f1")
        compare(G.currentPathNavFolderId, "f1")
    }

    // The three create buttons follow the tree's domain and the privileges.
    function test_buttonsFollowDomainAndPrivileges() {
        var newFolder = findChild(toolBar, "newFolderButton")
        QTreeModel.clickTreeDomainTypeSig(0, "_PUBLIC_DOMAIN_", "_PUBLIC_DOMAIN_")
        verify(searchBox.visible)
        window.setUserPrivilegeList({ "resourceAdmin": false, "resourcesBasicOperation": false,
                                      "resourcesOperater": false, "resourcesOperaternorPlus": false })
        verify(!newFolder.visible)
        window.setUserPrivilegeList({ "resourceAdmin": true })
        verify(newFolder.visible)
        verify(findChild(toolBar, "uploadButton").visible)
        verify(findChild(toolBar, "importFolderButton").visible)
        QTreeModel.clickTreeDomainTypeSig(17, "u1_MY_FAVORITE", "_PERSON_DOMAIN_")
        verify(!searchBox.visible)
        verify(!newFolder.visible)
        QTreeModel.clickTreeDomainTypeSig(0, "_PUBLIC_DOMAIN_", "_PUBLIC_DOMAIN_")
        verify(searchBox.visible)
        verify(newFolder.visible)
    }

    // 刷新 asks for the chosen folder's rights again: they stay shown until the new answer
    // replaces them, so that 上传 is there to click meanwhile and its click reaches the
    // platform's check at once.
    function test_rightsStayWhileAskedAgain() {
        var upload = findChild(toolBar, "uploadButton")
        chooseTreeFolder("pub1")
        tryVerify(function () { return G.resourceAdmin === true && upload.visible }, comesWithin)
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin)
        FakePlatform.replyWith("GET", privilegePath, { body: '{"itemList":[{"privilegeid":"PID_DOWNLOAD"}]}', delay: 1500 })
        FakePlatform.reply("POST", canOperatePath, JSON.stringify({ "results": [{ "id": "pub1", "canOperate": false }] }))
        FakePlatform.clearRequests()
        mouseClick(findChild(toolBar, "refreshButton"))
        tryVerify(function () { return FakePlatform.requests(privilegePath).length === 1 }, comesWithin)
        verify(G.resourceAdmin === true)
        verify(upload.visible)
        verify(QresModel.canDownloadFile(0))
        mouseClick(upload)
        compare(FakePlatform.requests(canOperatePath).length, 1)
        tryVerify(function () { return toasts().indexOf("您没有该ACL权限,请联系管理员") >= 0 }, comesWithin)
        // The new rights replace them whole.
        tryVerify(function () { return !upload.visible }, comesWithin)
        compare(G.resourceAdmin, false)
        compare(G.downloadPower, true)
        FakePlatform.reply("GET", privilegePath, '{"itemList":[{"privilegeid":"PID_RESOURCE_ADMIN"}]}')
        mouseClick(findChild(toolBar, "refreshButton"))
        tryVerify(function () { return upload.visible }, comesWithin)
    }

    function test_checkingByPointer() {
        listPage(6, 6)
        mouseClick(cardOf(2), 60, 110)
        compare(fileList.getCheckedResObjList().map(function (i) { return i.id }), ["r2"])
        mouseClick(cardOf(4), 60, 110, Qt.LeftButton, Qt.ShiftModifier)
        compare(fileList.getCheckedResObjList().map(function (i) { return i.id }), ["r2", "r3", "r4"])
        mouseClick(cardOf(5), 60, 110, Qt.LeftButton, Qt.ControlModifier)
        compare(fileList.getCheckedResObjList().length, 4)
        // The check mark of a checked item unchecks it alone.
        var card = cardOf(3)
        mouseClick(card, card.width - 20, 10)
        compare(fileList.getCheckedResObjList().map(function (i) { return i.id }), ["r2", "r4", "r5"])
        verify(findChild(cell(2), "checkMark").visible)
        verify(!findChild(cell(3), "checkMark").visible)
        // A plain click keeps only the clicked item.
        mouseClick(cardOf(1), 60, 110)
        compare(fileList.getCheckedResObjList().map(function (i) { return i.id }), ["r1"])
        // Ctrl+A checks all and ticks the box.
        window.ctrlAll()
        compare(fileList.getCheckedResObjList().length, 6)
        verify(toolBar.checkAllBox.checked)
        window.topClicked()
        compare(fileList.getCheckedResObjList().length, 0)
    }

    function test_dragSelectionChecksCardsInside() {
        listPage(6, 6)
        var grid = fileList.gridView
        var columns = Math.floor(grid.width / grid.cellWidth)
        verify(columns >= 3)
        // From the empty area right of the last column of the first row.
        var startX = columns * grid.cellWidth + 5
        if (startX >= grid.width) {
            skip("no empty area beside the grid's cells at this width")
        }
        mouseMove(grid, startX, 2)
        mousePress(grid, startX, 2)
        mouseMove(grid, 5, 150 + 60)
        verify(fileList.selectionRect.visible, "selecting " + fileList.selecting + " columns " + columns + " width " + grid.width)
        mouseRelease(grid, 5, 150 + 60)
        verify(!fileList.selectionRect.visible)
        // The first row's cards lie wholly inside; the second row's reach below it.
        var expected = []
        for (var i = 0; i < Math.min(columns, 6); ++i)
            expected.push("r" + i)
        compare(fileList.getCheckedResObjList().map(function (i) { return i.id }), expected)
    }

    function openMenuOn(index) {
        mouseClick(cardOf(index), 60, 110, Qt.RightButton)
        tryCompare(fileList.itemMenu, "opened", true, comesWithin)
        // Laid out: the last entry sits below the first.
        tryVerify(function () { return fileList.itemMenu.count < 2 || fileList.itemMenu.itemAt(fileList.itemMenu.count - 1).y > 0 }, comesWithin)
        var texts = []
        for (var i = 0; i < fileList.itemMenu.count; ++i) {
            var item = fileList.itemMenu.itemAt(i)
            texts.push(item.subMenu ? item.subMenu.title : item.text)
        }
        return texts
    }

    function closeMenu() {
        fileList.itemMenu.close()
        tryCompare(fileList.itemMenu, "opened", false, comesWithin)
    }

    function test_itemMenuEntries_data() {
        return [
            { tag: "public space, admin", domain: 0, privileges: { "resourceAdmin": true }, item: 1,
              entries: ["打开", "分享", "重命名", "刷新", "下载", "复制到...", "移动到...", "收藏"] },
            { tag: "personal space", domain: 2, privileges: { "resourceAdmin": true }, item: 1,
              entries: ["打开", "分享", "重命名", "删除 ", "刷新", "下载", "复制到...", "移动到...", "收藏"] },
            { tag: "favourites", domain: 17, privileges: { "resourceAdmin": true }, item: 1,
              entries: ["打开", "刷新", "下载", "取消收藏"] },
            { tag: "favourite folder", domain: 17, privileges: { "resourceAdmin": true }, item: 0,
              entries: ["打开", "刷新", "下载"] },
            { tag: "no privileges", domain: 0, privileges: {}, item: 1,
              entries: ["打开", "分享", "重命名", "刷新", "收藏"] },
            { tag: "move privilege, own item", domain: 0, privileges: { "resourceMove": true }, item: 1,
              entries: ["打开", "分享", "重命名", "刷新", "复制到...", "移动到...", "收藏"] },
            { tag: "video with review rules", domain: 0, privileges: { "resourceAdmin": true }, item: 1,
              rules: [{ "rulecode": "R1", "columncode": "c", "columnname": "n" }],
              entries: ["打开", "分享", "重命名", "刷新", "下载", "复制到...", "移动到...", "收藏", "提交审核"] },
        ]
    }

    function test_itemMenuEntries(data) {
        listPage(3, 3)
        window.setUserPrivilegeList(data.privileges)
        G.currentDomainType = data.domain
        fileList.censorRules = data.rules || []
        compare(openMenuOn(data.item), data.entries)
        closeMenu()
        fileList.censorRules = []
    }

    function test_shareDisabledForFolders() {
        listPage(3, 3)
        window.setUserPrivilegeList({ "resourceAdmin": true })
        openMenuOn(0)
        verify(!fileList.itemMenu.itemAt(1).enabled)
        closeMenu()
        openMenuOn(1)
        verify(fileList.itemMenu.itemAt(1).enabled)
        closeMenu()
    }

    function test_menuRefreshSearchesAgain() {
        listPage(3, 3)
        window.setUserPrivilegeList({ "resourceAdmin": true })
        openMenuOn(1)
        FakePlatform.clearRequests()
        mouseClick(fileList.itemMenu.itemAt(3))
        tryCompare(fileList.itemMenu, "opened", false, comesWithin)
        tryVerify(function () { return searchCount() === 1 }, comesWithin)
        verify(window.movable)
    }

    function test_deleteFlow_data() {
        return [
            { tag: "permitted", canOperate: true, status: 200, toast: "成功", searches: 1 },
            { tag: "refused by the platform", canOperate: true, status: 500,
              body: "<html><head><title>500 Internal Server Error</title></head></html>",
              toast: "删除失败:平台处理请求时出错(HTTP 500)", searches: 0 },
            // Nothing is said done that the platform did not confirm.
            { tag: "200 not JSON", canOperate: true, status: 200, body: "<html>ok</html>",
              toast: "删除失败:平台的应答无法识别(HTTP 200)", searches: 0 },
        ]
    }

    function test_deleteFlow(data) {
        listPage(3, 3)
        G.currentDomainType = 2
        FakePlatform.reply("POST", canOperatePath,
                               JSON.stringify({ "results": [{ "id": "r1", "canOperate": data.canOperate }] }))
        FakePlatform.reply("DELETE", "/resourcemanagerservice/api/resource", data.body || "{}", "", data.status)
        mouseClick(cardOf(1), 60, 110)
        mouseClick(cardOf(2), 60, 110, Qt.LeftButton, Qt.ControlModifier)
        var entries = openMenuOn(2)
        mouseClick(fileList.itemMenu.itemAt(entries.indexOf("删除 ")))
        var asked = FakePlatform.requests(canOperatePath)
        compare(asked[asked.length - 1].body.operation, "delete")
        compare(asked[asked.length - 1].body.resourceIds, ["r1", "r2"])
        tryCompare(fileList.messageDialog, "opened", true, comesWithin)
        compare(fileList.messageDialog.message, "此操作将删除选中资源, 是否继续？")
        FakePlatform.clearRequests()
        mouseClick(findChild(fileList.messageDialog.contentItem, "confirmButton") || confirmButtonOf(fileList.messageDialog))
        tryVerify(function () { return FakePlatform.requests("/resourcemanagerservice/api/resource").length === 1 }, comesWithin)
        var target = FakePlatform.requests("/resourcemanagerservice/api/resource")[0].target
        verify(target.indexOf("id=r1&id=r2&userId=u1") >= 0, target)
        tryVerify(function () { return toasts().indexOf(data.toast) >= 0 }, comesWithin, JSON.stringify(toasts()))
        tryVerify(function () { return searchCount() >= data.searches }, comesWithin)
        compare(searchesBesideMarker(), data.searches)
    }

    // 取消收藏 shows that it waits and tells a failure, with why.
    function test_unfavouriteFails_data() {
        return [
            { tag: "no answer", options: { stall: true }, reason: "平台无应答" },
            { tag: "500 error page", options: { status: 500, contentType: "text/html",
                                                body: "<html><head><title>500 Internal Server Error</title></head></html>" },
              reason: "平台处理请求时出错(HTTP 500)" },
            { tag: "200 not JSON", options: { body: "<html>ok</html>", contentType: "text/html" },
              reason: "平台的应答无法识别(HTTP 200)" },
        ]
    }

    // Samples while a blocking action runs: what the window shows then.
    property var waitSamples: []
    Timer {
        id: waitSampler
        interval: 40
        repeat: true
        onTriggered: testCase.waitSamples = testCase.waitSamples.concat([testCase.window.loadingOverlay.opened])
    }

    function test_unfavouriteFails(data) {
        TestShell.capRequestTimeouts(data.options.stall ? 400 : 0)
        var path = "/resourcemanagerservice/api/user/folder/resourceLink/deleteResourceLinkByPost"
        listPage(3, 3, { "hasResourceLink": true })
        FakePlatform.replyWith("POST", path, data.options)
        var entries = openMenuOn(1)
        mouseClick(fileList.itemMenu.itemAt(entries.indexOf("取消收藏")))
        tryCompare(fileList.messageDialog, "opened", true, comesWithin)
        waitSamples = []
        waitSampler.start()
        mouseClick(confirmButtonOf(fileList.messageDialog))
        waitSampler.stop()
        if (data.options.stall)
            verify(waitSamples.length > 0 && waitSamples.indexOf(false) < 0, JSON.stringify(waitSamples))
        verify(!window.loadingOverlay.opened)
        compare(toasts()[toasts().length - 1], "取消收藏失败:" + data.reason)
        FakePlatform.reply("POST", path, { "results": [{ "success": true }] })
    }

    function test_deleteRefusedWithoutPermission() {
        listPage(3, 3)
        G.currentDomainType = 2
        FakePlatform.reply("POST", canOperatePath, JSON.stringify({ "results": [{ "id": "r1", "canOperate": false }] }))
        var entries = openMenuOn(1)
        mouseClick(fileList.itemMenu.itemAt(entries.indexOf("删除 ")))
        tryVerify(function () { return toasts().indexOf("您没有权限执行该操作") >= 0 }, comesWithin)
        verify(!fileList.messageDialog.opened)
    }

    // The confirm button of a message dialog, by its text.
    function confirmButtonOf(dialog) {
        var found = null
        function walk(item) {
            for (var i = 0; i < item.children.length && !found; ++i) {
                var child = item.children[i]
                if (child.text === "确定" && child.visible)
                    found = child
                else
                    walk(child)
            }
        }
        walk(dialog.contentItem)
        return found
    }

    function test_backgroundMenu_data() {
        return [
            { tag: "public space", domain: 0, opens: true },
            { tag: "favourites", domain: 17, opens: false },
            { tag: "my shares", domain: 14, opens: false },
        ]
    }

    function test_backgroundMenu(data) {
        listPage(1, 1)
        G.currentDomainType = data.domain
        mouseClick(fileList, fileList.width - 10, fileList.height - 10, Qt.RightButton)
        // The click is handled before mouseClick returns; only the opening transition takes time.
        compare(fileList.backgroundMenu.visible, data.opens)
        if (data.opens) {
            tryCompare(fileList.backgroundMenu, "opened", true, comesWithin)
            compare(fileList.backgroundMenu.itemAt(0).text, "刷新")
            compare(fileList.backgroundMenu.itemAt(2).text, "新建文件夹")
            FakePlatform.clearRequests()
            mouseClick(fileList.backgroundMenu.itemAt(0))
            tryVerify(function () { return searchCount() === 1 }, comesWithin)
        }
    }

    // Progress marks follow the download manager: a finished download anywhere hides every
    // progress circle.
    function test_downloadMarks() {
        listPage(4, 4)
        DownloadManager.startDownDragResSign("r1", "", "资源1", false)
        DownloadManager.startDownDragResSign("r2", "", "资源2", false)
        tryVerify(function () { return findChild(cell(1), "downloadProgress").visible }, comesWithin)
        verify(findChild(cell(2), "downloadProgress").visible)
        verify(!findChild(cell(3), "downloadProgress").visible)
        DownloadManager.downloadFinished("t1", "r1", "", "资源1", true)
        tryVerify(function () { return !findChild(cell(1), "downloadProgress").visible }, comesWithin)
        verify(!findChild(cell(2), "downloadProgress").visible)
        compare(cell(1).downStatus, 2)
        compare(cell(2).downStatus, 0)
        // A download the library finds already on disk shows as downloaded, not as running.
        fileList.applyDownloadStart(fileList.resourceFileList[3], 2)
        compare(cell(3).downStatus, 2)
        verify(!findChild(cell(3), "downloadProgress").visible)
        fileList.applyDownloadStart(fileList.resourceFileList[2], 0)
        compare(cell(2).downStatus, 0)
    }

    // A page arriving during a drag-out waits until the drag has ended.
    function test_pageWaitsForDragOut() {
        listPage(3, 3)
        fileList.dragRunning = true
        var items = JSON.parse(listing(5, 5)).itemList
        fileList.refreshResourceFileList(false, JSON.stringify({ "currentPage": 1, "totalPage": 1, "totalCount": 5,
                                                                 "resourceList": items }))
        compare(fileList.resourceCount, 3)
        fileList.finishDrag()
        compare(fileList.resourceCount, 5)
        verify(!fileList.dragRunning)
    }

    function test_dragListTakesPressedAndCheckedResources() {
        listPage(4, 4)
        mouseClick(cardOf(2), 60, 110)
        // Pressing an unchecked item without modifiers drags only that item.
        mousePress(cardOf(3), 60, 110)
        compare(fileList.resourceFileListForDrag.map(function (i) { return i.id }), ["r3"])
        mouseRelease(cardOf(3), 60, 110)
        mouseClick(cardOf(1), 60, 110, Qt.LeftButton, Qt.ControlModifier)
        mouseClick(cardOf(0), 60, 110, Qt.LeftButton, Qt.ControlModifier)
        // A checked item keeps the selection; folders stay out.
        mousePress(cardOf(1), 60, 110)
        compare(fileList.resourceFileListForDrag.map(function (i) { return i.id }), ["r1", "r3"])
        mouseRelease(cardOf(1), 60, 110)
    }

    function test_downloadButtonNeedsCheckedItems() {
        listPage(3, 3)
        mouseClick(findChild(toolBar, "downloadButton"))
        tryVerify(function () { return toasts().indexOf("请至少选择一条资源！") >= 0 }, comesWithin)
        verify(findChild(toolBar, "downloadButton").enabled)
    }

    // The download-folder dialog refuses system and unwritable folders and keeps the default
    // when asked to.
    function test_downloadFolderDialog() {
        var dialog = findChild(toolBar, "selectDownFolderDialog")
        var chosen = []
        dialog.openWith(function (path, data) { chosen.push([path, data]) }, "item")
        tryCompare(dialog, "opened", true, comesWithin)
        var start = dialog.pathText
        verify(start !== "")
        verify(!dialog.folderChosen("file:///usr/share"))
        verify(toasts().indexOf("不允许选择系统目录！") >= 0)
        verify(!dialog.folderChosen("file:///proc/1"))
        verify(toasts().indexOf("您没有权限在此目录写入！") >= 0)
        compare(dialog.pathText, start)
        var target = TestShell.writableFolder()
        verify(dialog.folderChosen("file://" + target))
        compare(dialog.pathText, target)
        mouseClick(dialog.setDefaultBox)
        verify(dialog.setDefaultBox.checked)
        mouseClick(findChild(dialog.contentItem, "confirmDownloadPathButton"))
        tryCompare(dialog, "opened", false, comesWithin)
        compare(chosen, [[target, "item"]])
        compare(BaseSlotsClass.getDownloadPath(), target)
    }

    function test_switchViewsByButtons() {
        listPage(3, 3)
        mouseClick(findChild(toolBar, "listModeButton"))
        verify(fileList.listView.visible)
        verify(!fileList.gridView.visible)
        tryVerify(function () { return fileList.listView.itemAtIndex(2) !== null }, comesWithin)
        mouseClick(findChild(toolBar, "thumbModeButton"))
        verify(fileList.gridView.visible)
    }

    // Downloading a resource that is already downloaded stores nothing, says so, and leaves
    // the tasks badge alone.
    // The writable folder becomes the default download folder; its path.
    function useWritableDownloadFolder() {
        var target = TestShell.writableFolder()
        var dialog = findChild(toolBar, "selectDownFolderDialog")
        if (BaseSlotsClass.getDownloadPath() !== target) {
            dialog.openWith(function () {}, null)
            tryCompare(dialog, "opened", true, comesWithin)
            verify(dialog.folderChosen("file://" + target))
            if (!dialog.setDefaultBox.checked)
                mouseClick(dialog.setDefaultBox)
            mouseClick(findChild(dialog.contentItem, "confirmDownloadPathButton"))
            tryCompare(dialog, "opened", false, comesWithin)
        }
        compare(BaseSlotsClass.getDownloadPath(), target)
        return target
    }

    function test_downloadAgainSaysDownloaded() {
        listPage(3, 3, { "files": [{ "fileName": "hi.mxf", "uncPath": "/srv/hi", "fileType": 0, "isMain": 1 }] })
        var dialog = findChild(toolBar, "selectDownFolderDialog")
        var target = useWritableDownloadFolder()
        TestShell.sql("delete from TSK_DOWNLOAD where RESOURCEID='r2'")
        function downloadByMenu() {
            window.setUserPrivilegeList({ "resourceAdmin": true })
            var entries = openMenuOn(2)
            verify(entries.indexOf("下载") >= 0, entries)
            var entry = null
            for (var i = 0; i < fileList.itemMenu.count; ++i) {
                if (fileList.itemMenu.itemAt(i).text === "下载")
                    entry = fileList.itemMenu.itemAt(i)
            }
            mouseClick(entry)
            if (dialog.opened) {
                verify(dialog.folderChosen("file://" + target))
                mouseClick(findChild(dialog.contentItem, "confirmDownloadPathButton"))
                tryCompare(dialog, "opened", false, comesWithin)
            }
        }
        downloadByMenu()
        tryVerify(function () { return TestShell.sql("select count(*) from TSK_DOWNLOAD where RESOURCEID='r2'") === 1 }, comesWithin)
        // The badge counts the tasks under way in the table.
        tryVerify(function () {
            var running = TestShell.sql("select count(*) from TSK_DOWNLOAD where TENANTID='t1' and USERID='u1' "
                                        + "and STATUS in (0,1,2,3,4)")
            return badgeText() === (running > 0 ? String(running) : "")
        }, comesWithin, "badge " + badgeText())
        var badgeBefore = badgeText()
        var name = TestShell.sql("select NAME from TSK_DOWNLOAD where RESOURCEID='r2'")
        verify(TestShell.sql("update TSK_DOWNLOAD set STATUS=5 where RESOURCEID='r2'"))
        verify(TestShell.makeFile("../writable/" + name) !== "")
        window.toastManager.toastArray = []
        downloadByMenu()
        tryVerify(function () { return toasts().indexOf("该资源已下载") >= 0 }, comesWithin)
        verify(toasts().indexOf("资源下载中，请稍候") < 0)
        compare(badgeText(), badgeBefore)
        compare(TestShell.sql("select count(*) from TSK_DOWNLOAD where RESOURCEID='r2'"), 1)
        TestShell.sql("delete from TSK_DOWNLOAD where RESOURCEID='r2'")
    }

    // The number on the tasks badge; "" while it is hidden.
    function badgeText() {
        var badge = findChild(window.contentItem, "launcherHeaderObjName").downloadBadge
        verify(badge)
        return badge.visible ? badge.text : ""
    }

    // A finished download of a listed resource, its file in the folder.
    function markDownloaded(item, folder) {
        var name = item.name + "_" + (QresModel.useHightCodeFileDrag() ? item.hiFileName : item.lowFileName)
        verify(TestShell.sql("insert into TSK_DOWNLOAD(ID,TENANTID,USERID,TASKID,STATUS,NAME,RESOURCEID,HI_PATH,LOW_PATH,"
                             + "DOWNLOADPATH,FOLDERRESID,CREATED,FILESIZE,PROGRESS,PRIORITY) values(?,'t1','u1',?,5,?,?,"
                             + "'/srv/hi','/srv/low',?,'','2026-01-01 10:00:00',4,4,0)",
                             ["done-" + item.id, "done-" + item.id, name, item.id, folder]))
        verify(TestShell.makeFile("../writable/" + name) !== "")
    }

    function test_toolBarDownloadOfDownloaded_data() {
        return [
            { tag: "one checked", all: false, toast: "该资源已下载" },
            { tag: "all checked", all: true, toast: "提交了多条下载任务" },
        ]
    }

    // The tool bar's 下载 over resources already downloaded starts no task: the tasks badge
    // keeps what the task table gave it, one resource says why, and the marks still say
    // downloaded, also after another download ends.
    function test_toolBarDownloadOfDownloaded(data) {
        var target = useWritableDownloadFolder()
        var extra = { "type": 0, "files": [{ "fileName": "hi.mxf", "uncPath": "/srv/hi", "fileType": 0, "isMain": 1 }] }
        TestShell.sql("delete from TSK_DOWNLOAD where RESOURCEID in ('r0','r1','r2')")
        listPage(3, 3, extra)
        var marked = data.all ? [0, 1, 2] : [1]
        for (var m = 0; m < marked.length; ++m)
            markDownloaded(fileList.resourceFileList[marked[m]], target)
        listPage(3, 3, extra)
        for (m = 0; m < marked.length; ++m)
            compare(cell(marked[m]).downStatus, 2, "r" + marked[m] + " listed as downloaded")
        var rows = TestShell.sql("select count(*) from TSK_DOWNLOAD")
        var badgeBefore = badgeText()

        if (data.all)
            mouseClick(toolBar.checkAllBox)
        else
            mouseClick(cardOf(1), 60, 110)
        compare(fileList.getCheckedResObjList().length, marked.length)
        window.toastManager.toastArray = []
        mouseClick(findChild(toolBar, "downloadButton"))
        var dialog = findChild(toolBar, "selectDownFolderDialog")
        if (dialog.opened) {
            verify(dialog.folderChosen("file://" + target))
            mouseClick(findChild(dialog.contentItem, "confirmDownloadPathButton"))
            tryCompare(dialog, "opened", false, comesWithin)
        }
        compare(TestShell.sql("select count(*) from TSK_DOWNLOAD"), rows)
        compare(badgeText(), badgeBefore)
        tryVerify(function () { return toasts().indexOf(data.toast) >= 0 }, comesWithin, JSON.stringify(toasts()))
        DownloadManager.downloadFinished("elsewhere", "r-other", "", "别的资源", true)
        for (m = 0; m < marked.length; ++m) {
            compare(cell(marked[m]).downStatus, 2, "r" + marked[m])
            verify(!findChild(cell(marked[m]), "downloadProgress").visible)
        }
        compare(badgeText(), badgeBefore)
        TestShell.sql("delete from TSK_DOWNLOAD where RESOURCEID in ('r0','r1','r2')")
    }

    Component {
        id: signalSpyComponent
        SignalSpy {}
    }

    // ---- search box

    function typeInto(field, text) {
        field.forceActiveFocus()
        for (var i = 0; i < text.length; ++i)
            keyClick(text.charAt(i))
    }

    function test_keywordHidesPictureButtonsAndEmptyingSearches() {
        window.updateEnv({ "useVectorSearch": true, "searchMode": 3 })
        var field = findChild(searchBox, "keyWordsInput")
        verify(findChild(searchBox, "pictureSearchButton").visible)
        verify(findChild(searchBox, "faceSearchButton").visible)
        typeInto(field, "ab")
        verify(!findChild(searchBox, "pictureSearchButton").visible)
        verify(!findChild(searchBox, "faceSearchButton").visible)
        verify(findChild(searchBox, "searchButton").visible)
        FakePlatform.clearRequests()
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_Backspace)
        tryVerify(function () { return searchCount() === 1 }, comesWithin)
        verify(findChild(searchBox, "pictureSearchButton").visible)
    }

    function test_intentFixesSortAtSimilarity() {
        window.updateEnv({ "useVectorSearch": true, "searchMode": 0 })
        var field = findChild(searchBox, "keyWordsInput")
        typeInto(field, "sea")
        mouseClick(findChild(searchBox, "intentModeButton"))
        verify(!toolBar.useKeywordsSearch)
        verify(!toolBar.sortBox.enabled)
        compare(toolBar.sortBox.currentIndex, 5)
        tryVerify(function () { return lastSearch() && lastSearch().queryVectorTextValue === "sea" }, comesWithin)
        mouseClick(findChild(searchBox, "keywordModeButton"))
        verify(toolBar.useKeywordsSearch)
        verify(toolBar.sortBox.enabled)
        compare(toolBar.sortBox.currentIndex, 0)
        searchBox.resetSearchBox()
    }

    function luminance(c) {
        function channel(v) { return v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4) }
        return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b)
    }

    function contrast(a, b) {
        var la = luminance(a)
        var lb = luminance(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }

    // The colour an item is seen on: its own, or the first opaque one below it.
    function backOf(item) {
        for (var i = item; i; i = i.parent) {
            if (i.color !== undefined && i.color.a > 0 && i.visible)
                return i.color
        }
        return window.color
    }

    function test_searchModesReadableInBothThemes_data() {
        return [{ tag: "light, keyword", theme: 0, keyword: true }, { tag: "light, intent", theme: 0, keyword: false },
                { tag: "dark, keyword", theme: 1, keyword: true }, { tag: "dark, intent", theme: 1, keyword: false }]
    }

    // Both mode buttons are readable (4.5:1) and the chosen one stands out from the other (3:1).
    function test_searchModesReadableInBothThemes(data) {
        var config = window.config
        config.animateChanges = false
        config.currentTheme = data.theme
        window.updateEnv({ "useVectorSearch": true, "searchMode": 0 })
        var chosen = findChild(searchBox, data.keyword ? "keywordModeButton" : "intentModeButton")
        var other = findChild(searchBox, data.keyword ? "intentModeButton" : "keywordModeButton")
        mouseClick(chosen)
        compare(toolBar.useKeywordsSearch, data.keyword)
        var buttons = [chosen, other]
        for (var i = 0; i < buttons.length; ++i) {
            var label = buttons[i].children[0]
            var ratio = contrast(label.color, backOf(buttons[i]))
            verify(ratio >= 4.5, label.text + ": " + label.color + " on " + backOf(buttons[i]) + " is " + ratio.toFixed(2) + ":1")
        }
        var apart = contrast(backOf(chosen), backOf(other))
        verify(apart >= 3, "chosen " + backOf(chosen) + " against " + backOf(other) + " is " + apart.toFixed(2) + ":1")
        toolBar.useKeywordsSearch = true
        searchBox.resetSearchBox()
        config.currentTheme = 0
        config.animateChanges = true
    }

    // Whether front reads on back (text 4.5:1, else least), with the reason when it does not.
    function unreadable(what, front, back, least) {
        // Icons tint with a colour name.
        var ratio = contrast(typeof front === "string" ? Qt.lighter(front, 1) : front, back)
        return ratio >= (least || 4.5) ? "" : what + ": " + front + " on " + back + " is " + ratio.toFixed(2) + ":1"
    }

    function readable(what, front, back, least) {
        var reason = unreadable(what, front, back, least)
        verify(reason === "", reason)
    }

    function useTheme(theme) {
        window.config.animateChanges = false
        window.config.currentTheme = theme
    }

    function themeRows(kinds) {
        var rows = []
        for (var theme = 0; theme < 2; ++theme) {
            kinds.forEach(function (kind) {
                rows.push({ tag: (theme === 0 ? "light, " : "dark, ") + kind, theme: theme, kind: kind })
            })
        }
        return rows
    }

    function test_titleStripsReadable_data() {
        return themeRows(["camera", "download folder"])
    }

    // The title and the close button of the camera popup and the download-folder dialog read
    // well on their title strip (text 4.5:1, icon 3:1), and so does the chosen download path;
    // the button closes its popup.
    function test_titleStripsReadable(data) {
        useTheme(data.theme)
        var popup = null
        if (data.kind === "camera") {
            window.updateEnv({ "useVectorSearch": false, "searchMode": 3 })
            mouseClick(findChild(searchBox, "faceSearchButton"))
            tryCompare(searchBox.searchPopup, "opened", true, comesWithin)
            var photo = findChild(searchBox.searchPopup.contentItem, "takePhotoText")
            drawn(photo)
            mouseClick(photo)
            popup = searchBox.cameraPopup
        } else {
            popup = findChild(toolBar, "selectDownFolderDialog")
            popup.openWith(function () {}, null)
        }
        verify(popup, "no " + data.kind + " popup")
        tryCompare(popup, "opened", true, comesWithin)
        drawn(popup.contentItem)
        var close = findChild(popup.contentItem, "dialogCloseButton")
        verify(close && close.visible)
        var strip = close.parent
        var reasons = [unreadable("close button", close.contentItem.children[0].color, strip.color, 3),
                       unreadable("title", strip.children[0].color, strip.color)]
        if (data.kind !== "camera") {
            // The folder's path, chosen by the keyboard, reads on the selection.
            var path = findChild(popup.contentItem, "downloadPathField")
            mouseClick(path)
            keyClick(Qt.Key_A, Qt.ControlModifier)
            reasons.push(path.selectedText === path.text ? "" : "path not chosen: " + path.selectedText)
            reasons.push(unreadable("chosen path", path.selectedTextColor, path.selectionColor))
        }
        mouseClick(close)
        tryCompare(popup, "opened", false, comesWithin)
        if (data.kind === "camera") {
            searchBox.searchPopup.close()
            popup.destroy()
            searchBox.cameraPopup = null
        }
        useTheme(0)
        compare(reasons.filter(function (reason) { return reason !== "" }), [])
    }

    function test_keywordSelectionReadable_data() {
        return themeRows(["keyword", "page"])
    }

    // Text chosen in the keyword field and the footer's page field reads well on the selection.
    function test_keywordSelectionReadable(data) {
        useTheme(data.theme)
        var keyword = data.kind === "keyword"
        if (!keyword)
            listPage(5, 90)
        var field = keyword ? findChild(searchBox, "keyWordsInput") : findChild(footer, "pageField")
        mouseClick(field)
        if (keyword)
            typeInto(field, "news")
        keyClick(Qt.Key_A, Qt.ControlModifier)
        var selected = field.selectedText
        var reason = unreadable("selected text", field.selectedTextColor, field.selectionColor)
        if (keyword)
            searchBox.resetSearchBox()
        else
            field.deselect()
        useTheme(0)
        compare(selected, keyword ? "news" : field.text)
        verify(selected !== "")
        verify(reason === "", reason)
    }

    function test_typeTilesFollowTheme_data() {
        return themeRows(["tiles"])
    }

    // Without a key frame a document shows its type tile as the other types do, in the tiles
    // of the theme, its sign readable on it (3:1).
    function test_typeTilesFollowTheme(data) {
        useTheme(data.theme)
        var reply = JSON.parse(listing(3, 3))
        reply.itemList[2].type = 4
        FakePlatform.reply("POST", searchPath, JSON.stringify(reply))
        var before = fileList.resourceFileList
        toolBar.searchAtPage(1)
        tryVerify(function () { return fileList.resourceFileList !== before && fileList.resourceCount === 3 }, comesWithin)
        var tiles = [1, 2].map(function (index) {
            var icon = findChild(cardOf(index), "fileIcon")
            verify(icon, "the picture of card " + index)
            // The sign stands in the middle of the tile, the tile's own colour above it.
            var tile = { sign: TestShell.pictureColor(icon.shownSource, 0.5, 0.55),
                         tile: TestShell.pictureColor(icon.shownSource, 0.5, 0.1) }
            verify(tile.sign !== undefined && tile.tile !== undefined, icon.shownSource)
            return tile
        })
        compare(String(tiles[1].tile), String(tiles[0].tile), "document tile against video tile")
        readable("document sign", tiles[1].sign, tiles[1].tile, 3)
        useTheme(0)
    }

    function test_pictureAndFaceSearchPaths_data() {
        return [
            { tag: "picture with knn", face: false, knn: true, listSearches: 1, picture: 0, faces: 0 },
            { tag: "picture without knn", face: false, knn: false, listSearches: 0, picture: 1, faces: 0 },
            { tag: "face with knn", face: true, knn: true, listSearches: 0, picture: 0, faces: 1 },
        ]
    }

    function test_pictureAndFaceSearchPaths(data) {
        FakePlatform.reply("POST", "/apiagentservice/image/searchResource", '{}')
        FakePlatform.reply("POST", "/apiagentservice/image/search", '{}')
        G.useKnn = data.knn
        searchBox.isFaceSearch = data.face
        FakePlatform.clearRequests()
        searchBox.cropAccepted("iVBORw0KGgo=")
        tryVerify(function () {
            return FakePlatform.requests("/apiagentservice/image/searchResource").length === data.picture
                    && FakePlatform.requests("/apiagentservice/image/search").length === data.faces
                    && searchCount() === data.listSearches
        }, comesWithin)
        if (data.listSearches > 0)
            compare(lastSearch().queryVectorImageData, "iVBORw0KGgo=")
        // A tree click clears the picture and the ids without a search of its own.
        FakePlatform.clearRequests()
        page.tree.itemClick()
        compare(toolBar.picSearchBase64, "")
        compare(toolBar.searchResourceIds, "")
        compare(searchBox.logoSource, "")
        compare(searchesBesideMarker(), 0)
        searchBox.picSearchRet()
        G.useKnn = false
    }

    function test_pictureSearchResult_data() {
        return [
            { tag: "nothing found", ids: "", face: false, toast: "图片检索失败" },
            { tag: "no face found", ids: "", face: true, toast: "人脸检索失败" },
            { tag: "found", ids: "r7,r8", face: false, toast: "" },
        ]
    }

    function test_pictureSearchResult(data) {
        searchBox.isFaceSearch = data.face
        FakePlatform.clearRequests()
        searchBox.imageResourceSearchResult(data.ids)
        if (data.toast !== "") {
            tryVerify(function () { return toasts().indexOf(data.toast) >= 0 }, comesWithin)
            compare(toolBar.searchResourceIds, "")
        } else {
            tryVerify(function () { return searchCount() === 1 }, comesWithin)
            compare(conditionValue(lastSearch(), "RESOURCEID"), "r7,r8")
        }
        searchBox.resetSearchBox()
    }

    // ---- checks, the timed re-listing and the keyword field

    function keywordsSent(body) {
        return JSON.stringify(body.conditionGroups || [])
    }

    // The loop's tick lists the shown page again; n items (r0 ...), still being processed.
    function relist(n) {
        FakePlatform.reply("POST", searchPath, listing(n, n, { "status": 0 }))
        FakePlatform.clearRequests()
        var before = fileList.resourceFileList
        QresModel.loopRefreshCurrentResLibTask()
        tryVerify(function () { return fileList.resourceFileList !== before && !fileList.awaitingListing }, comesWithin)
        compare(searchCount(), 1)
    }

    function searchByKeyword(text) {
        var field = findChild(searchBox, "keyWordsInput")
        mouseClick(field)
        typeInto(field, text)
        var before = fileList.resourceFileList
        keyClick(Qt.Key_Return)
        tryVerify(function () { return fileList.resourceFileList !== before && !fileList.awaitingListing }, comesWithin)
        verify(keywordsSent(lastSearch()).indexOf(text) >= 0, keywordsSent(lastSearch()))
        return field
    }

    function checkedIds() {
        return fileList.getCheckedResObjList().map(function (i) { return i.id })
    }

    // Leaving for the tasks tab stops the relisting of a page being processed; coming back to
    // the library starts it again.
    function test_relistingResumesAfterTasksTab() {
        listPage(3, 3, { "status": 0 })
        tryVerify(function () { return QresModel.refreshLoopRunning() }, comesWithin)
        var header = findChild(window.contentItem, "launcherHeaderObjName")
        mouseClick(findChild(header, "tabButtonTask"))
        verify(!QresModel.refreshLoopRunning())
        mouseClick(findChild(header, "tabButtonProductLib"))
        tryVerify(function () { return QresModel.refreshLoopRunning() }, comesWithin)
        // A page with nothing being processed is not relisted after the tasks tab.
        listPage(3, 3)
        QresModel.stopLoopRefreshCurrentResLib()
        mouseClick(findChild(header, "tabButtonTask"))
        mouseClick(findChild(header, "tabButtonProductLib"))
        verify(!QresModel.refreshLoopRunning())
    }

    function test_relistingKeepsChecks_data() {
        return [
            { tag: "some checked", all: false, checked: ["r1"] },
            { tag: "all checked", all: true, checked: ["r0", "r1", "r2"] },
        ]
    }

    // The items still listed keep their checks, "全选" tells whether all are checked, and the
    // page is listed with the keywords searched, not with what was typed since.
    function test_relistingKeepsChecks(data) {
        FakePlatform.reply("POST", searchPath, listing(5, 5, { "status": 0 }))
        var field = searchByKeyword("sea")
        if (data.all) {
            mouseClick(toolBar.checkAllBox)
        } else {
            mouseClick(cardOf(1), 60, 110)
            mouseClick(cardOf(3), 60, 110, Qt.LeftButton, Qt.ControlModifier)
        }
        typeInto(field, "xyz")
        relist(3)
        QresModel.stopLoopRefreshCurrentResLib()
        compare(checkedIds(), data.checked)
        compare(toolBar.checkAllBox.checked, data.all)
        verify(findChild(cell(1), "checkMark").visible)
        var sent = keywordsSent(lastSearch())
        verify(sent.indexOf("sea") >= 0 && sent.indexOf("xyz") < 0, sent)
        searchBox.resetSearchBox()
    }

    // A tree click ends the search: the field is emptied and later listings search nothing.
    function test_treeClickEndsKeywordSearch() {
        FakePlatform.reply("POST", searchPath, listing(3, 3, { "status": 0 }))
        var field = searchByKeyword("sea")
        typeInto(field, "x")
        var list = page.tree.treeView.__listView
        var row = -1
        for (var r = 0; r < list.count; ++r) {
            var index = page.tree.treeView.__model.mapRowToModelIndex(r)
            if (Util.getTreeValueId(QTreeModel.data(index, 257)) === "_PUBLIC_DOMAIN_")
                row = r
        }
        verify(row >= 0)
        FakePlatform.clearRequests()
        var before = fileList.resourceFileList
        mouseClick(list, 120, row * 35 + 17 - list.contentY)
        tryVerify(function () { return fileList.resourceFileList !== before }, comesWithin)
        compare(field.text, "")
        typeInto(field, "typed")
        relist(3)
        QresModel.stopLoopRefreshCurrentResLib()
        compare(keywordsSent(lastSearch()), "[]")
        compare(conditionValue(lastSearch(), "FOLDERID"), "_PUBLIC_DOMAIN_")
        searchBox.resetSearchBox()
    }

    // ---- a listing that fails

    // Clicks the name of a folder in the page's tree.
    function clickTreeFolder(folderId) {
        var list = page.tree.treeView.__listView
        var row = -1
        for (var r = 0; r < list.count; ++r) {
            var index = page.tree.treeView.__model.mapRowToModelIndex(r)
            if (Util.getTreeValueId(QTreeModel.data(index, 257)) === folderId)
                row = r
        }
        verify(row >= 0, folderId + " not in the tree")
        // The rows as the model has them now, not as the list last drew them.
        list.forceLayout()
        mouseClick(list, 120, row * 35 + 17 - list.contentY)
    }

    function lastPathEntry() {
        return pathNav.folderPath[pathNav.folderPath.length - 1]
    }

    function test_failedListingSaysWhy_data() {
        var page = listing(3, 3)
        return [
            { tag: "truncated JSON", options: { body: page.substring(0, page.length / 2) }, reason: "平台返回的内容无法识别" },
            { tag: "HTML page", options: { body: "<html><body><h1>网关维护中</h1></body></html>",
                                           contentType: "text/html;charset=UTF-8" }, reason: "平台返回的内容无法识别" },
            { tag: "empty answer", options: { body: "" }, reason: "平台返回了空内容" },
            { tag: "500", options: { body: "{}", status: 500 }, reason: "平台返回错误 500" },
            { tag: "502", options: { body: "<html>Bad Gateway</html>", status: 502 }, reason: "平台返回错误 502" },
            { tag: "503", options: { body: "", status: 503 }, reason: "平台返回错误 503" },
            { tag: "cut short", options: { body: page, cutAfter: 40 }, reason: "与平台的连接中断" },
            { tag: "no answer", options: { stall: true }, reason: "平台无应答" },
        ]
    }

    // A folder whose listing fails never shows the folder left: its list is empty at once, then
    // says why; "刷新" lists it again.
    function test_failedListingSaysWhy(data) {
        FakePlatform.reply("POST", searchPath, listing(2, 2))
        var before = fileList.resourceFileList
        clickTreeFolder("_PUBLIC_DOMAIN_")
        tryVerify(function () { return fileList.resourceFileList !== before && fileList.resourceCount === 2 }, comesWithin)
        compare(footer.totalCount, 2)

        var options = Object.assign({ "when": "pub1" }, data.options)
        FakePlatform.replyWith("POST", searchPath, options)
        // Only a listing that never comes is given up on soon, after it was seen waiting.
        TestShell.capRequestTimeouts(data.options.stall ? 5000 : 0)
        clickTreeFolder("pub1")
        tryVerify(function () { return lastPathEntry().id === "pub1" }, comesWithin)
        tryCompare(fileList, "resourceCount", 0, comesWithin)
        compare(footer.totalCount, 0)
        var failedText = findChild(fileList, "listingFailedText")
        var noData = findChild(fileList, "noDataText")
        verify(failedText)
        if (data.options.stall)
            verify(!failedText.visible && !noData.visible, "no failure before the time-out")
        tryVerify(function () { return failedText.visible }, comesWithin)
        TestShell.capRequestTimeouts(0)
        verify(failedText.text.indexOf(data.reason) >= 0, failedText.text)
        verify(!noData.visible)
        compare(fileList.resourceCount, 0)
        compare(footer.totalCount, 0)
        compare(G.currentPathNavFolderId, "pub1")
        // 新建 and 上传 act on the folder the path names.
        compare(toolBar.currentFolderId(), "pub1")

        FakePlatform.reply("POST", searchPath, listing(3, 3), "pub1")
        FakePlatform.clearRequests()
        mouseClick(findChild(toolBar, "refreshButton"))
        tryCompare(fileList, "resourceCount", 3, comesWithin)
        verify(!failedText.visible)
        compare(footer.totalCount, 3)
        compare(conditionValue(lastSearch(), "FOLDERID"), "pub1")
    }

    // 刷新 after a failed listing: the reason gives way to a sign that the list loads, also while
    // the platform does not answer, until the page or the next failure comes.
    function test_retriedListingShowsItLoads() {
        FakePlatform.replyWith("POST", searchPath, { body: "<html>Bad Gateway</html>", status: 502, when: "pub1" })
        chooseTreeFolder("pub1")
        var failedText = findChild(fileList, "listingFailedText")
        tryVerify(function () { return failedText.visible }, comesWithin)

        FakePlatform.replyWith("POST", searchPath, { stall: true, when: "pub1" })
        TestShell.capRequestTimeouts(5000)
        FakePlatform.clearRequests()
        mouseClick(findChild(toolBar, "refreshButton"))
        tryVerify(function () { return searchCount() === 1 }, comesWithin)
        verify(!failedText.visible, failedText.text)
        var waitText = findChild(fileList, "listingWaitText")
        verify(waitText.visible)
        verify(!findChild(fileList, "noDataText").visible)
        drawn(fileList)
        // The stalled listing ends with its time-out.
        tryVerify(function () { return failedText.visible }, comesWithin)
        TestShell.capRequestTimeouts(0)
        verify(failedText.text.indexOf("平台无应答") >= 0, failedText.text)
        verify(!waitText.visible)
        FakePlatform.reply("POST", searchPath, listing(0, 0), "pub1")
    }

    // The space list did not come at the login (an error page): 刷新 on 全部空间 asks for it
    // again, and all spaces are listed with it.
    function test_refreshAsksForTheSpacesAgain() {
        compare(FakePlatform.requests(spacesPath).length, 0)
        FakePlatform.reply("POST", spacesPath, { "item": { "domainByPidList": [{ "domainId": "d1,d2" }] } })
        FakePlatform.reply("POST", searchPath, listing(4, 4), "d1,d2")
        chooseTreeFolder("_GLOBAL_DOMAIN_")
        mouseClick(findChild(toolBar, "refreshButton"))
        tryVerify(function () { return FakePlatform.requests(spacesPath).length === 1 }, comesWithin)
        tryCompare(fileList, "resourceCount", 4, comesWithin)
        compare(conditionValue(lastSearch(), "FOLDERID"), undefined)
        verify(JSON.stringify(lastSearch().conditionGroups).indexOf("d1,d2") >= 0)
        // Known now: 刷新 does not ask for it again.
        FakePlatform.clearRequests()
        mouseClick(findChild(toolBar, "refreshButton"))
        tryVerify(function () { return searchCount() === 1 }, comesWithin)
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin)
        compare(FakePlatform.requests(spacesPath).length, 0)
    }

    // A listing that waits shows that it waits: another folder or another query empties the list
    // at once and says that it loads, until the page or the failure comes.
    function test_listingShowsItWaits_data() {
        return [{ tag: "keyword search", keyword: true }, { tag: "folder opened", keyword: false }]
    }

    function test_listingShowsItWaits(data) {
        listPage(3, 3)
        // Only the listing that never comes is given up on soon, after it was seen waiting.
        TestShell.capRequestTimeouts(5000)
        var loading = findChild(fileList, "listingWaitText")
        var failedText = findChild(fileList, "listingFailedText")
        verify(loading && !loading.visible)
        FakePlatform.replyWith("POST", searchPath, { "stall": true })
        if (data.keyword) {
            var field = findChild(searchBox, "keyWordsInput")
            mouseClick(field)
            typeInto(field, "news")
            keyClick(Qt.Key_Return)
        } else {
            mouseDoubleClickSequence(cardOf(0), 60, 110)
        }
        tryVerify(function () { return loading.visible }, comesWithin)
        compare(fileList.resourceCount, 0)
        compare(footer.totalCount, 0)
        verify(!findChild(fileList, "noDataText").visible)
        verify(!failedText.visible)
        tryVerify(function () { return failedText.visible }, comesWithin)
        verify(!loading.visible)
        verify(failedText.text.indexOf("平台无应答") >= 0, failedText.text)
        TestShell.capRequestTimeouts(0)
        if (data.keyword)
            searchBox.resetSearchBox()
        FakePlatform.reply("POST", searchPath, listing(0, 0))
    }

    // 下载 on a folder whose file listing fails ends in a said error, with why. The window shows
    // that it waits for the listing until its answer or its failure has come.
    function test_folderDownloadListingFails_data() {
        return [
            { tag: "no answer", options: { stall: true }, told: "文件夹资源0下载失败:平台无应答" },
            { tag: "500 error page", options: { status: 500, contentType: "text/html",
                                                body: "<html><head><title>500 Internal Server Error</title></head></html>" },
              told: "文件夹资源0下载失败:平台处理请求时出错(HTTP 500)" },
            { tag: "200 not JSON", options: { body: "<html>ok</html>", contentType: "text/html" },
              told: "文件夹资源0下载失败:平台的应答无法识别(HTTP 200)" },
            { tag: "empty folder", options: { body: { "totalCount": 0, "itemList": [] }, delay: 1500 },
              told: "空文件夹资源0不能下载" },
        ]
    }

    function test_folderDownloadListingFails(data) {
        listPage(3, 3)
        // Only the listing that never comes is given up on soon, after the window was seen waiting.
        TestShell.capRequestTimeouts(data.options.stall ? 5000 : 0)
        var target = useWritableDownloadFolder()
        window.setUserPrivilegeList({ "resourceAdmin": true })
        // The folder's files are asked for by its full path.
        FakePlatform.replyWith("POST", searchPath, Object.assign({ "when": "FULLPATH" }, data.options))
        window.toastManager.toastArray = []
        var entries = openMenuOn(0)
        verify(entries.indexOf("下载") >= 0, entries)
        var entry = null
        for (var i = 0; i < fileList.itemMenu.count; ++i) {
            if (fileList.itemMenu.itemAt(i).text === "下载")
                entry = fileList.itemMenu.itemAt(i)
        }
        mouseClick(entry)
        var dialog = findChild(toolBar, "selectDownFolderDialog")
        if (dialog.opened) {
            verify(dialog.folderChosen("file://" + target))
            mouseClick(findChild(dialog.contentItem, "confirmDownloadPathButton"))
            tryCompare(dialog, "opened", false, comesWithin)
        }
        tryVerify(function () { return FakePlatform.requests(searchPath).some(function (r) {
            return JSON.stringify(r.body).indexOf("FULLPATH") >= 0 }) }, comesWithin)
        verify(toasts().indexOf("资源下载中，请稍候") >= 0)
        if (data.options.stall || data.options.delay)
            verify(window.loadingOverlay.opened, "the wait for the folder's files does not show")
        tryVerify(function () { return toasts().indexOf(data.told) >= 0 }, comesWithin, JSON.stringify(toasts()))
        verify(!window.loadingOverlay.opened)
        compare(TestShell.sql("select count(*) from TSK_DOWNLOAD where FOLDERRESID='r0'"), 0)
    }

    // A folder opened from the list: its items go at once, the folder's own come or its failure.
    function test_openedFolderNeverShowsItsParent() {
        listPage(3, 3)
        FakePlatform.replyWith("POST", searchPath, { "stall": true, "when": "\"r0\"" })
        TestShell.capRequestTimeouts(5000)
        mouseDoubleClickSequence(cardOf(0), 60, 110)
        tryVerify(function () { return lastPathEntry().id === "r0" }, comesWithin)
        tryCompare(fileList, "resourceCount", 0, comesWithin)
        verify(!findChild(fileList, "noDataText").visible)
        // The stalled listing ends with its time-out.
        tryVerify(function () { return findChild(fileList, "listingFailedText").visible }, comesWithin)
        TestShell.capRequestTimeouts(0)
        FakePlatform.reply("POST", searchPath, listing(2, 2), "\"r0\"")
    }

    // ---- the storage line under the tree

    readonly property string spacePath: "/storagemanagerservice/api/storage/space/*"
    readonly property var startFolders: ({
        "_PUBLIC_DOMAIN_": [{ "id": "pub1", "name": "公共一", "hasChildren": false }],
        "_GROUP_DOMAIN_": [],
        "LIBRARY_PUBLIC_DOMAIN_": [{ "id": "as1", "name": "资产一" }]
    })

    // The used space the platform answers for a public folder from now on.
    function spaceOf(folderId, used) {
        FakePlatform.reply("GET", spacePath, { "storageList": [{ "usedSpace": used, "totalSpace": 1073741824 }] },
                           "/public/" + folderId + "/")
    }

    function highlightedTreeFolder() {
        var treeView = page.tree.treeView
        var index = treeView.__model.mapRowToModelIndex(treeView.__listView.currentIndex)
        return Util.getTreeValueId(QTreeModel.data(index, 257))
    }

    // Clicks a folder in the tree and waits for the path bar to show it.
    function chooseTreeFolder(folderId) {
        clickTreeFolder(folderId)
        tryVerify(function () { return lastPathEntry().id === folderId }, comesWithin)
    }

    // Shows pub1, whose used space is 3.37M, with three resources (r0 a folder).
    function showPub1() {
        spaceOf("_PUBLIC_DOMAIN_", 1024)
        spaceOf("pub1", 3533701)
        FakePlatform.reply("POST", searchPath, listing(3, 3))
        // The public root first: a folder chosen again keeps the figure it got.
        chooseTreeFolder("_PUBLIC_DOMAIN_")
        tryCompare(page.tree, "storageText", "空间使用占比1.00K/1.00G", comesWithin)
        chooseTreeFolder("pub1")
        tryCompare(page.tree, "storageText", "目录已使用空间3.37M", comesWithin)
        tryCompare(fileList, "resourceCount", 3, comesWithin)
        drawn(fileList)
    }

    function test_moveCopyOpensAtOnce_data() {
        return [
            { tag: "move, no answer", entry: "移动到...", options: { stall: true }, reason: "平台无应答" },
            { tag: "copy, 500 error page", entry: "复制到...",
              options: { status: 500, contentType: "text/html", body: "<html><title>500 Internal Server Error</title></html>" },
              reason: "平台返回错误 500" },
            { tag: "move, 200 not JSON", entry: "移动到...", options: { body: "<html>ok</html>", contentType: "text/html" },
              reason: "平台返回的内容无法识别" },
        ]
    }

    // 移动到 and 复制到 open their dialog at once, whatever the platform does with the folder
    // lists: the window never waits for them. What did not come is said in the dialog, and comes
    // on 刷新 once the platform answers again.
    function test_moveCopyOpensAtOnce(data) {
        listPage(3, 3)
        window.setUserPrivilegeList({ "resourceAdmin": true, "resourceMove": true })
        FakePlatform.unhandle("POST", childrenPath)
        foldersTaken = true
        FakePlatform.replyWith("POST", childrenPath, data.options)
        TestShell.capRequestTimeouts(data.options.stall ? 10000 : 0)
        var entries = openMenuOn(1)
        verify(entries.indexOf(data.entry) >= 0, JSON.stringify(entries))
        var clicked = Date.now()
        mouseClick(fileList.itemMenu.itemAt(entries.indexOf(data.entry)))
        var dialog = G.moveCopyToDialogId
        // Well before the platform's first time-out (10 s here).
        verify(Date.now() - clicked < 5000, "the window waited " + (Date.now() - clicked) + " ms for the platform")
        verify(dialog.opened)
        compare(dialog.titleText, data.entry)
        tryCompare(fileList.itemMenu, "opened", false, comesWithin)
        var person = dialog.tabs[0]
        var state = findChild(person, "domainListingState")
        tryCompare(state, "text", "文件夹加载失败：" + data.reason + "。请点击“刷新”重试", comesWithin)
        TestShell.capRequestTimeouts(0)
        compare(person.tree.rowItems.map(function (r) { return r.displayText }), ["个人根目录"])

        foldersAsAtStart()
        drawn(dialog.contentItem)
        mouseClick(findChild(dialog.contentItem, "moveCopyRefresh"))
        tryCompare(state, "text", "", comesWithin)
        mouseClick(findChild(dialog.contentItem, "moveCopyTab2"))
        var pub = dialog.tabs[2]
        tryVerify(function () { return pub.tree.rowItems.length === 2 }, comesWithin)
        compare(pub.tree.rowItems[1].displayText, "公共一")
        dialog.close()
        tryCompare(dialog, "opened", false, comesWithin)
    }

    function test_favouriteDialogOpensAtOnce_data() {
        return [
            { tag: "no answer", options: { stall: true }, reason: "平台无应答" },
            { tag: "500 error page", reason: "平台返回错误 500",
              options: { status: 500, contentType: "text/html", body: "<html><title>500 Internal Server Error</title></html>" } },
            { tag: "200 not JSON", options: { body: "<html>ok</html>", contentType: "text/html" },
              reason: "平台返回的内容无法识别" },
        ]
    }

    // 收藏, confirmed: the folder dialog opens at once with 收藏 while the favourite folders
    // load, and says why they did not come.
    function test_favouriteDialogOpensAtOnce(data) {
        listPage(3, 3)
        window.setUserPrivilegeList({ "resourceAdmin": true })
        var foldersPath = "/resourcemanagerservice/api/user/folder"
        FakePlatform.replyWith("GET", foldersPath, data.options)
        TestShell.capRequestTimeouts(data.options.stall ? 10000 : 0)
        var entries = openMenuOn(1)
        mouseClick(fileList.itemMenu.itemAt(entries.indexOf("收藏")))
        tryCompare(fileList.messageDialog, "opened", true, comesWithin)
        drawn(fileList.messageDialog.contentItem)
        var clicked = Date.now()
        mouseClick(findChild(fileList.messageDialog.contentItem, "messageDialogConfirm"))
        verify(Date.now() - clicked < 5000, "the window waited " + (Date.now() - clicked) + " ms for the platform")
        var dialog = fileList.favoriteDialog
        verify(dialog && dialog.opened)
        var state = findChild(dialog.contentItem, "favoriteListingState")
        tryCompare(state, "text", "文件夹加载失败：" + data.reason + "。请点击“刷新”重试", comesWithin)
        TestShell.capRequestTimeouts(0)
        compare(dialog.tree.rowItems.map(function (r) { return r.displayText }), ["收藏"])
        FakePlatform.reply("GET", foldersPath, { "userFolderList": [{ "id": "f1", "name": "精选", "hasChildren": false }] })
        mouseClick(findChild(dialog.contentItem, "favoriteRefresh"))
        tryVerify(function () { return dialog.tree.rowItems.length === 2 }, comesWithin)
        compare(dialog.tree.rowItems[1].displayText, "精选")
        dialog.close()
        tryCompare(dialog, "opened", false, comesWithin)
    }

    function test_storageLineFollowsContentChanges_data() {
        return [
            { tag: "a resource moved out", entry: "移动到..." },
            { tag: "a change made elsewhere, refreshed", entry: "刷新" },
        ]
    }

    // What changes the shown folder's resources changes the used space shown for it.
    function test_storageLineFollowsContentChanges(data) {
        showPub1()
        FakePlatform.reply("POST", "/resourcemanagerservice/api/resource/move", { "results": [{ "success": true }] })
        window.setUserPrivilegeList({ "resourceAdmin": true, "resourceMove": true })
        spaceOf("pub1", 1908408)
        var entries = openMenuOn(1)
        verify(entries.indexOf(data.entry) >= 0, JSON.stringify(entries))
        mouseClick(fileList.itemMenu.itemAt(entries.indexOf(data.entry)))
        if (data.entry === "移动到...") {
            var dialog = G.moveCopyToDialogId
            tryCompare(dialog, "opened", true, comesWithin)
            drawn(dialog.contentItem)
            mouseClick(findChild(dialog.contentItem, "moveCopyTab2"))
            var tree = dialog.tabs[2].tree
            var target = null
            tryVerify(function () { return (target = findChild(tree, "treeWidgetRow_/_PUBLIC_DOMAIN_")) !== null
                                           && target.height > 0 }, comesWithin)
            drawn(dialog.contentItem)
            mouseClick(target)
            mouseClick(findChild(dialog.contentItem, "moveCopyConfirm"))
            tryCompare(dialog, "opened", false, comesWithin)
            tryVerify(function () { return FakePlatform.requests("/resourcemanagerservice/api/resource/move").length === 1 }, comesWithin)
        }
        tryCompare(page.tree, "storageText", "目录已使用空间1.82M", comesWithin)
        compare(highlightedTreeFolder(), "pub1")
    }

    // A folder opened from the list is highlighted in the tree, its parent opened, and the
    // storage line shows its used space.
    function test_openedFolderTakesHighlightAndSpace() {
        showPub1()
        compare(highlightedTreeFolder(), "pub1")
        FakePlatform.setFolders({
            "_PUBLIC_DOMAIN_": [{ "id": "pub1", "name": "公共一", "hasChildren": true }],
            "pub1": [{ "id": "r0", "name": "资源0", "hasChildren": false }],
            "_GROUP_DOMAIN_": [],
            "LIBRARY_PUBLIC_DOMAIN_": [{ "id": "as1", "name": "资产一" }]
        })
        spaceOf("r0", 15503)
        FakePlatform.reply("POST", searchPath, listing(1, 1, { "id": "inner", "type": 0 }), "\"r0\"")
        mouseDoubleClickSequence(cardOf(0), 60, 110)
        tryVerify(function () { return lastPathEntry().id === "r0" }, comesWithin)
        tryCompare(page.tree, "storageText", "目录已使用空间15.14K", comesWithin)
        tryVerify(function () { return highlightedTreeFolder() === "r0" }, comesWithin, highlightedTreeFolder())
        verify(page.tree.treeView.isExpanded(QTreeModel.folderIdToModelIndex("pub1")))
        // Back to pub1 through the path bar: its highlight and space again.
        spaceOf("pub1", 31019)
        FakePlatform.setFolders(startFolders)
        var back = findChild(pathNav, "pathBackButton")
        tryVerify(function () { return back.visible }, comesWithin)
        mouseClick(back)
        tryCompare(page.tree, "storageText", "目录已使用空间30.29K", comesWithin)
        compare(highlightedTreeFolder(), "pub1")
    }

    function test_lateSpaceAnswerOfAFolderLeft_data() {
        return [
            { tag: "to another folder", next: "pub2", storage: "目录已使用空间15.14K" },
            { tag: "to all spaces", next: "_GLOBAL_DOMAIN_", storage: "" },
        ]
    }

    // The space of a folder left before its answer came never shows under another one.
    function test_lateSpaceAnswerOfAFolderLeft(data) {
        FakePlatform.setFolders({
            "_PUBLIC_DOMAIN_": [{ "id": "pub1", "name": "新闻素材", "hasChildren": false },
                                { "id": "pub2", "name": "宣传片", "hasChildren": false }],
            "_GROUP_DOMAIN_": [],
            "LIBRARY_PUBLIC_DOMAIN_": [{ "id": "as1", "name": "资产一" }]
        })
        QTreeModel.refreshTreeByParentFolderId("_PUBLIC_DOMAIN_", "", true)
        tryVerify(function () { return page.tree.treeView.rowOfFolder("pub2") >= 0 }, comesWithin)
        drawn(page.tree)
        spaceOf("pub2", 15503)
        FakePlatform.replyWith("GET", spacePath, { body: { "storageList": [{ "usedSpace": 3533701, "totalSpace": 1073741824 }] },
                                                   when: "/public/pub1/", delay: 2000 })
        FakePlatform.reply("POST", searchPath, listing(3, 3))
        clickTreeFolder("pub1")
        clickTreeFolder(data.next)
        tryVerify(function () { return lastPathEntry().id === data.next }, comesWithin)
        // Once every answer is in, the late one included.
        tryVerify(function () { return FakePlatform.requests(spacePath.replace("*", "public/pub1/t1")).length > 0 }, comesWithin)
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin)
        compare(page.tree.storageText, data.storage)
        compare(highlightedTreeFolder(), data.next)

        FakePlatform.setFolders(startFolders)
        QTreeModel.refreshTreeByParentFolderId("_PUBLIC_DOMAIN_", "", true)
        tryVerify(function () { return page.tree.treeView.rowOfFolder("pub2") < 0 }, comesWithin)
    }

    function test_spaceAwaitedNeverShowsAnotherFolders_data() {
        return [
            { tag: "no answer", options: { stall: true }, reason: "平台无应答" },
            { tag: "500", options: { status: 500, body: "<html>内部错误</html>", contentType: "text/html" },
              reason: "平台返回错误 500" },
            { tag: "not JSON", options: { body: "<html>维护中</html>", contentType: "text/html" },
              reason: "平台返回的内容无法识别" },
        ]
    }

    // While a folder's used space is awaited, the storage line says so, never showing the
    // figure of the folder before; a space that does not come is said.
    function test_spaceAwaitedNeverShowsAnotherFolders(data) {
        FakePlatform.setFolders({
            "_PUBLIC_DOMAIN_": [{ "id": "pub1", "name": "新闻素材", "hasChildren": false },
                                { "id": "pub2", "name": "宣传片", "hasChildren": false }],
            "_GROUP_DOMAIN_": [],
            "LIBRARY_PUBLIC_DOMAIN_": [{ "id": "as1", "name": "资产一" }]
        })
        QTreeModel.refreshTreeByParentFolderId("_PUBLIC_DOMAIN_", "", true)
        tryVerify(function () { return page.tree.treeView.rowOfFolder("pub2") >= 0 }, comesWithin)
        drawn(page.tree)
        FakePlatform.reply("POST", searchPath, listing(1, 1))
        spaceOf("_PUBLIC_DOMAIN_", 1024)
        spaceOf("pub1", 3533701)
        // The public root first: a folder chosen again keeps the figure it got.
        chooseTreeFolder("_PUBLIC_DOMAIN_")
        tryCompare(page.tree, "storageText", "空间使用占比1.00K/1.00G", comesWithin)
        chooseTreeFolder("pub1")
        tryCompare(page.tree, "storageText", "目录已使用空间3.37M", comesWithin)

        FakePlatform.replyWith("GET", spacePath, Object.assign({ when: "/public/pub2/" }, data.options))
        TestShell.capRequestTimeouts(data.options.stall ? 5000 : 0)
        var shown = []
        var record = function () { shown.push(page.tree.storageText) }
        page.tree.storageTextChanged.connect(record)
        chooseTreeFolder("pub2")
        tryCompare(page.tree, "storageText", "空间使用情况获取失败：" + data.reason, comesWithin)
        TestShell.capRequestTimeouts(0)
        page.tree.storageTextChanged.disconnect(record)
        compare(shown, ["正在获取空间使用情况…", "空间使用情况获取失败：" + data.reason])

        FakePlatform.setFolders(startFolders)
        QTreeModel.refreshTreeByParentFolderId("_PUBLIC_DOMAIN_", "", true)
        tryVerify(function () { return page.tree.treeView.rowOfFolder("pub2") < 0 }, comesWithin)
    }

    // ---- Ctrl+A

    function openWithCtrlA(kind) {
        switch (kind) {
        case "keyword":
            var keyword = findChild(searchBox, "keyWordsInput")
            mouseClick(keyword)
            typeInto(keyword, "abc")
            return { "field": keyword }
        case "page":
            var pageField = findChild(footer, "pageField")
            mouseClick(pageField)
            return { "field": pageField }
        case "newFolder":
            toolBar.openNewFolderDialog(toolBar.currentFolderId())
            var folderDialog = toolBar.newFolderDialog
            tryCompare(folderDialog, "opened", true, comesWithin)
            drawn(folderDialog.contentItem)
            mouseClick(folderDialog.nameField)
            typeInto(folderDialog.nameField, "newdir")
            return { "field": folderDialog.nameField, "dialog": folderDialog }
        case "share":
            var entries = openMenuOn(1)
            mouseClick(fileList.itemMenu.itemAt(entries.indexOf("分享")))
            tryVerify(function () { return fileList.shareDialog && fileList.shareDialog.opened }, comesWithin)
            var share = fileList.shareDialog
            drawn(share.contentItem)
            mouseClick(share.daysField)
            return { "field": share.daysField, "dialog": share }
        case "confirm":
            var menuEntries = openMenuOn(1)
            mouseClick(fileList.itemMenu.itemAt(menuEntries.indexOf("收藏")))
            tryCompare(fileList.messageDialog, "opened", true, comesWithin)
            return { "dialog": fileList.messageDialog }
        default:
            // Away from any text field: a click on an item.
            mouseClick(cardOf(0), 60, 110)
            return {}
        }
    }

    function test_ctrlA_data() {
        return [
            { tag: "keyword field", kind: "keyword" },
            { tag: "page field", kind: "page" },
            { tag: "new folder name", kind: "newFolder" },
            { tag: "share link days", kind: "share" },
            { tag: "confirmation open", kind: "confirm" },
            { tag: "the list", kind: "list" },
        ]
    }

    // Ctrl+A selects the text of a focused field; the list is checked only when no field has
    // the focus and no modal dialog is open.
    function test_ctrlA(data) {
        listPage(3, 3)
        window.setUserPrivilegeList({ "resourceAdmin": true })
        var opened = openWithCtrlA(data.kind)
        var field = opened.field
        if (field)
            verify(field.activeFocus)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        var listChecked = data.kind === "list"
        if (field) {
            verify(field.text !== "")
            compare(field.selectedText, field.text)
        }
        compare(checkedIds().length, listChecked ? 3 : 0)
        compare(toolBar.checkAllBox.checked, listChecked)
        if (opened.dialog) {
            opened.dialog.close()
            tryCompare(opened.dialog, "opened", false, comesWithin)
        }
        // The dialogs made on first use go before the window does.
        if (toolBar.newFolderDialog) {
            toolBar.newFolderDialog.destroy()
            toolBar.newFolderDialog = null
        }
        if (fileList.shareDialog) {
            fileList.shareDialog.destroy()
            fileList.shareDialog = null
        }
        window.contentItem.forceActiveFocus()
        searchBox.resetSearchBox()
        window.movable = true
    }

    // ---- where popups open

    // The place of a popup in the window: its drawn frame.
    function windowRect(popup) {
        var at = popup.background.mapToItem(null, 0, 0)
        return Qt.rect(Math.round(at.x), Math.round(at.y), popup.width, popup.height)
    }

    function verifyInsideWindow(rect) {
        verify(rect.x >= 0 && rect.y >= 0 && rect.x + rect.width <= window.width
               && rect.y + rect.height <= window.height, JSON.stringify(rect))
    }

    function test_confirmationPlace_data() {
        return [
            { tag: "favourite", entry: "收藏", domain: 0, width: 350, height: 156 },
            { tag: "delete", entry: "删除 ", domain: 2, width: 260, height: 146 },
        ]
    }

    // 200 px left of and above the place that centres it in the window.
    function test_confirmationPlace(data) {
        compare([window.width, window.height], [1100, 730])
        listPage(3, 3)
        window.setUserPrivilegeList({ "resourceAdmin": true })
        G.currentDomainType = data.domain
        FakePlatform.reply("POST", canOperatePath, JSON.stringify({ "results": [{ "id": "r1", "canOperate": true }] }))
        var entries = openMenuOn(1)
        mouseClick(fileList.itemMenu.itemAt(entries.indexOf(data.entry)))
        var dialog = fileList.messageDialog
        tryCompare(dialog, "opened", true, comesWithin)
        var rect = windowRect(dialog)
        compare([rect.x, rect.y, rect.width, rect.height],
                [Math.round((1100 - data.width) / 2 - 200), Math.round((730 - data.height) / 2 - 200),
                 data.width, data.height])
        verifyInsideWindow(rect)
        mouseClick(findChild(dialog.contentItem, "messageDialogCancel"))
        tryCompare(dialog, "opened", false, comesWithin)
    }

    function test_picturePopupsCentred_data() {
        return [
            { tag: "cropper", kind: "cropper", width: 620, height: 350 },
            { tag: "camera", kind: "camera", width: 520, height: 380 },
        ]
    }

    // The cropper and the camera popup open in the middle of the window, wholly inside it.
    function test_picturePopupsCentred(data) {
        compare([window.width, window.height], [1100, 730])
        var popup = null
        if (data.kind === "cropper") {
            searchBox.imageChosen("qrc:/qml/assets/images/icons/tree_all.png")
            popup = searchBox.cropperPopup
        } else {
            window.updateEnv({ "useVectorSearch": false, "searchMode": 3 })
            mouseClick(findChild(searchBox, "faceSearchButton"))
            tryCompare(searchBox.searchPopup, "opened", true, comesWithin)
            var photo = findChild(searchBox.searchPopup.contentItem, "takePhotoText")
            drawn(photo)
            mouseClick(photo)
            popup = searchBox.cameraPopup
        }
        verify(popup, "no " + data.kind + " popup")
        tryCompare(popup, "opened", true, comesWithin)
        var rect = windowRect(popup)
        compare([rect.x, rect.y, rect.width, rect.height],
                [(1100 - data.width) / 2, (730 - data.height) / 2, data.width, data.height])
        verifyInsideWindow(rect)
        popup.close()
        tryCompare(popup, "opened", false, comesWithin)
        searchBox.searchPopup.close()
        // Made on first use; they go before the window does.
        popup.destroy()
        searchBox.cropperPopup = null
        searchBox.cameraPopup = null
    }

    // A failed or empty picture search gives the sort box back.
    function test_failedPictureSearchRestoresSort_data() {
        return [
            { tag: "platform error", status: 500, body: "{}", toast: "图片检索失败:平台处理请求时出错(HTTP 500)" },
            // Not left loading: the picture search stays usable.
            { tag: "200 not JSON", status: 200, body: "<html>ok</html>", toast: "图片检索失败:平台的应答无法识别(HTTP 200)" },
            { tag: "face search, 500", face: true, status: 500, body: "<html>Internal Server Error</html>",
              toast: "人脸检索失败:平台处理请求时出错(HTTP 500)" },
            { tag: "face search, 200 not JSON", face: true, status: 200, body: "<html>ok</html>",
              toast: "人脸检索失败:平台的应答无法识别(HTTP 200)" },
            { tag: "nothing found", status: 200, body: "{}" },
            { tag: "similar pictures, none found", knn: true, status: 200, body: "{}" },
        ]
    }

    function test_failedPictureSearchRestoresSort(data) {
        FakePlatform.reply("POST", data.face ? "/apiagentservice/image/search" : "/apiagentservice/image/searchResource",
                           data.body, "", data.status)
        FakePlatform.reply("POST", searchPath, listing(0, 0))
        G.useKnn = data.knn === true
        searchBox.isFaceSearch = data.face === true
        var shown = window.toastManager.toastArray
        while (shown.length > 0)
            window.toastManager.release(shown[0])
        searchBox.chosenImage = "qrc:/qml/assets/images/icons/tree_all.png"
        searchBox.cropAccepted("iVBORw0KGgo=")
        verify(!toolBar.sortBox.enabled)
        if (data.knn)
            tryVerify(function () { return !searchBox.inLoading }, comesWithin)
        else
            tryVerify(function () { return toasts().indexOf(data.toast || "图片检索失败") >= 0 }, comesWithin,
                      JSON.stringify(toasts()))
        verify(!searchBox.inLoading)
        G.useKnn = false
        searchBox.isFaceSearch = false
        verify(toolBar.sortBox.enabled)
        compare(toolBar.sortBox.currentIndex, 0)
        // The box works again.
        FakePlatform.clearRequests()
        mouseClick(toolBar.sortBox)
        var menu = toolBar.sortBox.popMenu
        tryCompare(menu, "opened", true, comesWithin)
        tryVerify(function () { return menu.itemAt(menu.count - 1).y > 0 }, comesWithin)
        mouseClick(menu.itemAt(3))
        tryVerify(function () { return searchCount() === 1 }, comesWithin)
        compare(lastSearch().orderBy, "NAME asc")
        toolBar.resetSearchFilterStatus()
        searchBox.resetSearchBox()
    }

    // A deep path keeps "返回上一级" in reach.
    function test_backStaysOnDeepPaths() {
        var deep = pathEntries(12)
        for (var i = 0; i < deep.length; ++i)
            deep[i].originName = deep[i].folderName = "很长的目录名称" + i
        pathNav.refreshFolderPath(deep)
        drawn(pathNav)
        var back = findChild(pathNav, "pathBackButton")
        verify(back.visible)
        var at = back.mapToItem(pathNav, 0, 0)
        verify(at.x >= 0 && at.x + back.width <= pathNav.width, "back at " + at.x)
        FakePlatform.reply("POST", searchPath, listing(2, 2))
        FakePlatform.clearRequests()
        mouseClick(back)
        tryVerify(function () { return searchCount() === 1 }, comesWithin, "searches " + searchCount())
        compare(pathNav.folderPath.length, 11)
        compare(conditionValue(lastSearch(), "FOLDERID"), "f10")
    }
}

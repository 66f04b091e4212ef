import QtQuick 2.15
import QtTest 1.15

// The favourite-folder dialog and the share-link dialogs over the fake platform.
DialogTestCase {
    id: testCase
    name: "FavoritesAndLinks"

    readonly property string foldersPath: "/resourcemanagerservice/api/user/folder"
    readonly property string linkPath: "/resourcemanagerservice/api/user/folder/resourceLink"
    readonly property string sharePath: "/resourcemanagerservice/api/resource/shareFile/addShareFile/T1/U1/r1"
    property var favorites: null
    property var share: null

    function prepare() {
        favorites = make("resourceLib/SelectFavoriteFolderDialog.qml", { "toolsBar": toolsBar })
        share = make("resourceLib/ShareResLinkDialog.qml")
    }

    function tearDown() {
        TestShell.capRequestTimeouts(0)
        favorites.close()
        share.successDialog.close()
        share.close()
        favorites.destroy()
        share.destroy()
    }

    function favoriteRow(path) {
        return treeRow(favorites.tree, path)
    }

    function openFavorites() {
        FakePlatform.reply("GET", foldersPath, { "userFolderList": [
            { "id": "f1", "name": "<i>片库</i>", "hasChildren": true,
              "children": [{ "id": "f2", "name": "新闻", "hasChildren": false }] },
            { "id": "f1", "name": "<i>片库</i>", "hasChildren": false },
            { "id": "f3", "name": "其他", "hasChildren": false, "children": [{ "id": "f4", "name": "不显示" }] }] })
        favorites.openDialog("r1")
        shown(favorites)
        favoriteRow("U1_MY_FAVORITE/f3")
    }

    function shownLabels() {
        var labels = []
        for (var i = 0; i < favorites.tree.rowItems.length; ++i)
            labels.push(favorites.tree.rowItems[i].displayText)
        return labels
    }

    function test_favoriteFolders() {
        FakePlatform.reply("POST", linkPath, { "results": [{ "success": true }] })
        openFavorites()
        verify(insideWindow(favorites))
        compare(shownLabels(), ["收藏", "<i>片库</i>", "其他"])
        mouseClick(findChild(favoriteRow("U1_MY_FAVORITE/f1"), "treeWidgetIndicator"))
        favoriteRow("U1_MY_FAVORITE/f1/f2")
        compare(shownLabels(), ["收藏", "<i>片库</i>", "新闻", "其他"])
        compare(favorites.tree.getCurrentItem().itemID, "U1_MY_FAVORITE")
        // Confirmed as opened: the favourites themselves receive the resource.
        mouseClick(named(favorites.contentItem, "favoriteConfirm"))
        verify(!favorites.opened)
        var body = bodies(linkPath)[0]
        compare([body.folderId, body.resourceLinkList, body.type], ["U1_MY_FAVORITE", [{ "resourceId": "r1" }], 1])
        compare(lastToast(), "收藏成功")
        compare(toolsBar.calls, ["refresh"])
    }

    function test_favoriteFoldersFail_data() {
        var page = "<html><head><title>500 Internal Server Error</title></head><body>boom</body></html>"
        return [
            { tag: "no answer", options: { stall: true }, reason: "平台无应答", theme: 0 },
            { tag: "500 error page", options: { status: 500, body: page, contentType: "text/html" },
              reason: "平台返回错误 500", theme: 1 },
            { tag: "200 not JSON", options: { body: "<html>ok</html>", contentType: "text/html" },
              reason: "平台返回的内容无法识别", theme: 0 },
        ]
    }

    // The dialog opens at once with 收藏 and shows that its folders load; folders that do not
    // come are said with why, and 刷新 brings them once the platform answers again.
    function test_favoriteFoldersFail(data) {
        useTheme(data.theme)
        // Only folders that never come are given up on soon, after the dialog was seen waiting.
        TestShell.capRequestTimeouts(data.options.stall ? 5000 : 0)
        FakePlatform.replyWith("GET", foldersPath, data.options)
        favorites.openDialog("r1")
        shown(favorites)
        var state = named(favorites.contentItem, "favoriteListingState")
        // An answer that comes at once may have come already.
        if (data.options.stall) {
            compare(state.text, "正在加载文件夹…")
            verify(state.visible)
        }
        tryCompare(state, "text", "文件夹加载失败：" + data.reason + "。请点击“刷新”重试", comesWithin)
        compare(shownLabels(), ["收藏"])
        readable("listing state", state.color, backOf(state.parent))
        verify(insideWindow(favorites))

        TestShell.capRequestTimeouts(0)
        FakePlatform.reply("GET", foldersPath, { "userFolderList": [{ "id": "f3", "name": "其他", "hasChildren": false }] })
        mouseClick(named(favorites.contentItem, "favoriteRefresh"))
        favoriteRow("U1_MY_FAVORITE/f3")
        compare(shownLabels(), ["收藏", "其他"])
        compare(favorites.tree.getCurrentItem().itemID, "U1_MY_FAVORITE")
        compare(state.text, "")
        verify(!state.visible)
    }

    function test_favoriteFolderChosen() {
        FakePlatform.reply("POST", linkPath, { "results": [{ "success": false }] })
        openFavorites()
        mouseClick(findChild(favoriteRow("U1_MY_FAVORITE/f1"), "treeWidgetIndicator"))
        mouseClick(favoriteRow("U1_MY_FAVORITE/f1/f2"))
        mouseClick(named(favorites.contentItem, "favoriteConfirm"))
        compare(bodies(linkPath)[0].folderId, "f2")
        compare(lastToast(), "收藏失败")
        verify(favorites.opened)
    }

    // Each way the platform fails a favourite or a share link is told with what failed and why;
    // the dialog waited visibly, stays open and can try again.
    function test_platformFails_data() {
        var page = "<html><head><title>500 Internal Server Error</title></head><body>boom</body></html>"
        var faults = [
            { name: "no answer", options: { stall: true }, reason: "平台无应答" },
            { name: "500 error page", options: { status: 500, body: page, contentType: "text/html" },
              reason: "平台处理请求时出错(HTTP 500)" },
            { name: "200 not JSON", options: { body: "<html>ok</html>", contentType: "text/html" },
              reason: "平台的应答无法识别(HTTP 200)" },
        ]
        var rows = []
        for (var f = 0; f < faults.length; ++f) {
            rows.push({ tag: "favourite, " + faults[f].name, favourite: true, fault: faults[f] })
            rows.push({ tag: "share link, " + faults[f].name, favourite: false, fault: faults[f] })
        }
        return rows
    }

    function test_platformFails(data) {
        var dialog = data.favourite ? favorites : share
        var path = data.favourite ? linkPath : sharePath
        // The platform records whether the dialog showed that it waits when the request came.
        var waited = []
        FakePlatform.handle("POST", path, function (request) {
            waited.push(dialog.waiting && dialog.waitSign.opened)
            return { "status": 503, "body": {} }
        })
        if (data.favourite)
            openFavorites()
        else {
            share.openDialog({ "id": "r1", "name": "clip", "fileType": 2 })
            shown(share)
        }
        var confirmButton = data.favourite ? named(favorites.contentItem, "favoriteConfirm") : share.createButton
        var what = data.favourite ? "收藏" : "创建分享链接"
        mouseClick(confirmButton)
        compare(waited, [true])
        compare(lastToast(), what + "失败:平台处理请求时出错(HTTP 503)")
        FakePlatform.reset()
        FakePlatform.replyWith("POST", path, data.fault.options)
        // Only a platform that never answers is given up on soon.
        TestShell.capRequestTimeouts(data.fault.options.stall ? 400 : 0)
        mouseClick(confirmButton)
        compare(lastToast(), what + "失败:" + data.fault.reason)
        TestShell.capRequestTimeouts(0)
        verify(dialog.opened)
        verify(!dialog.waiting)
        verify(!dialog.waitSign.opened)
        verify(confirmButton.enabled)
        verify(!share.successDialog.opened)
        compare(toolsBar.calls, [])
        FakePlatform.reply("POST", path, data.favourite ? { "results": [{ "success": true }] }
                                                       : { "success": true, "shareUrl": "http://links/s/9" })
        mouseClick(confirmButton)
        verify(!dialog.opened)
        if (data.favourite)
            compare(lastToast(), "收藏成功")
        else
            verify(share.successDialog.opened)
    }

    function test_favoriteTreeReadable_data() {
        return [{ tag: "light", theme: 0 }, { tag: "dark", theme: 1 }]
    }

    // Every row, the chosen one included, reads well.
    function test_favoriteTreeReadable(data) {
        useTheme(data.theme)
        openFavorites()
        treeReadable(favorites.tree)
        mouseClick(favoriteRow("U1_MY_FAVORITE/f3"))
        compare(favorites.tree.getCurrentItem().itemID, "f3")
        treeReadable(favorites.tree)
    }

    function test_favoriteCancelled() {
        openFavorites()
        mouseClick(named(favorites.contentItem, "favoriteCancel"))
        verify(!favorites.opened)
        compare(FakePlatform.requests(linkPath).length, 0)
        compare(toolsBar.calls, [])
    }

    function test_fileTypeChoices_data() {
        return [
            { tag: "low bitrate only", fileType: 2, choices: ["低码"] },
            { tag: "both", fileType: 0, choices: ["低码", "高码"] },
        ]
    }

    function test_fileTypeChoices(data) {
        share.openDialog({ "id": "r1", "name": "clip", "fileType": data.fileType })
        shown(share)
        compare(share.typeBox.model, data.choices)
        compare(share.typeBox.currentText, "低码")
        compare(share.nameField.text, "clip")
        verify(insideWindow(share))
    }

    function test_permanentHighBitrateLink() {
        FakePlatform.reply("POST", sharePath, { "success": true, "shareUrl": "http://links/s/1" })
        share.openDialog({ "id": "r1", "name": "clip", "fileType": 0 })
        shown(share)
        mouseClick(share.foreverChoice)
        verify(share.foreverChoice.checked && !share.customChoice.checked)
        mouseClick(share.typeBox)
        tryCompare(share.typeBox.popup, "opened", true, comesWithin)
        waitForRendering(share.typeBox.popup.contentItem)
        mouseClick(share.typeBox.popup.contentItem.itemAtIndex(1))
        compare(share.typeBox.currentText, "高码")
        mouseClick(share.createButton)
        verify(!share.opened)
        var body = bodies(sharePath)[0]
        compare([body.expireValue, body.fileType, body.resourceName, body.userName],
                [0, 1, "clip", "U1"])
        var success = share.successDialog
        shown(success)
        compare(success.titleBar.height, 50)
        var lines = []
        for (var i = 0; i < 4; ++i)
            lines.push(named(success.contentItem, "shareLinkLine" + i).text)
        compare(lines, ["链接地址：http://links/s/1", "文件名称：clip", "有效期  ：永久", "文件类型：高码"])
        mouseClick(named(success.contentItem, "copyShareLink"))
        verify(!success.opened)
        compare(TestShell.clipboardText(), "http://links/s/1")
    }

    // The days are required while 自定义 is chosen, and kept for the next opening.
    function test_customDays() {
        FakePlatform.reply("POST", sharePath, { "success": true, "shareUrl": "http://links/s/2" })
        share.openDialog({ "id": "r1", "name": "clip", "fileType": 2 })
        shown(share)
        compare(share.daysField.text, "7")
        mouseClick(share.daysField)
        share.daysField.selectAll()
        keyClick(Qt.Key_Backspace)
        verify(!share.createButton.enabled)
        keyClick(Qt.Key_0)
        verify(!share.createButton.enabled)
        keyClick(Qt.Key_Backspace)
        typeText("30")
        verify(share.createButton.enabled)
        mouseClick(share.createButton)
        compare(bodies(sharePath)[0].expireValue, 30)
        shown(share.successDialog)
        compare(named(share.successDialog.contentItem, "shareLinkLine2").text, "有效期  ：30天")
        share.successDialog.close()
        share.openDialog({ "id": "r1", "name": "clip", "fileType": 2 })
        compare(share.daysField.text, "30")
        verify(share.customChoice.checked)
    }

    function test_failedLink() {
        FakePlatform.reply("POST", sharePath, { "success": false, "shareUrl": "http://links/s/3" })
        share.openDialog({ "id": "r1", "name": "clip", "fileType": 2 })
        shown(share)
        mouseClick(share.createButton)
        compare(lastToast(), "创建分享链接失败")
        verify(!share.successDialog.opened)
        verify(share.opened)
    }
}

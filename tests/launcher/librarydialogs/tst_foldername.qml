import QtQuick 2.15
import QtTest 1.15

// The folder-name dialog: new folders and renames over the fake platform.
DialogTestCase {
    id: testCase
    name: "FolderName"

    readonly property string containerPath: "/resourcemanagerservice/api/resource/container"
    property var dialog: null
    property var field: null
    property var confirmButton: null

    function prepare() {
        dialog = make("resourceLib/NewFolderDialog.qml", { "toolsBar": toolsBar })
        field = named(dialog.contentItem, "folderNameField")
        confirmButton = named(dialog.contentItem, "folderNameConfirm")
    }

    function tearDown() {
        dialog.close()
        dialog.destroy()
        TestShell.capRequestTimeouts(0)
    }

    // The platform answers a folder request for the id it carried.
    function answerFolders(success, description) {
        var answer = function (request) {
            var result = { "id": request.body.containerList[0].id, "success": success }
            if (description !== undefined)
                result.description = { "zh": description }
            return { "results": [result] }
        }
        FakePlatform.handle("POST", containerPath, answer)
        FakePlatform.handle("PUT", containerPath, answer)
    }

    function test_newFolder() {
        answerFolders(true)
        dialog.openNewFolderDialog("p1")
        shown(dialog)
        compare(dialog.titleText, "新建文件夹")
        verify(insideWindow(dialog))
        compare(window.movable, false)
        verify(!confirmButton.enabled)
        mouseClick(field)
        typeText("abc")
        verify(confirmButton.enabled)
        for (var i = 0; i < 3; ++i)
            keyClick(Qt.Key_Backspace)
        verify(!confirmButton.enabled)
        typeText("new")
        mouseClick(confirmButton)
        tryVerify(function () { return !dialog.opened }, comesWithin)
        var sent = bodies(containerPath)
        compare(sent.length, 1)
        var container = sent[0].containerList[0]
        verify(/^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/.test(container.id), container.id)
        compare([container.parentId, container.name, container.source], ["p1", "new", "Launcher"])
        compare(toolsBar.calls, ["refresh"])
        compare(window.movable, true)
    }

    function test_selectionReadable_data() {
        return [{ tag: "light", theme: 0 }, { tag: "dark", theme: 1 }]
    }

    // Text chosen in the name field reads well on the selection.
    function test_selectionReadable(data) {
        useTheme(data.theme)
        dialog.openNewFolderDialog("p1")
        shown(dialog)
        mouseClick(field)
        typeText("new")
        selectionReadable(field)
    }

    function test_refused_data() {
        return [
            { tag: "same name", description: "创建失败:对象重名", notice: "同名的文件夹已存在" },
            { tag: "other", description: "<b>名称非法</b>", notice: "<b>名称非法</b>" },
        ]
    }

    // A refused name keeps the dialog open with the platform's reason, shown as plain text.
    function test_refused(data) {
        answerFolders(false, data.description)
        dialog.openNewFolderDialog("p1")
        shown(dialog)
        mouseClick(field)
        typeText("x")
        mouseClick(confirmButton)
        var notice = named(dialog.contentItem, "folderNameNotice")
        tryVerify(function () { return notice.visible }, comesWithin)
        compare(notice.text, data.notice)
        compare(notice.textFormat, Text.PlainText)
        verify(dialog.opened)
        verify(confirmButton.enabled)
        mouseClick(field)
        keyClick(Qt.Key_Backspace)
        verify(!notice.visible)
        compare(toolsBar.calls, [])
    }

    // A request that fails is told in this dialog, by the id it carried; the answer to another
    // dialog's folder (the import dialog's) is not this dialog's.
    function test_foreignAnswers() {
        FakePlatform.handle("POST", containerPath, function (request) {
            var id = request.body.containerList[0].id
            return id === "import-1" ? { "results": [{ "id": id, "success": true }] } : { "status": 500, "body": {} }
        })
        var answers = []
        var record = function (answer) { answers.push(answer) }
        qresModel.createFolderRetSig.connect(record)
        dialog.openNewFolderDialog("p1")
        shown(dialog)
        mouseClick(field)
        typeText("x")
        mouseClick(confirmButton)
        qresModel.createFolder("import-1", "p9", "y")
        tryVerify(function () { return answers.length === 2 }, comesWithin, "both answers")
        qresModel.createFolderRetSig.disconnect(record)
        verify(dialog.opened)
        compare(named(dialog.contentItem, "folderNameNotice").text, "新建文件夹失败:平台处理请求时出错(HTTP 500)")
        verify(confirmButton.enabled)
        compare(toolsBar.calls, [])
    }

    readonly property string pageOf500: "<html><head><title>500 Internal Server Error</title></head><body>boom</body></html>"

    // Each way the platform fails a name is told in the dialog, in the user's words, after the
    // dialog showed that it waits; the dialog stays open, and trying again works.
    function test_platformFails_data() {
        var rows = []
        var actions = [
            { name: "new folder", open: function () { dialog.openNewFolderDialog("p1") }, method: "POST",
              path: containerPath, what: "新建文件夹" },
            { name: "folder rename", open: function () { dialog.openRenameResDialog("r1", "旧", 7, 0, "d1") },
              method: "PUT", path: containerPath, what: "重命名" },
            { name: "resource rename", open: function () { dialog.openRenameResDialog("r1", "旧", 0, 0, "d1") },
              method: "PUT", path: "/resourcemanagerservice/api/resource", what: "重命名" },
        ]
        var faults = [
            { name: "no answer", options: { stall: true }, reason: "平台无应答" },
            { name: "500 error page", options: { status: 500, body: pageOf500, contentType: "text/html" },
              reason: "平台处理请求时出错(HTTP 500)" },
            { name: "200 not JSON", options: { body: "<html>ok</html>", contentType: "text/html" },
              reason: "平台的应答无法识别(HTTP 200)" },
            { name: "200 without results", options: { body: { "results": [] } }, reason: "平台的应答无法识别(HTTP 200)" },
        ]
        for (var a = 0; a < actions.length; ++a) {
            for (var f = 0; f < faults.length; ++f)
                rows.push({ tag: actions[a].name + ", " + faults[f].name, action: actions[a], fault: faults[f] })
        }
        return rows
    }

    function test_platformFails(data) {
        TestShell.capRequestTimeouts(data.fault.options.stall ? 400 : 0)
        FakePlatform.replyWith(data.action.method, data.action.path, data.fault.options)
        data.action.open()
        shown(dialog)
        mouseClick(field)
        keyClick(Qt.Key_End)
        typeText("x")
        mouseClick(confirmButton)
        verify(dialog.waiting)
        verify(dialog.waitSign.opened)
        verify(!confirmButton.enabled)
        var notice = named(dialog.contentItem, "folderNameNotice")
        tryVerify(function () { return notice.visible }, comesWithin)
        compare(notice.text, data.action.what + "失败:" + data.fault.reason)
        verify(dialog.opened)
        verify(!dialog.waiting)
        verify(!dialog.waitSign.opened)
        verify(confirmButton.enabled)
        compare(toolsBar.calls, [])
        // The platform answers again: the same click makes it.
        TestShell.capRequestTimeouts(0)
        answerFolders(true)
        FakePlatform.reply("PUT", "/resourcemanagerservice/api/resource", { "results": [{ "id": "r1", "success": true }] })
        mouseClick(confirmButton)
        tryVerify(function () { return !dialog.opened }, comesWithin)
        verify(!dialog.waitSign.opened)
    }

    function test_resourceRenameRefused_data() {
        return [
            { tag: "with id", answer: { "id": "r1", "success": false, "description": { "zh": "名称重复" } } },
            { tag: "without id", answer: { "success": false, "description": { "zh": "名称重复" } } },
        ]
    }

    // A refusal of a resource's new name is told in the dialog too.
    function test_resourceRenameRefused(data) {
        FakePlatform.reply("PUT", "/resourcemanagerservice/api/resource", { "results": [data.answer] })
        dialog.openRenameResDialog("r1", "旧名", 0, 0, "d1")
        shown(dialog)
        mouseClick(confirmButton)
        var notice = named(dialog.contentItem, "folderNameNotice")
        tryVerify(function () { return notice.visible }, comesWithin)
        compare(notice.text, "名称重复")
        verify(dialog.opened)
        compare(toasts(), [])
    }

    // A resource rename is the only one in flight: an answer that names no resource is its own.
    function test_rename_data() {
        return [
            { tag: "folder", type: 7, path: containerPath,
              calls: ["refresh", "refreshPubRootOrGroup 0 d1"] },
            { tag: "resource", type: 0, path: "/resourcemanagerservice/api/resource", calls: [],
              answer: { "id": "r1", "success": true } },
            { tag: "resource, answer without id", type: 0, path: "/resourcemanagerservice/api/resource", calls: [],
              answer: { "success": true } },
        ]
    }

    function test_rename(data) {
        answerFolders(true)
        if (data.answer)
            FakePlatform.reply("PUT", "/resourcemanagerservice/api/resource", { "results": [data.answer] })
        dialog.openRenameResDialog("r1", "旧名", data.type, 0, "d1")
        shown(dialog)
        compare(dialog.titleText, "重命名")
        compare(field.text, "旧名")
        verify(confirmButton.enabled)
        mouseClick(field)
        keyClick(Qt.Key_End)
        typeText("2")
        mouseClick(confirmButton)
        // Open until the platform confirmed the name.
        verify(dialog.opened)
        tryVerify(function () { return !dialog.opened }, comesWithin)
        tryVerify(function () { return FakePlatform.requests(data.path).length === 1 }, comesWithin)
        var body = bodies(data.path)[0]
        if (data.type === 7)
            compare(body.containerList, [{ "id": "r1", "name": "旧名2" }])
        else
            compare([body.resourceList, body.syncMode], [[{ "id": "r1", "name": "旧名2" }], 1])
        compare(toolsBar.calls, data.calls)
    }

    function test_blankNames_data() {
        return [
            { tag: "new folder", rename: false, path: containerPath },
            { tag: "rename folder", rename: true, path: containerPath },
        ]
    }

    // Names lose their surrounding spaces; a name of spaces alone keeps "确定" disabled, by
    // click and by Enter.
    function test_blankNames(data) {
        answerFolders(true)
        if (data.rename)
            dialog.openRenameResDialog("r1", "   ", 7, 0, "d1")
        else
            dialog.openNewFolderDialog("p1")
        shown(dialog)
        mouseClick(field)
        keyClick(Qt.Key_End)
        typeText("  ")
        verify(field.text !== "" && field.text.trim() === "")
        verify(!confirmButton.enabled)
        keyClick(Qt.Key_Return)
        mouseClick(confirmButton)
        verify(dialog.opened)
        typeText("ab ")
        verify(confirmButton.enabled)
        mouseClick(confirmButton)
        tryVerify(function () { return !dialog.opened }, comesWithin)
        var sent = bodies(data.path)
        compare(sent.length, 1)
        compare(sent[0].containerList[0].name, "ab")
    }
}

import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/js/global.js" as G

// The access-rights dialog and its principal picker over the fake platform.
DialogTestCase {
    id: testCase
    name: "AccessRights"

    readonly property string aclPath: "/resourcemanagerservice/api/resource/getAclContent"
    readonly property string updatePath: "/resourcemanagerservice/api/resource/updateAclContent"
    readonly property string canOperatePath: "/resourcemanagerservice/api/resource/userCanOpearte"
    property var dialog: null

    function setUp() {
        dialog = make("resourceLib/share/ShareDialog.qml")
    }

    function tearDown() {
        TestShell.capRequestTimeouts(0)
        if (dialog.picker.opened)
            dialog.picker.close()
        if (dialog.opened)
            dialog.close()
    }

    function rights(own, inherited) {
        FakePlatform.reply("GET", aclPath, { "aclContentName": own }, "resourceId=r1&needParent=0")
        FakePlatform.reply("GET", aclPath, { "aclContentName": inherited }, "resourceId=f1")
        FakePlatform.reply("POST", updatePath, { "results": [{ "success": true }] })
    }

    function page(list, total) {
        return { "item": { "list": list, "currentPage": 0, "totalNumber": total === undefined ? list.length : total } }
    }

    function principals() {
        FakePlatform.reply("GET", "/authorizeservice/api/role",
                           page([{ "roleid": "r9", "name": "Role <b>X</b>", "description": "d" },
                                 { "roleid": "r2", "name": "Two", "description": "" }]))
        FakePlatform.reply("GET", "/authorizeservice/api/userList",
                           page([{ "id": "u1", "name": "Ann", "workNo": "7" }, { "id": "u2", "name": "Bob", "workNo": "8" }]))
        FakePlatform.reply("GET", "/groupservice/api/groupList", page([{ "id": "g5", "name": "G5", "code": "c" }]))
    }

    function rowTexts() {
        var texts = []
        for (var i = 0; i < dialog.aclList.length; ++i)
            texts.push(dialog.aclList[i])
        return texts
    }

    function rowAt(index) {
        dialog.aclView.positionViewAtIndex(index, 0)
        var row = dialog.aclView.itemAtIndex(index)
        verify(row, "no row " + index)
        return row
    }

    function confirm(staysOpen) {
        mouseClick(named(dialog.contentItem, "aclConfirm"))
        compare(dialog.opened, staysOpen === true)
        var sent = bodies(updatePath)
        compare(sent.length, 1)
        return sent[0]
    }

    // Opening reads the rights of the item and of its folder; names are shown as plain text.
    function test_opening() {
        rights("u1:Ann,10,Viewer;r9:Role <b>X</b>,11,Editor;", "g1:Grp,13,Viewer;")
        dialog.openDialog("r1", "f1", false)
        verify(dialog.opened)
        verify(insideWindow(dialog))
        compare(window.movable, false)
        compare(rowTexts(), ["u1:Ann,10,Viewer", "r9:Role <b>X</b>,11,Editor", "继承自父级的权限", "g1:Grp,13,Viewer"])
        compare(G.aclUserIdList, ["u1"])
        compare(G.aclRoleIdList, ["r9"])
        var second = rowAt(1)
        var shownName = findChild(second, "aclGroupBox")
        compare(shownName.text, "编辑")
        verify(shownName.visible)
        var names = findChild(second, "aclPrincipalName")
        compare(names.text, "Role <b>X</b>")
        compare(names.textFormat, Text.PlainText)
        var inherited = rowAt(3)
        verify(!findChild(inherited, "aclGroupBox").visible)
        compare(findChild(inherited, "aclGroupName").text, "查看")
        compare(FakePlatform.requests(updatePath).length, 0)
        mouseClick(named(dialog.contentItem, "aclCancel"))
        verify(!dialog.opened)
        compare(window.movable, true)
        compare(FakePlatform.requests(updatePath).length, 0)
    }

    // The production page's file list opens its own access-rights dialog through share, once the
    // platform allows the operation, and keeps it for the next call.
    function test_shareFromTheFileList_data() {
        return [
            { tag: "allowed", canOperate: true },
            { tag: "refused", canOperate: false },
        ]
    }

    function test_shareFromTheFileList(data) {
        rights("u1:Ann,10,Viewer;", "g1:Grp,13,Viewer;")
        FakePlatform.reply("POST", canOperatePath,
                           JSON.stringify({ "results": [{ "id": "r1", "canOperate": data.canOperate }] }))
        var fileList = named(window.contentItem, "resoureLibFileListObjectName")
        var before = FakePlatform.requests(canOperatePath).length
        fileList.share("r1", "f1", false)
        var asked = FakePlatform.requests(canOperatePath)
        compare(asked.length, before + 1)
        compare(asked[asked.length - 1].body.operation, "acl")
        compare(asked[asked.length - 1].body.resourceIds, ["r1"])
        if (!data.canOperate) {
            verify(!fileList.aclDialog || !fileList.aclDialog.opened)
            compare(lastToast(), "您没有权限执行该操作")
            return
        }
        var shown = fileList.aclDialog
        verify(shown && shown.opened)
        compare(shown.width, 696)
        compare(shown.height, 500)
        verify(insideWindow(shown))
        compare(window.movable, false)
        compare(shown.aclList, ["u1:Ann,10,Viewer", "继承自父级的权限", "g1:Grp,13,Viewer"])
        mouseClick(named(shown.contentItem, "aclConfirm"))
        verify(!shown.opened)
        var sent = bodies(updatePath)
        compare(sent[sent.length - 1].resourceList, [{ "id": "r1", "aclContent": "u1,10,Viewer;", "inheritAclFlag": 1 }])
        compare(lastToast(), "共享成功")

        fileList.share("r1", "f1", false)
        compare(fileList.aclDialog, shown)
        verify(shown.opened)
        mouseClick(named(shown.contentItem, "aclCancel"))
        verify(!shown.opened)
        compare(window.movable, true)
    }

    function test_confirm_data() {
        return [
            { tag: "inherited rows shown", own: "u1:Ann,10,Viewer;", inherited: "g1:Grp,13,Viewer;", untick: false,
              flag: 1, rows: 3 },
            { tag: "box unticked", own: "u1:Ann,10,Viewer;", inherited: "g1:Grp,13,Viewer;", untick: true,
              flag: 0, rows: 1 },
            // The flag follows the box, also when the folder has no entries to show.
            { tag: "folder without entries", own: "u1:Ann,10,Viewer;", inherited: "", untick: false, flag: 1, rows: 1 },
            { tag: "only inherited", own: "", inherited: "g1:Grp,13,Viewer;", untick: false, flag: 1, rows: 2 },
        ]
    }

    function test_confirm(data) {
        rights(data.own, data.inherited)
        dialog.openDialog("r1", "f1", false)
        if (data.untick)
            mouseClick(dialog.inheritBox)
        compare(dialog.inheritBox.checked, !data.untick)
        compare(dialog.aclList.length, data.rows)
        var body = confirm()
        compare(body.objectMark, 2)
        compare(body.resourceList, [{ "id": "r1", "aclContent": data.own === "" ? "" : "u1,10,Viewer;",
                                      "inheritAclFlag": data.flag }])
        compare(body.wholeAcl, data.own === "" ? "" : "Ann[u1]-查看,")
        compare(lastToast(), "共享成功")
    }

    readonly property var faults: [
        { name: "no answer", options: { stall: true }, reason: "平台无应答" },
        { name: "500 error page", options: { status: 500, contentType: "text/html",
                                             body: "<html><head><title>500 Internal Server Error</title></head></html>" },
          reason: "平台处理请求时出错(HTTP 500)" },
        { name: "200 not JSON", options: { body: "<html>ok</html>", contentType: "text/html" },
          reason: "平台的应答无法识别(HTTP 200)" },
    ]

    function faultRows() {
        var rows = []
        for (var f = 0; f < faults.length; ++f)
            rows.push({ tag: faults[f].name, fault: faults[f] })
        return rows
    }

    // A write the platform refuses or fails is told, with why; the dialog stays open to try again.
    function test_failedWrite_data() {
        return [{ tag: "refused", fault: { options: { body: { "results": [{ "success": false }] } }, reason: "" } }]
                .concat(faultRows())
    }

    function test_failedWrite(data) {
        TestShell.capRequestTimeouts(data.fault.options.stall ? 400 : 0)
        rights("u1:Ann,10,Viewer;", "")
        FakePlatform.replyWith("POST", updatePath, data.fault.options)
        dialog.openDialog("r1", "f1", true)
        var body = confirm(true)
        compare(body.objectMark, 0)
        compare(lastToast(), data.fault.reason === "" ? "共享失败" : "共享失败:" + data.fault.reason)
        verify(!dialog.waiting)
        TestShell.capRequestTimeouts(0)
        FakePlatform.reply("POST", updatePath, { "results": [{ "success": true }] })
        mouseClick(named(dialog.contentItem, "aclConfirm"))
        verify(!dialog.opened)
        compare(lastToast(), "共享成功")
    }

    // Rights that cannot be read are never shown as none (确定 would remove them): the dialog
    // does not open and says why.
    function test_failedRead_data() {
        return faultRows()
    }

    function test_failedRead(data) {
        TestShell.capRequestTimeouts(data.fault.options.stall ? 400 : 0)
        rights("u1:Ann,10,Viewer;", "")
        FakePlatform.replyWith("GET", aclPath, data.fault.options)
        dialog.openDialog("r1", "f1", true)
        verify(!dialog.opened)
        compare(lastToast(), "读取访问权限失败:" + data.fault.reason)
        compare(FakePlatform.requests(updatePath).length, 0)
    }

    // The permission check of the file list that gets no usable answer says so, not that the
    // user lacks the right; the window shows that it waits meanwhile.
    function test_permissionCheckFails_data() {
        return faultRows()
    }

    function test_permissionCheckFails(data) {
        var fileList = named(window.contentItem, "resoureLibFileListObjectName")
        var waited = []
        FakePlatform.handle("POST", canOperatePath, function (request) {
            waited.push(window.loadingOverlay.opened)
            return { "status": 404, "body": {} }
        })
        fileList.share("r1", "f1", false)
        compare(waited, [true])
        verify(!window.loadingOverlay.opened)
        compare(lastToast(), "获取操作权限失败:平台拒绝了请求(HTTP 404)")
        FakePlatform.reset()
        FakePlatform.replyWith("POST", canOperatePath, data.fault.options)
        TestShell.capRequestTimeouts(data.fault.options.stall ? 400 : 0)
        fileList.share("r1", "f1", false)
        compare(lastToast(), "获取操作权限失败:" + data.fault.reason)
        verify(!fileList.aclDialog || !fileList.aclDialog.opened)
    }

    // The drop-down of an own row sets its group, or removes the row at once; only 确定 writes.
    function test_groupChoice() {
        rights("u1:Ann,10,Viewer;r9:Role,11,Editor;", "g1:Grp,13,Viewer;")
        dialog.openDialog("r1", "f1", false)
        var box = findChild(rowAt(0), "aclGroupBox")
        mouseClick(box)
        tryCompare(box.popMenu, "opened", true, comesWithin)
        compare(box.popMenu.count, 3)
        mouseClick(box.popMenu.itemAt(0))
        compare(rowTexts()[0], "u1:Ann,10,Editor")

        box = findChild(rowAt(1), "aclGroupBox")
        mouseClick(box)
        tryCompare(box.popMenu, "opened", true, comesWithin)
        compare(box.popMenu.itemAt(2).text, "删除")
        mouseClick(box.popMenu.itemAt(2))
        compare(rowTexts(), ["u1:Ann,10,Editor", "继承自父级的权限", "g1:Grp,13,Viewer"])
        compare(G.aclRoleIdList, [])
        compare(FakePlatform.requests(updatePath).length, 0)
        compare(confirm().resourceList[0].aclContent, "u1,10,Editor;")
    }

    function pickerRow(panel, index) {
        tryVerify(function () { return panel.rowsView.itemAtIndex(index) !== null }, comesWithin, "no principal row " + index)
        return findChild(panel.rowsView.itemAtIndex(index), "principalBox")
    }

    // Ticks and unticks in the picker: a principal never gets a second entry, an unticked one
    // loses its entry whatever group it holds.
    function test_picker() {
        rights("u1:Ann,10,Viewer;r9:Role <b>X</b>,11,Viewer;", "")
        principals()
        dialog.openDialog("r1", "f1", false)
        mouseClick(named(dialog.contentItem, "addAclButton"))
        var picker = dialog.picker
        verify(picker.opened)
        compare(picker.tabBar.currentIndex, 0)
        compare(FakePlatform.requests("/authorizeservice/api/role")[0].query.pageSize, "10")
        var roles = picker.rolePanel
        compare(roles.rowsView.count, 2)
        verify(pickerRow(roles, 0).checked) // r9 holds an entry
        verify(!pickerRow(roles, 1).checked)
        compare(roles.header.checked, false)
        var nameText = findChild(roles.rowsView.itemAtIndex(0), "principalColumn0")
        compare(nameText.text, "Role <b>X</b>")
        compare(nameText.textFormat, Text.PlainText)

        mouseClick(pickerRow(roles, 1)) // r2 ticked
        mouseClick(pickerRow(roles, 0)) // r9 unticked
        compare(G.checkedRoleIdList, ["r2"])
        compare(G.removeRoleIdList, ["r9"])

        waitForRendering(picker.contentItem)
        mouseClick(named(picker.contentItem, "aclTab1"))
        compare(picker.tabBar.currentIndex, 1)
        var users = picker.userPanel
        var ann = pickerRow(users, 0)
        verify(ann.checked)
        mouseClick(ann) // unticked ...
        mouseClick(ann) // ... and ticked again
        verify(ann.checked)
        mouseClick(pickerRow(users, 1))
        mouseClick(named(picker.contentItem, "pickerConfirm"))
        verify(!picker.opened)
        compare(rowTexts(), ["u1:Ann,10,Viewer", "r2:Two,11,Editor", "u2:Bob,10,Editor"])
        compare(confirm().resourceList[0].aclContent, "u1,10,Viewer;r2,11,Editor;u2,10,Editor;")
    }

    // A cancelled picker keeps its ticks, and shows them when it opens again.
    function test_pickerCancelKeepsTicks() {
        rights("", "")
        principals()
        dialog.openDialog("r1", "f1", false)
        dialog.picker.openDialog()
        mouseClick(pickerRow(dialog.picker.rolePanel, 1))
        mouseClick(named(dialog.picker.contentItem, "pickerCancel"))
        compare(window.movable, false) // the rights dialog is still open
        compare(dialog.aclList, [])
        dialog.picker.openDialog()
        verify(pickerRow(dialog.picker.rolePanel, 1).checked)
        mouseClick(named(dialog.picker.contentItem, "pickerConfirm"))
        compare(rowTexts(), ["r2:Two,11,Editor"])
        // Opening the rights again forgets the ticks.
        dialog.openDialog("r1", "f1", false)
        compare(G.checkedRoleIdList, [])
        compare(dialog.aclList, [])
    }

    // The header box ticks the ten rows of the page; the navigator and the search field ask
    // for pages by name and number.
    function test_principalPages() {
        rights("", "")
        var many = []
        for (var i = 0; i < 12; ++i) // a page longer than asked for
            many.push({ "roleid": "p" + i, "name": "P" + i, "description": "" })
        FakePlatform.reply("GET", "/authorizeservice/api/role", page(many, 25))
        FakePlatform.reply("GET", "/authorizeservice/api/userList", page([]))
        FakePlatform.reply("GET", "/groupservice/api/groupList", {})
        dialog.openDialog("r1", "f1", false)
        dialog.picker.openDialog()
        var roles = dialog.picker.rolePanel
        compare(dialog.picker.groupPanel.rowsView.count, 0) // a failed query shows an empty page
        mouseClick(findChild(roles.header, "principalHeaderBox"))
        compare(G.checkedRoleIdList.length, 10)
        verify(pickerRow(roles, 9).checked)
        verify(!pickerRow(roles, 10).checked)

        var pages = roles.navigator
        compare(pages.itemCount, 25)
        var last = null
        for (var b = 0; b < pages.buttonRow.children.length; ++b) {
            var button = pages.buttonRow.children[b]
            if (button.pageNumber === 2 && button.visible)
                last = button
        }
        verify(last)
        FakePlatform.reply("GET", "/authorizeservice/api/role", page([{ "roleid": "p0", "name": "P0" }], 25))
        mouseClick(last)
        var asked = FakePlatform.requests("/authorizeservice/api/role")
        compare(asked[asked.length - 1].query.currentPage, "1")
        compare(roles.rowsView.count, 1)
        verify(pickerRow(roles, 0).checked) // ticked on the first page
        compare(roles.header.checked, true)

        roles.searchField.forceActiveFocus()
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Return)
        asked = FakePlatform.requests("/authorizeservice/api/role")
        compare(asked[asked.length - 1].query.name, "a")
        mouseClick(named(roles, "principalSearchIcon"))
        compare(FakePlatform.requests("/authorizeservice/api/role").length, asked.length + 1)
    }

    // A second resource whose folder has no entries shows none of the first one's.
    function test_secondResource() {
        rights("u1:Ann,10,Viewer;", "g1:Grp,13,Viewer;")
        dialog.openDialog("r1", "f1", false)
        mouseClick(dialog.inheritBox)
        mouseClick(named(dialog.contentItem, "aclCancel"))
        FakePlatform.reply("GET", aclPath, { "aclContentName": "" }, "resourceId=r2&needParent=0")
        FakePlatform.reply("GET", aclPath, {}, "resourceId=f2")
        dialog.openDialog("r2", "f2", true)
        compare(dialog.aclList, [])
        compare(dialog.inheritBox.checked, true)
    }

    // The tree rows' check box, the one descendant with a check state.
    function checkBoxIn(item) {
        for (var i = 0; i < item.children.length; ++i) {
            var child = item.children[i]
            if (child.checkState !== undefined)
                return child
            var found = checkBoxIn(child)
            if (found)
                return found
        }
        return null
    }

    // The organisation tab fills when the tree arrives: units with entries ticked, the third
    // level added on expansion; a ticked unit gets an "Editor" entry.
    function test_organisationTab() {
        rights("o2:Dept,12,Viewer;", "")
        principals()
        FakePlatform.reply("GET", "/authorizeservice/api/organizationTree/T1", { "item": { "id": "root", "children": [
            { "id": "o1", "name": "Org", "children": [
                { "id": "o2", "name": "Dept", "children": [{ "id": "o3", "name": "<u>Team</u>", "children": [] }] }] }] } })
        dialog.openDialog("r1", "f1", false)
        var picker = dialog.picker
        picker.openDialog()
        shown(picker)
        tryVerify(function () { return picker.organizationLoader.status === Loader.Ready }, comesWithin, "organisation tab")
        mouseClick(named(picker.contentItem, "aclTab2"))
        compare(picker.tabBar.currentIndex, 2)
        var tree = picker.organizationLoader.item.tree
        var dept = treeRow(tree, "o1/o2")
        var labels = []
        for (var i = 0; i < tree.rowItems.length; ++i)
            labels.push(tree.rowItems[i].displayText + (tree.rowItems[i].displayChecked ? "+" : ""))
        compare(labels, ["Org", "Dept+"])
        mouseClick(findChild(dept, "treeWidgetIndicator"))
        var team = treeRow(tree, "o1/o2/o3")
        mouseClick(checkBoxIn(team))
        compare(G.checkedOrgIdList, ["o3"])
        compare(G.checkedOrgNameList, ["<u>Team</u>"])
        mouseClick(named(picker.contentItem, "pickerConfirm"))
        compare(rowTexts(), ["o2:Dept,12,Viewer", "o3:<u>Team</u>,12,Editor"])
    }
}

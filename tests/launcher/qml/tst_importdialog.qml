import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/js/global.js" as G
import "qrc:/qml/js/util.js" as Util

// The import dialog of the real main window over the real upload manager and task database.
TestCase {
    id: testCase
    name: "ImportDialog"
    when: windowShown

    property var window: null
    property var dialog: null

    function lastToastText() {
        var toasts = window.toastManager.toastArray
        return toasts.length > 0 ? toasts[toasts.length - 1].text : ""
    }

    function openWith(paths) {
        dialog.openDialog(0, false)
        dialog.addUploadImportFileArray(paths, false)
        dialog.updateClassTagCategory()
        dialog.catlogPanel.syncCheckedFromList()
        window.notifyRefreshUpFileList()
        dialog.getLastSelectFolderRecord()
        tryCompare(dialog, "opened", true, comesWithin)
    }

    function row(index) {
        var list = findChild(dialog.contentItem, "importFileList")
        list.positionViewAtIndex(index, 0)
        for (var i = 0; i < list.contentItem.children.length; ++i) {
            var node = list.contentItem.children[i]
            if (node.file && node.file === dialog.fileListPanel.files[index])
                return node
        }
        return null
    }

    function initTestCase() {
        var component = Qt.createComponent("qrc:/qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        TestShell.setLoginUser("T1", "U1")
        window.show("init")
        waitForRendering(window.contentItem)
        dialog = G.importFileDialog
        verify(dialog)
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin, "a platform request outlived its case")
    }

    function cleanupTestCase() {
        TestShell.sql("delete from TSK_UPLOAD")
        Util.hideDesktopWidget()
        window.destroy()
    }

    function init() {
        TestShell.sql("delete from TSK_UPLOAD")
        TestShell.clearQmlWarnings()
    }

    function cleanup() {
        TestShell.reopenFolders()
        var picker = dialog.folderDialogLoader.item
        if (picker && picker.opened)
            picker.close()
        if (dialog.opened)
            dialog.closeDialog()
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin, "a platform request outlived its case")
        compare(TestShell.takeQmlWarnings(), [])
    }

    function test_separatedTracksAreGrouped() {
        openWith(["/m/Show_V0.mp4", "/m/Show_A2.wav", "/m/Show_A1.wav", "/m/Show_V0.txt", "/m/Talk_A1.wav"])
        var list = Util.uploadImportFileList
        compare(list.map(function (f) { return f.fileName }), ["Show_V0.mp4", "Show_V0.txt", "Talk_A1.wav"])
        var video = list[0]
        compare(video.resourceName, "Show_")
        compare(video.children.map(function (f) { return f.fileName }), ["Show_A1.wav", "Show_A2.wav"])
        compare(video.children[0].resourceId, video.resourceId)
        compare(video.children[0].resourceName, "Show_")
        compare(video.children[0].type, 1)
        compare(list[1].parentid, video.id)
        compare(list[1].type, 100)
        compare(list[2].isVASeparate, false)
        // The text file is attached, not listed.
        compare(dialog.fileListPanel.files.map(function (f) { return f.fileName }), ["Show_V0.mp4", "Talk_A1.wav"])
        verify(row(0).checkBox.checked)
        verify(video.tags.length > 0)
    }

    function test_ctrlASelectsFieldText_data() {
        return [
            { tag: "resource name", name: "importResourceName", typed: "" },
            { tag: "description", name: "importDescription", typed: "ab" },
        ]
    }

    // Ctrl+A selects the text of the focused field, not the library's list behind the dialog.
    function test_ctrlASelectsFieldText(data) {
        openWith(["/m/one.mp4"])
        var field = findChild(dialog.contentItem, data.name)
        mouseClick(field)
        verify(field.activeFocus)
        for (var i = 0; i < data.typed.length; ++i)
            keyClick(data.typed.charAt(i))
        keyClick(Qt.Key_A, Qt.ControlModifier)
        verify(field.text !== "")
        compare(field.selectedText, field.text)
        verify(!G.panToolsBarCombId.checkAllBox.checked)
    }

    function test_nameFieldAndDescriptionOfCheckedFiles() {
        openWith(["/m/one.mp4", "/m/two.mp4"])
        var field = findChild(dialog.contentItem, "importResourceName")
        compare(field.text, "one")
        mouseClick(row(1).checkBox)
        compare(dialog.catlogPanel.checkedIds.length, 2)
        compare(field.text, "保持原有")
        verify(!field.enabled)
        mouseClick(row(0).checkBox)
        compare(field.text, "two")
        verify(field.enabled)
        mouseClick(row(0).checkBox)
        var description = findChild(dialog.contentItem, "importDescription")
        description.forceActiveFocus()
        keyClick(Qt.Key_A)
        compare(Util.uploadImportFileList[0].metadata["描述"], "a")
        keyClick(Qt.Key_B)
        compare(Util.uploadImportFileList[0].metadata["描述"], "ab")
        compare(Util.uploadImportFileList[1].metadata["描述"], "ab")
        // Deleting the text clears the description, down to the last character.
        keyClick(Qt.Key_Backspace)
        keyClick(Qt.Key_Backspace)
        compare(description.text, "")
        compare(Util.uploadImportFileList[0].metadata["描述"], "")
        compare(Util.uploadImportFileList[1].metadata["描述"], "")
        keyClick(Qt.Key_X)
        keyClick(Qt.Key_Y)
        mouseClick(row(0).checkBox)
        mouseClick(field)
        field.selectAll()
        keyClick(Qt.Key_N)
        compare(Util.uploadImportFileList[1].resourceName, "n")
        compare(Util.uploadImportFileList[1].metadata["正题名"], "n")
        compare(Util.uploadImportFileList[0].resourceName, "one")
    }

    function test_tagsOfOneAndOfSeveralFiles() {
        openWith(["/m/one.mp4", "/m/two.mp4"])
        var tags = dialog.catlogPanel.tagRepeater
        tryCompare(tags, "count", 4, comesWithin)
        var person = tags.itemAt(0)
        compare(person.tagData.name, "人物")
        person.input.forceActiveFocus()
        keyClick(Qt.Key_L)
        keyClick(Qt.Key_I)
        keyClick(Qt.Key_Return)
        compare(Util.uploadImportFileList[0].tags[0].tags, ["li"])
        compare(Util.uploadImportFileList[1].tags[0].tags, [])
        // Both checked: a tag goes to each; the row shows what they share.
        mouseClick(row(1).checkBox)
        person = tags.itemAt(0)
        compare(person.chips.count, 0)
        person.input.forceActiveFocus()
        keyClick(Qt.Key_W)
        keyClick(Qt.Key_Enter)
        compare(Util.uploadImportFileList[0].tags[0].tags, ["li", "w"])
        compare(Util.uploadImportFileList[1].tags[0].tags, ["w"])
        mouseClick(row(0).checkBox)
        person = tags.itemAt(0)
        compare(person.chips.count, 1)
        // Backspace in the empty input takes the last tag away.
        person.input.forceActiveFocus()
        keyClick(Qt.Key_Backspace)
        compare(Util.uploadImportFileList[1].tags[0].tags, [])
    }

    function test_submissionChecks_data() {
        return [
            { tag: "no file", paths: [], folder: "_PUBLIC_DOMAIN_", canUpload: true, toast: "提交上传文件为空" },
            { tag: "group root", paths: ["/m/a.mp4"], folder: "_GROUP_DOMAIN_", canUpload: true, toast: "不能上传到群里根目录下" },
            { tag: "no folder", paths: ["/m/a.mp4"], folder: "", canUpload: true, toast: "请选择目标文件夹" },
            { tag: "refused folder", paths: ["/m/a.mp4"], folder: "f1", canUpload: false, toast: "不能上传到该目录下" },
        ]
    }

    function test_submissionChecks(data) {
        openWith(data.paths)
        dialog.targetFolderId = data.folder
        dialog.canUpload = data.canUpload
        mouseClick(dialog.confirmButton)
        compare(lastToastText(), data.toast)
        verify(dialog.opened)
        compare(TestShell.sql("select count(*) from TSK_UPLOAD"), 0)
    }

    function test_sixtyFilesGoInPagesOf25() {
        var paths = []
        for (var i = 0; i < 60; ++i)
            paths.push(TestShell.makeFile("clip" + i + ".mp4"))
        openWith(paths)
        testCase.rowsAtToast = -1
        var toasts = window.toastManager
        function noteRows() { testCase.rowsAtToast = TestShell.sql("select count(*) from TSK_UPLOAD") }
        toasts.showNext.connect(noteRows)
        mouseClick(dialog.confirmButton)
        tryCompare(dialog, "opened", false, comesWithin)
        tryCompare(testCase, "rowsAtToast", 60, comesWithin)
        toasts.showNext.disconnect(noteRows)
        // What the toast counts is in the table when it shows; only the reservations wait.
        // A reservation answered meanwhile may add its own toast after it.
        verify(window.toastManager.toastArray.some(function (t) {
            return t.text === "提交了60条上传任务,可以到任务页签下查看" }), lastToastText())
        compare(Util.uploadImportFileList.length, 0)
        compare(TestShell.sql("select count(distinct TARGETFOLDERID) from TSK_UPLOAD"), 1)
        compare(TestShell.sql("select TARGETFOLDERID from TSK_UPLOAD"), "_PUBLIC_DOMAIN_")
        QUploadModel.clearUploadTaskByStatus("1,2,3,4,5", "")
    }

    property int rowsAtToast: -1


    // A file gone before 确定 is named, and not counted; the counts follow the table.
    function test_missingFileIsNamedAndNotCounted() {
        var video = TestShell.makeFile("Show_V0.mp4")
        var paths = [video, video.replace("Show_V0.mp4", "Show_V0.txt"), TestShell.makeFile("b.mp4"),
                     TestShell.writableFolder() + "/gone.mp4"]
        TestShell.makeFile("Show_V0.txt")
        openWith(paths)
        var counts = []
        function noteCounts(running, finished) { counts.push(Number(running)) }
        QUploadModel.notifyTaskCount.connect(noteCounts)
        mouseClick(dialog.confirmButton)
        tryCompare(dialog, "opened", false, comesWithin)
        var expected = "提交了2条上传任务,可以到任务页签下查看;1个文件未能提交(文件不存在或无法读取):gone.mp4"
        tryVerify(function () {
            return window.toastManager.toastArray.some(function (t) { return t.text === expected })
        }, comesWithin, lastToastText())
        var shown = window.toastManager.toastArray.filter(function (t) { return t.text === expected })[0]
        compare(findChild(shown, "toastText").textFormat, Text.PlainText)
        compare(TestShell.sql("select count(*) from TSK_UPLOAD where PARENTID=''"), 2)
        verify(counts.length > 0)
        compare(counts[counts.length - 1], 2)
        QUploadModel.clearUploadTaskByStatus("1,2,3,4,5", "")
        compare(counts[counts.length - 1], 0)
        QUploadModel.notifyTaskCount.disconnect(noteCounts)
    }

    // The rule restored from the settings is the rule the task is stored with.
    function test_restoredIngestRuleIsSubmitted() {
        TestShell.adoptMainWindow(window)
        FakePlatform.reply("GET", "/resourcemanagerservice/resource/config/in", {
            "scpInList": [{ "id": "scp-a", "name": "第一规则", "fileNameRule": 1 },
                          { "id": "scp-b", "name": "第二规则", "fileNameRule": 2 }] })
        BaseSlotsClass.loadScpInList(false)
        tryVerify(function () { return G.scpInList.length === 2 }, comesWithin)
        G.scpInId = ""
        G.fileNameRule = ""
        var saved = JSON.parse(BaseSlotsClass.getMySetting() || "{}") || {}
        saved.lastScpInIndex = 1
        BaseSlotsClass.saveOrUpdateMySetting(JSON.stringify(saved))
        openWith([TestShell.makeFile("rule.mp4")])
        var combo = findChild(dialog.contentItem, "importScpIn")
        compare(combo.currentText, "第二规则")
        mouseClick(dialog.confirmButton)
        tryCompare(dialog, "opened", false, comesWithin)
        tryVerify(function () { return TestShell.sql("select count(*) from TSK_UPLOAD") === 1 }, comesWithin)
        compare(TestShell.sql("select SCPINID from TSK_UPLOAD"), "scp-b")
        compare(TestShell.sql("select FILENAMERULE from TSK_UPLOAD"), 2)
        QUploadModel.clearUploadTaskByStatus("1,2,3,4,5", "")
        FakePlatform.reset()
    }

    // A saved rule the platform no longer offers is not shown, and 确定 asks for one instead of
    // submitting another.
    function test_ruleNoLongerOfferedIsAskedFor() {
        TestShell.adoptMainWindow(window)
        FakePlatform.reply("GET", "/resourcemanagerservice/resource/config/in", {
            "scpInList": [{ "id": "scp-a", "name": "第一规则", "fileNameRule": 1 },
                          { "id": "scp-b", "name": "第二规则", "fileNameRule": 2 }] })
        BaseSlotsClass.loadScpInList(false)
        tryVerify(function () { return G.scpInList.length === 2 }, comesWithin)
        G.scpInId = ""
        G.fileNameRule = ""
        var saved = JSON.parse(BaseSlotsClass.getMySetting() || "{}") || {}
        saved.lastScpInIndex = 5
        BaseSlotsClass.saveOrUpdateMySetting(JSON.stringify(saved))
        var combo = findChild(dialog.contentItem, "importScpIn")
        var rules = G.scpInList
        openWith([TestShell.makeFile("gone-rule.mp4")])
        // The opening asks for the rules again; their answer rebuilds the box's entries.
        tryVerify(function () { return G.scpInList !== rules }, comesWithin)
        // Every answer rebuilds the entries: the menu is used once none is under way.
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin)
        compare(combo.text, "请选择")
        mouseClick(dialog.confirmButton)
        compare(lastToastText(), "请选择入库规则")
        verify(dialog.opened)
        compare(TestShell.sql("select count(*) from TSK_UPLOAD"), 0)
        mouseClick(combo)
        tryCompare(combo.popMenu, "opened", true, comesWithin)
        var entry = null
        // The entries are laid out on the first frame of the open menu.
        tryVerify(function () {
            entry = combo.popMenu.itemAt(1)
            return entry !== null && entry.mapToItem(combo.popMenu.itemAt(0), 0, 0).y >= entry.height
        }, comesWithin)
        mouseClick(entry)
        compare(combo.text, "第二规则")
        mouseClick(dialog.confirmButton)
        tryCompare(dialog, "opened", false, comesWithin)
        tryVerify(function () { return TestShell.sql("select count(*) from TSK_UPLOAD") === 1 }, comesWithin)
        compare(TestShell.sql("select SCPINID from TSK_UPLOAD"), "scp-b")
        compare(TestShell.sql("select FILENAMERULE from TSK_UPLOAD"), 2)
        compare(JSON.parse(BaseSlotsClass.getMySetting()).lastScpInIndex, 1)
        QUploadModel.clearUploadTaskByStatus("1,2,3,4,5", "")
        FakePlatform.reset()
    }

    function folderOf(path) {
        return path.substring(0, path.lastIndexOf("/"))
    }

    // A folder with loops in it is walked beside the window: the dialog shows that it counts,
    // takes no 确定 meanwhile, and then lists each file once.
    function test_folderImportCountsThenListsEachFileOnce() {
        if (Qt.platform.os === "windows")
            skip("folder links need privileges on this system")
        var folder = folderOf(TestShell.makeFile("loops/a.mp4"))
        TestShell.makeFile("loops/sub/b.wav")
        verify(TestShell.makeLink(".", folder + "/self"))
        verify(TestShell.makeLink("..", folder + "/sub/up"))
        TestShell.holdFolderListing()
        dialog.importFolderInAllFilesTo(["file://" + folder], 0, false)
        tryCompare(dialog, "opened", true, comesWithin)
        var counting = findChild(dialog.contentItem, "importCounting")
        verify(counting.visible)
        compare(findChild(counting, "importCountingText").text, "正在统计文件夹中的文件,已找到0个")
        tryVerify(function () { return TestShell.heldFolderListings() === 1 }, comesWithin)
        // The walk waits; the window answers, and 确定 takes nothing yet.
        var toasts = window.toastManager.toastArray.length
        mouseClick(dialog.confirmButton)
        verify(dialog.opened)
        compare(window.toastManager.toastArray.length, toasts)
        TestShell.releaseFolderListing()
        tryCompare(counting, "visible", false, comesWithin)
        compare(dialog.fileListPanel.files.map(function (f) { return f.fileName }), ["a.mp4", "b.wav"])
        compare(dialog.importFolderDir, folder)
        mouseClick(dialog.confirmButton)
        tryCompare(dialog, "opened", false, comesWithin)
        tryVerify(function () { return TestShell.sql("select count(*) from TSK_UPLOAD where PARENTID=''") === 2 }, comesWithin)
        QUploadModel.clearUploadTaskByStatus("1,2,3,4,5", "")
    }

    // Closed while it counts, the folder adds nothing; a folder over the limit is refused whole.
    function test_folderImportClosedOrOverTheLimit() {
        var folder = folderOf(TestShell.makeFile("many/a.mp4"))
        TestShell.makeFile("many/b.mp4")
        TestShell.makeFile("many/c/d.mp4")
        TestShell.holdFolderListing()
        dialog.importFolderInAllFilesTo(["file://" + folder], 0, false)
        tryVerify(function () { return TestShell.heldFolderListings() === 1 }, comesWithin)
        mouseClick(findChild(dialog.contentItem, "importCancelButton"))
        tryCompare(dialog, "opened", false, comesWithin)
        TestShell.releaseFolderListing()

        TestShell.setFolderListingLimit(2)
        dialog.importFolderInAllFilesTo(["file://" + folder], 0, false)
        tryCompare(findChild(dialog.contentItem, "importCounting"), "visible", false, comesWithin)
        compare(lastToastText(), "文件夹中的文件超过2个,请分批导入")
        compare(Util.uploadImportFileList.length, 0)
        compare(dialog.importFolderDir, "")
        TestShell.setFolderListingLimit(10000)
    }

    // A folder the user may not enter is named when the import lists its folder; the files of
    // the others are listed and submitted.
    function test_unreadableFolderIsNamed() {
        var folder = folderOf(TestShell.makeFile("shut/a.mp4"))
        TestShell.makeFile("shut/open/b.wav")
        TestShell.makeFile("shut/secret/c.mp4")
        TestShell.makeFile("shut/secret/deeper/d.mp4")
        verify(TestShell.closeFolder(folder + "/secret"))
        if (TestShell.canListFolder(folder + "/secret"))
            skip("this process reads folders whatever their permissions")
        dialog.importFolderInAllFilesTo(["file://" + folder], 0, false)
        tryCompare(dialog, "opened", true, comesWithin)
        tryCompare(dialog, "counting", false, comesWithin)
        compare(dialog.fileListPanel.files.map(function (f) { return f.fileName }), ["a.mp4", "b.wav"])
        verify(window.toastManager.toastArray.some(function (t) {
            return t.text === "1个文件夹无法读取,其中的文件未导入:shut/secret" }), lastToastText())
        mouseClick(dialog.confirmButton)
        tryCompare(dialog, "opened", false, comesWithin)
        tryVerify(function () { return TestShell.sql("select count(*) from TSK_UPLOAD where PARENTID=''") === 2 }, comesWithin)
        QUploadModel.clearUploadTaskByStatus("1,2,3,4,5", "")
    }

    function test_refusedFolderBringsNoEarlierFiles_data() {
        return [
            { tag: "dialog closed before", openWith: "" },
            { tag: "dialog open with a file", openWith: "kept.mp4" },
        ]
    }

    // After an import went in, a folder over the limit shows no files of that import: a dialog
    // opened for it goes again, one that was open keeps its own files, and 确定 submits those.
    function test_refusedFolderBringsNoEarlierFiles(data) {
        var first = folderOf(TestShell.makeFile("earlier/one.mp4"))
        TestShell.makeFile("earlier/two.mp4")
        dialog.importFolderInAllFilesTo(["file://" + first], 0, false)
        tryCompare(dialog, "opened", true, comesWithin)
        tryCompare(findChild(dialog.contentItem, "importCounting"), "visible", false, comesWithin)
        compare(dialog.fileListPanel.files.length, 2)
        mouseClick(dialog.confirmButton)
        tryCompare(dialog, "opened", false, comesWithin)
        tryVerify(function () { return TestShell.sql("select count(*) from TSK_UPLOAD where PARENTID=''") === 2 }, comesWithin)
        // What the import asks of the platform is answered before the next one begins.
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin)

        if (data.openWith !== "") {
            dialog.openImportFileDialog(["file://" + TestShell.makeFile(data.openWith)], 0, false)
            tryCompare(dialog, "opened", true, comesWithin)
        }
        compare(qUploadModelLimit(), 10000)
        var big = TestShell.makeEmptyFiles("big", qUploadModelLimit() + 1)
        verify(big !== "")
        var refusal = "文件夹中的文件超过" + qUploadModelLimit() + "个,请分批导入"
        var shown = data.openWith === "" ? [] : [data.openWith]
        dialog.importFolderInAllFilesTo(["file://" + big], 0, false)
        // While the folder is counted the list shows what this opening holds, and nothing else.
        compare(dialog.fileListPanel.files.map(function (f) { return f.fileName }), shown)
        tryCompare(dialog, "counting", false, comesWithin)
        compare(lastToastText(), refusal)
        if (data.openWith === "") {
            tryCompare(dialog, "opened", false, comesWithin)
            compare(dialog.fileListPanel.files.length, 0)
            compare(Util.uploadImportFileList.length, 0)
            QUploadModel.clearUploadTaskByStatus("1,2,3,4,5", "")
            return
        }
        verify(dialog.opened)
        compare(dialog.fileListPanel.files.map(function (f) { return f.fileName }), shown)
        mouseClick(dialog.confirmButton)
        tryCompare(dialog, "opened", false, comesWithin)
        tryVerify(function () {
            return window.toastManager.toastArray.some(function (t) {
                return t.text === "提交了1条上传任务,可以到任务页签下查看" })
        }, comesWithin, lastToastText())
        tryVerify(function () { return TestShell.sql("select count(*) from TSK_UPLOAD where PARENTID=''") === 3 }, comesWithin)
        QUploadModel.clearUploadTaskByStatus("1,2,3,4,5", "")
    }

    function qUploadModelLimit() {
        return dialog.qUploadModel.folderListingLimit()
    }

    // 添加 brings more files; the folder the user picked stays the target.
    function test_addingKeepsThePickedFolder() {
        var savedSettings = BaseSlotsClass.getMySetting()
        dialog.openImportFileDialog([TestShell.makeFile("k1.mp4")], 0, false)
        tryCompare(dialog, "opened", true, comesWithin)
        dialog.selectedFolder({ "folderId": "picked", "domainType": 2, "canUpload": true, "path": "个人空间\\Picked",
                                "targetDomainId": "", "inSelectFolder": true,
                                "selectFolderTreeIds": ["U1", "picked"] })
        dialog.openImportFileDialog([TestShell.makeFile("k2.mp4")], 180, false)
        compare(Util.uploadImportFileList.length, 2)
        compare(dialog.targetFolderId, "picked")
        compare(dialog.targetDomainType, 2)
        compare(dialog.uploadPath, "个人空间\\Picked")
        // A new opening starts from the library's folder again.
        dialog.closeDialog()
        tryCompare(dialog, "opened", false, comesWithin)
        dialog.openImportFileDialog([TestShell.makeFile("k3.mp4")], 0, false)
        compare(dialog.targetFolderId, G.selectedTreeModelJsonData.folderId)
        BaseSlotsClass.saveOrUpdateMySetting(savedSettings)
    }

    // Check-all checks the listed files; the attached text file stays with its video.
    function test_checkAllLeavesAttachmentsAndTags() {
        openWith(["/m/Show_V0.mp4", "/m/Show_V0.txt", "/m/b.mp4"])
        tryCompare(dialog.catlogPanel.tagRepeater, "count", 4, comesWithin)
        mouseClick(findChild(dialog.contentItem, "importCheckAll"))
        var list = Util.uploadImportFileList
        compare(list[1].fileName, "Show_V0.txt")
        verify(list[0].checked)
        verify(list[2].checked)
        verify(!list[1].checked)
        compare(dialog.catlogPanel.checkedIds.length, 2)
        tryCompare(dialog.catlogPanel.tagRepeater, "count", 4, comesWithin)
    }

    // The rules arrive while the dialog is open: the saved one is shown, and submitted.
    function test_ruleArrivingWhileOpenIsShownAndSubmitted() {
        TestShell.adoptMainWindow(window)
        G.scpInList = []
        G.scpInId = ""
        G.fileNameRule = ""
        var saved = JSON.parse(BaseSlotsClass.getMySetting() || "{}") || {}
        saved.lastScpInIndex = 1
        BaseSlotsClass.saveOrUpdateMySetting(JSON.stringify(saved))
        FakePlatform.reply("GET", "/resourcemanagerservice/resource/config/in", {
            "scpInList": [{ "id": "scp-a", "name": "第一规则", "fileNameRule": 1 },
                          { "id": "scp-b", "name": "第二规则", "fileNameRule": 2 }] })
        openWith([TestShell.makeFile("late.mp4")])
        var combo = findChild(dialog.contentItem, "importScpIn")
        tryCompare(combo, "currentText", "第二规则", comesWithin)
        mouseClick(dialog.confirmButton)
        tryCompare(dialog, "opened", false, comesWithin)
        tryVerify(function () { return TestShell.sql("select count(*) from TSK_UPLOAD") === 1 }, comesWithin)
        compare(TestShell.sql("select SCPINID from TSK_UPLOAD"), "scp-b")
        QUploadModel.clearUploadTaskByStatus("1,2,3,4,5", "")
        FakePlatform.reset()
    }

    // A class all checked files share is shown even when the class list lacks it.
    function test_sharedClassNotInListIsNamed() {
        var names = G.combBoxResTypeNames
        var types = G.combBoxResTypes
        G.combBoxResTypeNames = ["图片"]
        G.combBoxResTypes = [3]
        window.notifyUpdateResClassify()
        openWith(["/m/a.mp4", "/m/b.png"])
        var combo = findChild(dialog.contentItem, "importClassify")
        mouseClick(row(1).checkBox)
        compare(combo.text, "保持原有")
        verify(!combo.enabled)
        mouseClick(row(1).checkBox)
        compare(combo.text, "视音频")
        verify(combo.enabled)
        mouseClick(row(0).checkBox)
        compare(combo.text, "请选择")
        G.combBoxResTypeNames = names
        G.combBoxResTypes = types
        window.notifyUpdateResClassify()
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

    function readable(what, text, back) {
        var ratio = contrast(text, back)
        verify(ratio >= 4.5, what + ": " + text + " on " + back + " is " + ratio.toFixed(2) + ":1")
    }

    function test_readableInBothThemes_data() {
        return [{ tag: "light", theme: 0 }, { tag: "dark", theme: 1 }]
    }

    // Labels, tag inputs and the row under the pointer stay readable (4.5:1) in both themes.
    function test_readableInBothThemes(data) {
        var config = window.config
        config.animateChanges = false
        config.currentTheme = data.theme
        openWith(["/m/one.mp4"])
        var back = config.dialogBackColor
        var tags = dialog.catlogPanel.tagRepeater
        tryCompare(tags, "count", 4, comesWithin)
        for (var i = 0; i < tags.count; ++i) {
            var tag = tags.itemAt(i)
            readable("tag label " + tag.label.text, tag.label.color, back)
            readable("tag input", tag.input.color, tag.fieldColor)
            var hint = findChild(tag, "tagInputHint")
            verify(hint.visible)
            readable("tag hint", hint.color, tag.fieldColor)
        }
        var header = dialog.fileListPanel.nodeHeader
        for (var h = 0; h < header.children.length; ++h) {
            var title = header.children[h]
            if (title.text !== undefined && title.color !== undefined && title.text !== "")
                readable("header " + title.text, title.color, header.color)
        }
        var name = findChild(dialog.contentItem, "importResourceName")
        readable("selected resource name", name.selectedTextColor, name.selectionColor)
        var node = row(0)
        mouseMove(node, node.width - 20, node.height / 2)
        tryVerify(function () { return String(node.color) !== String(Qt.rgba(0, 0, 0, 0)) }, comesWithin)
        readable("hovered row", node.nameText.color, node.color)
        config.currentTheme = 0
        config.animateChanges = true
    }

    // Names are shown as they are, never as markup.
    function test_namesArePlainText() {
        openWith(["/m/<i>markup&amp;.mp4"])
        var node = row(0)
        compare(node.nameText.text, "<i>markup&amp;.mp4")
        compare(node.nameText.textFormat, Text.PlainText)
    }

    function treeRow(tree, path) {
        var found = null
        tryVerify(function () { found = findChild(tree, "treeWidgetRow_" + path); return found !== null }, comesWithin)
        return found
    }

    function test_folderPicker() {
        FakePlatform.setFolders({
            "_PUBLIC_DOMAIN_": [{ "id": "p1", "name": "P1", "hasChildren": false }],
            "U1": [],
            "_GROUP_DOMAIN_": [{ "id": "g1", "name": "G1", "hasChildren": true, "domainType": 1 }],
            "g1": [{ "id": "sub", "name": "Sub", "hasChildren": false, "domainType": 1 }]
        })
        G.userId = "U1"
        openWith(["/m/a.mp4"])
        mouseClick(dialog.openFolderButton)
        var picker = dialog.folderDialogLoader.item
        tryCompare(picker, "opened", true, comesWithin)
        var tree = picker.tree
        tryCompare(picker, "listingsOnTheirWay", 0, comesWithin)
        compare(tree.rootItem.subNodes.map(function (n) { return n.displayText }), ["个人空间", "公共空间", "项目空间"])
        // Nothing saved and no library path: the public root is chosen and opened.
        compare(tree.currentItem.itemID, "_PUBLIC_DOMAIN_")
        verify(treeRow(tree, "/_PUBLIC_DOMAIN_/p1"))
        mouseClick(treeRow(tree, "/_GROUP_DOMAIN_"))
        compare(tree.currentItem.itemID, "_GROUP_DOMAIN_")
        mouseClick(findChild(picker.contentItem, "folderConfirmButton"))
        compare(lastToastText(), "不能上传到该目录下,请重新选择")
        verify(picker.opened)
        mouseClick(findChild(treeRow(tree, "/_GROUP_DOMAIN_"), "treeWidgetIndicator"))
        mouseClick(findChild(treeRow(tree, "/_GROUP_DOMAIN_/g1"), "treeWidgetIndicator"))
        mouseClick(treeRow(tree, "/_GROUP_DOMAIN_/g1/sub"))
        mouseClick(findChild(picker.contentItem, "folderConfirmButton"))
        tryCompare(picker, "opened", false, comesWithin)
        compare(dialog.targetFolderId, "sub")
        compare(dialog.targetDomainId, "g1")
        compare(dialog.targetDomainType, 1)
        compare(dialog.uploadPath, "项目空间\\G1\\Sub")
        compare(dialog.inSelectFolder, true)
        var saved = JSON.parse(BaseSlotsClass.getMySetting())
        compare(saved.selectFolderTreeIds, ["_GROUP_DOMAIN_", "g1", "sub"])
        compare(saved.lastFolderName, "项目空间\\G1\\Sub")
        // The saved path is followed down again on the next opening.
        mouseClick(dialog.openFolderButton)
        tryCompare(picker, "opened", true, comesWithin)
        tryCompare(picker, "listingsOnTheirWay", 0, comesWithin)
        compare(tree.currentItem.itemID, "sub")
        mouseClick(findChild(picker.contentItem, "folderCancelButton"))
        tryCompare(picker, "opened", false, comesWithin)
        FakePlatform.reset()
    }

    function test_folderPickerShowsAtOnceAndSaysWhy_data() {
        return [
            { tag: "no answer", options: { stall: true }, reason: "平台无应答" },
            { tag: "500 with an error page", options: { status: 500, body: "<html><h1>内部错误</h1></html>",
                                                        contentType: "text/html" }, reason: "平台返回错误 500" },
            { tag: "200 that is not JSON", options: { body: "<html>维护中</html>", contentType: "text/html" },
              reason: "平台返回的内容无法识别" },
        ]
    }

    // The chooser shows at once with its roots while their folders load, says why they did not
    // come, and 刷新 asks again.
    function test_folderPickerShowsAtOnceAndSaysWhy(data) {
        FakePlatform.reset()
        var containerPath = "/resourcemanagerservice/api/resource/container/get"
        FakePlatform.replyWith("POST", containerPath, data.options)
        // Only folders that never come are given up on soon, after the chooser was seen open.
        TestShell.capRequestTimeouts(data.options.stall ? 10000 : 0)
        G.userId = "U1"
        openWith(["/m/a.mp4"])
        var clicked = Date.now()
        mouseClick(dialog.openFolderButton)
        var picker = dialog.folderDialogLoader.item
        verify(picker.opened)
        // Well before the platform's first time-out (10 s here).
        verify(Date.now() - clicked < 5000, "the chooser waited " + (Date.now() - clicked) + " ms for the platform")
        var tree = picker.tree
        compare(tree.rootItem.subNodes.map(function (n) { return n.displayText }), ["个人空间", "公共空间"])
        var state = findChild(picker.contentItem, "folderListingState")
        compare(state.text, "正在加载文件夹…")
        verify(state.visible)
        tryCompare(state, "text", "文件夹加载失败：" + data.reason + "。请点击“刷新”重试", comesWithin)
        tryCompare(picker, "listingsOnTheirWay", 0, comesWithin)
        TestShell.capRequestTimeouts(0)
        compare(tree.rootItem.subNodes.length, 2)
        // Drawn as it stands now; the window is asked for a frame, as it may have none to draw.
        window.update()
        waitForRendering(picker.contentItem)

        FakePlatform.setFolders({
            "_PUBLIC_DOMAIN_": [{ "id": "p1", "name": "P1", "hasChildren": false }],
            "U1": [],
            "_GROUP_DOMAIN_": [{ "id": "g1", "name": "G1", "hasChildren": false, "domainType": 1 }]
        })
        mouseClick(findChild(picker.contentItem, "folderRefreshButton"))
        tryCompare(picker, "listingsOnTheirWay", 0, comesWithin)
        compare(state.text, "")
        verify(!state.visible)
        compare(tree.rootItem.subNodes.map(function (n) { return n.displayText }), ["个人空间", "公共空间", "项目空间"])
        compare(tree.rootItem.subNodes[1].subNodes.map(function (n) { return n.itemID }), ["p1"])
        mouseClick(findChild(picker.contentItem, "folderCancelButton"))
        tryCompare(picker, "opened", false, comesWithin)
        FakePlatform.reset()
    }

    // 打开 clicked again before the folders of the first opening came: each root once, with its
    // folders once.
    function test_folderPickerOpenedAgainAddsNoRootTwice() {
        FakePlatform.reset()
        var containerPath = "/resourcemanagerservice/api/resource/container/get"
        // Every body names the user; the later replies win for the roots they name.
        FakePlatform.replyWith("POST", containerPath, { delay: 1000, when: "U1",
            body: { "containerList": [{ "children": [] }] } })
        FakePlatform.replyWith("POST", containerPath, { delay: 1000, when: "_PUBLIC_DOMAIN_",
            body: { "containerList": [{ "children": [{ "id": "p1", "name": "P1" }] }] } })
        FakePlatform.replyWith("POST", containerPath, { delay: 1000, when: "_GROUP_DOMAIN_",
            body: { "containerList": [{ "children": [{ "id": "g1", "name": "G1", "domainType": 1 }] }] } })
        G.userId = "U1"
        openWith(["/m/a.mp4"])
        // 打开 clicked again 300 ms later, while the first opening's folders are on their way.
        var again = Qt.createQmlObject("import QtQuick 2.15; Timer { interval: 300 }", testCase)
        var clickedAgain = false
        again.triggered.connect(function () {
            clickedAgain = true
            mouseClick(dialog.openFolderButton)
        })
        again.start()
        mouseClick(dialog.openFolderButton)
        var picker = dialog.folderDialogLoader.item
        verify(picker.opened)
        tryVerify(function () { return clickedAgain }, comesWithin)
        tryVerify(function () { return FakePlatform.requests(containerPath).length >= 3 }, comesWithin)
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin)
        var tree = picker.tree
        compare(tree.rootItem.subNodes.map(function (n) { return n.displayText }), ["个人空间", "公共空间", "项目空间"])
        compare(tree.rootItem.subNodes[1].subNodes.map(function (n) { return n.itemID }), ["p1"])
        compare(tree.rootItem.subNodes[2].subNodes.map(function (n) { return n.itemID }), ["g1"])
        mouseClick(findChild(picker.contentItem, "folderCancelButton"))
        tryCompare(picker, "opened", false, comesWithin)
        again.destroy()
        FakePlatform.reset()
    }
}

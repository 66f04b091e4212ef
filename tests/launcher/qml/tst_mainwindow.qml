import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/js/global.js" as G
import "qrc:/qml/js/util.js" as Util

// The root document of the main window, loaded from the program's resources, with its layout
// and header.
TestCase {
    id: testCase
    name: "MainWindow"
    when: windowShown

    property var window: null
    property var layout: null
    property var header: null
    property var calls: []

    // Task managers and models that record what the window asks of them.
    function recorder(name, running) {
        return {
            getRunningTaskCount: function () { return running },
            logout: function () { testCase.calls.push(name + ".logout") }
        }
    }

    function toastCount() {
        return window.toastManager.toastArray.length
    }

    function lastToastText() {
        var toasts = window.toastManager.toastArray
        return toasts.length > 0 ? toasts[toasts.length - 1].text : ""
    }

    function createWindow(properties) {
        var component = Qt.createComponent("qrc:/qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        var created = component.createObject(null, properties || {})
        verify(created !== null)
        return created
    }

    function initTestCase() {
        window = createWindow()
        layout = findChild(window.contentItem, "launcherLayout")
        verify(layout)
        header = findChild(window.contentItem, "launcherHeaderObjName")
        verify(header)
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin, "a platform request outlived its case")
    }

    function cleanupTestCase() {
        Util.hideDesktopWidget()
        window.destroy()
    }

    function init() {
        calls = []
        window.qresModel = recorder("qresModel", 0)
        window.treeModel = recorder("treeModel", 0)
        window.qUploadModel = recorder("upload", 0)
        window.mDownloadManager = recorder("download", 0)
    }

    function cleanup() {
        if (window.messageDialog.opened)
            window.messageDialog.close()
        window.hideLoading()
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin, "a platform request outlived its case")
    }

    SignalSpy { id: qmlSignalSpy; target: testCase.window; signalName: "qmlSignal" }
    SignalSpy { id: logoutSpy; target: testCase.window; signalName: "logout" }
    SignalSpy { id: rebootSpy; target: testCase.window; signalName: "rebootApp" }
    SignalSpy { id: tabToSpy; target: testCase.window; signalName: "tabTo" }
    SignalSpy { id: uploadSpy; target: testCase.window; signalName: "dragUpload" }
    SignalSpy { id: picSearchSpy; target: testCase.window; signalName: "dragForPicSearch" }
    SignalSpy { id: panSpy; target: testCase.layout ? testCase.layout.tabsMap["生产库"] : null; signalName: "active" }
    SignalSpy { id: resLibSpy; target: testCase.window; signalName: "tabToResLib" }
    SignalSpy { id: envSpy; target: testCase.window; signalName: "updateEnvSig" }
    SignalSpy { id: treeSpy; target: testCase.window; signalName: "updateOrganizationTree" }
    SignalSpy { id: classifySpy; target: testCase.window; signalName: "notifyUpdateResClassify" }
    SignalSpy { id: privilegeSpy; target: testCase.window; signalName: "privilegeUpdateNotify" }
    SignalSpy { id: minimizedSpy; target: testCase.window; signalName: "minimized" }

    function test_createdHiddenWithTheLayout() {
        compare(window.visible, false)
        compare(Qt.rect(window.x, window.y, window.width, window.height), Qt.rect(30, 60, 1100, 730))
        compare(window.minimumWidth, 900)
        compare(window.minimumHeight, 600)
        compare(G.root, window)
        compare(G.isWindowOs, false)
        // The shell's system type is 0 here: no asset library.
        compare(G.tabs, ["生产库", "任务"])
        compare(G.showProductLib, true)
        compare(G.showAssertLib, false)
        compare(layout.activeTab, "生产库")
        compare(header.height, 60)
        compare(G.headerId, header)
        verify(G.importFileDialog)
        verify(G.moveCopyToDialogId)
        verify(G.assertMoveDialogId)
        compare(G.loginUserName, header.userNameText)
    }

    function test_show_data() {
        return [
            { tag: "init", tab: "init", activeTab: "生产库", panel: "transRightDownFinishedPanel" },
            { tag: "transfer", tab: "transfer", activeTab: "任务", panel: "transRightRunningPanelObjectName" },
            { tag: "download", tab: "download", activeTab: "任务", panel: "transRightDownRunningPanelObjectName" },
            // Where the tools' group is not shown, an ingest link's uploads are among the running uploads.
            { tag: "import", tab: "import", activeTab: "任务",
              panel: Qt.platform.os === "windows" ? "transRightRunningPanelObjectNameIngest" : "transRightRunningPanelObjectName" },
        ]
    }

    function test_show(data) {
        window.visible = false
        layout.activeTab = "生产库"
        var transfer = layout.tabsMap["任务"]
        transfer.headerBar.onPanelItemClicked(transfer.leftPanel.downloadedItem, transfer.leftPanel.downloadedItem.rightPanel)
        tabToSpy.clear()
        window.show(data.tab)
        compare(window.visible, true)
        compare(tabToSpy.count, data.tab === "init" ? 0 : 1)
        compare(layout.activeTab, data.activeTab)
        compare(transfer.currentPanel.objectName, data.panel)
        compare(header.tabRow.activeTab, data.activeTab)
        // Each time the window turns visible the desktop widget is shown again.
        verify(Util.desktopWidgetInVisible())
        Util.hideDesktopWidget()
    }

    function test_tabButtons() {
        panSpy.clear()
        resLibSpy.clear()
        window.show("import")
        compare(layout.tabContent, "import")
        header.chooseTab("任务")
        compare(G.currentTab, 2)
        header.chooseTab("生产库")
        compare(G.currentTab, 0)
        compare(layout.activeTab, "生产库")
        compare(header.tabRow.activeTab, "生产库")
        compare(resLibSpy.count, 1)
        // The production view gets the last content, which it ignores.
        compare(panSpy.signalArguments[panSpy.count - 1][0], "import")
        window.show("init")
        compare(layout.activeTab, "生产库")
        Util.hideDesktopWidget()
    }


    function test_rootFunctions() {
        window.updateDefaultEnv({ useKnn: true })
        compare(G.useKnn, true)
        window.updateDefaultEnv({ useKnn: false })
        compare(G.useKnn, false)

        envSpy.clear()
        window.updateEnv({ useVectorSearch: true, searchMode: 1 })
        compare(envSpy.count, 1)
        compare(envSpy.signalArguments[0][0].searchMode, 1)

        window.userSecurityName("密级用户")
        compare(G.userSecurityName, "密级用户")
        compare(G.securityMode, 1)

        window.updateLimitedWord({ key: "lw1", value: ["a", "b"] })
        compare(G.limitedWordMap["lw1"], ["a", "b"])
        window.loadScpInList([{ id: "s", name: "n" }])
        compare(G.scpInList, [{ id: "s", name: "n" }])
        window.setApplicationInfo("project-7")
        compare(G.projectId, "project-7")
        window.resetToResLibHome()
        compare(G.needResetToResLibHome, true)

        treeSpy.clear()
        window.setOrganizationTree({ id: "root", children: [{ id: "o1" }] })
        compare(G.organizationData, [{ id: "o1" }])
        compare(treeSpy.count, 1)
    }

    function test_operationGroups() {
        window.loadOperationGroup([])
        compare(G.aclNames, ["删除"])
        compare(G.aclNoteListModel, ["删除"])
        compare(G.aclActs, [])
        var groups = [{ id: "g1", name: "查看", operationNameList: "浏览" },
                      { id: "g2", name: "编辑", operationNameList: "浏览,修改" }]
        window.loadOperationGroup(groups)
        compare(G.operationGroupList, groups)
        compare(G.aclNames, ["查看", "编辑", "删除"])
        compare(G.aclNoteListModel, ["浏览", "浏览,修改", "删除"])
        compare(G.aclActs, ["g1", "g2"])
    }

    function test_resourceClasses() {
        var spy = classifySpy
        spy.clear()
        window.loadResourceClassify([
            { type: 1, resourceType: 0, name: "新闻" },
            { type: 2, resourceType: 0, name: "系统类" },
            { type: 1, resourceType: 14, name: "十四" },
            { type: 1, resourceType: 7, name: "文件夹" },
            { type: 1, resourceType: 2, name: "二" },
            { type: 1, resourceType: 3, name: "图片" },
        ])
        compare(G.resourceClassify.map(function (c) { return c.name }), ["新闻", "图片"])
        compare(G.combBoxResTypeNames, ["新闻", "图片"])
        compare(G.combBoxResTypes, [0, 3])
        compare(spy.count, 1)
    }

    function test_privileges() {
        var spy = privilegeSpy
        spy.clear()
        window.setUserPrivilegeList({ globalDragResPower: true, downloadPower: true, resourcesBasicOperation: false,
                                      resourceAdmin: true, resourcesOperater: false, resourcesOperaternorPlus: true,
                                      resourceCopy: true, resourceMove: false })
        compare(G.dragResPower, true)
        compare(G.downloadPower, true)
        compare(G.resourcesBasicOperation, false)
        compare(G.resourceAdmin, true)
        compare(G.resourcesOperater, false)
        compare(G.resourcesOperaternorPlus, true)
        compare(G.resourceCopy, true)
        compare(G.resourceMove, false)
        compare(spy.count, 1)
    }

    function test_exitDialog_data() {
        return [
            { tag: "nothing running", upload: 0, download: 0, size: [200, 160], text: "确定退出吗" },
            { tag: "upload running", upload: 1, download: 0, size: [350, 156],
              text: "有任务正在执行,确定停止所有任务才能执行该操作" },
            { tag: "download running", upload: 0, download: 2, size: [350, 156],
              text: "有任务正在执行,确定停止所有任务才能执行该操作" },
        ]
    }

    function test_exitDialog(data) {
        window.qUploadModel = recorder("upload", data.upload)
        window.mDownloadManager = recorder("download", data.download)
        window.exit()
        var dialog = window.messageDialog
        verify(dialog.opened)
        compare([dialog.width, dialog.height], data.size)
        compare(dialog.message, data.text)
        compare(dialog.dialogId, "toExitAndRecycleRes")
        compare(window.movable, false)

        // 取消 closes and nothing else happens.
        mouseClick(findChild(dialog.contentItem, "messageDialogCancel"))
        verify(!dialog.opened)
        compare(window.movable, true)
        qmlSignalSpy.clear()
        // A call queued now runs after anything the click left queued.
        var marked = false
        Qt.callLater(function () { marked = true })
        tryVerify(function () { return marked }, comesWithin)
        compare(qmlSignalSpy.count, 0)
        compare(calls, [])
    }

    function test_exitSequence() {
        window.visible = true
        Util.openDesktopWidget()
        qmlSignalSpy.clear()
        window.exit()
        mouseClick(findChild(window.messageDialog.contentItem, "messageDialogConfirm"))
        verify(!window.messageDialog.opened)
        verify(window.loadingOverlay.opened)
        compare(qmlSignalSpy.count, 0) // from a 10 ms timer
        tryCompare(qmlSignalSpy, "count", 2, comesWithin)
        compare(qmlSignalSpy.signalArguments[0][0], "minimized")
        compare(qmlSignalSpy.signalArguments[1][0], "exit")
        compare(calls, ["qresModel.logout", "download.logout", "upload.logout", "treeModel.logout"])
        verify(!Util.desktopWidgetInVisible())
        // The overlay stays until the program ends.
        verify(window.loadingOverlay.opened)
    }

    function test_logoutWithoutTasks() {
        logoutSpy.clear()
        rebootSpy.clear()
        window.toLogoutAndReboot()
        verify(!window.messageDialog.opened)
        compare(logoutSpy.count, 1)
        compare(rebootSpy.count, 1)
        compare(rebootSpy.signalArguments[0][0], false)
        // The root's own handler logs the models out first.
        compare(calls, ["qresModel.logout", "download.logout", "upload.logout", "treeModel.logout"])
    }

    function test_logoutWithATaskRunning() {
        window.qUploadModel = recorder("upload", 1)
        logoutSpy.clear()
        rebootSpy.clear()
        window.toLogoutAndReboot()
        var dialog = window.messageDialog
        verify(dialog.opened)
        compare([dialog.width, dialog.height], [340, 146])
        compare(dialog.message, "有任务正在执行,确定停止所有任务才能执行该操作")
        compare(dialog.dialogId, "toLogoutAndReboot")
        dialog.confirm()
        verify(!dialog.opened)
        verify(window.loadingOverlay.opened)
        tryCompare(rebootSpy, "count", 1, comesWithin)
        compare(logoutSpy.count, 1)
        compare(rebootSpy.signalArguments[0][0], false)
        verify(!window.loadingOverlay.opened)
        compare(window.inloading, false)
    }

    function test_powerReboot() {
        rebootSpy.clear()
        window.powerReboot()
        compare(calls, ["qresModel.logout", "download.logout", "upload.logout", "treeModel.logout"])
        compare(rebootSpy.count, 1)
        compare(rebootSpy.signalArguments[0][0], true)
    }

    function test_drops_data() {
        return [
            { tag: "files for upload", text: "", urls: ["file:///tmp/a.mp4"], picture: false, upload: 1, search: 0 },
            { tag: "picture search open", text: "", urls: ["file:///tmp/a.jpg"], picture: true, upload: 0, search: 1 },
            { tag: "own resource drag", text: "VUNResourceId=1,2", urls: ["file:///tmp/a.mp4"], picture: false,
              upload: 0, search: 0 },
            { tag: "no urls", text: "some text", urls: [], picture: false, upload: 0, search: 0 },
        ]
    }

    function test_drops(data) {
        uploadSpy.clear()
        picSearchSpy.clear()
        G.pictureSearchPopOpened = data.picture
        window.dragEntered(data.text)
        window.dropUrls(data.urls)
        G.pictureSearchPopOpened = false
        compare(uploadSpy.count, data.upload)
        compare(picSearchSpy.count, data.search)
    }

    function test_dragLeavingWithoutLocalFiles() {
        var before = toastCount()
        window.dragEntered("VUNResourceId=1 notDown")
        window.dragLeft()
        compare(lastToastText(), "下载后才能拖拽出去哟!")
        window.dragEntered("VUNResourceId=1")
        var count = toastCount()
        window.dragLeft()
        compare(toastCount(), count)
        verify(count > before)
    }

    function test_widthChangeEmitsMinimized() {
        var spy = minimizedSpy
        spy.clear()
        window.width = window.width + 10
        tryCompare(spy, "count", 1, comesWithin)
        window.width = window.width - 10
        tryCompare(spy, "count", 2, comesWithin)
    }

    function test_badges_data() {
        return [
            { tag: "uploads", badge: "uploadBadge", notice: "taskCountNotice", update: "taskCountUpdate",
              finished: "taskCountFinished" },
            { tag: "downloads", badge: "downloadBadge", notice: "downCountNotice", update: "downCountUpdate",
              finished: "downCountFinished" },
        ]
    }

    function test_badges(data) {
        var badge = header[data.badge]
        compare(badge.visible, false)
        window[data.notice](5)
        compare(badge.visible, true)
        compare(badge.text, "5")
        window[data.notice](1000)
        compare(badge.text, "999+")
        window[data.update](1000)
        compare(badge.text, "999+")
        window[data.update](999)
        compare(badge.text, "999")
        window[data.finished]()
        compare(badge.visible, false)
    }

    // Both badges at once: side by side inside the header, neither over the other.
    function test_bothBadgesApart() {
        window.taskCountNotice(3)
        window.downCountNotice(4)
        var a = header.uploadBadge
        var b = header.downloadBadge
        verify(a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y)
        for (var badge of [a, b]) {
            var at = badge.mapToItem(header, 0, 0)
            verify(at.y >= 0 && at.y + badge.height <= header.height, "badge at " + at.y + " in a header of " + header.height)
        }
        window.taskCountFinished()
        window.downCountFinished()
    }

    function test_uploadDrop_data() {
        return [
            { tag: "single file", tab: "生产库", answer: { id: "f1", canOperate: true }, dir: false,
              request: { kind: "files", offset: -5, isAssetLib: false }, toast: "" },
            { tag: "one folder", tab: "生产库", answer: { id: "f1", canOperate: true }, dir: true,
              request: { kind: "folder", offset: -5, isAssetLib: false }, toast: "" },
            { tag: "no right", tab: "生产库", answer: { id: "f1", canOperate: false }, dir: false, request: null,
              toast: "您没有权限上传文件到当前目录下,请联系管理员" },
            { tag: "empty answer", tab: "生产库", answer: {}, dir: false, request: null, toast: "" },
            { tag: "tasks tab", tab: "任务", answer: { id: "f1", canOperate: true }, dir: false, request: null,
              toast: "" },
        ]
    }

    function test_uploadDrop(data) {
        var asked = []
        header.qresModel = {
            userCanOpearte: function (operation, ids) { asked.push([operation, ids]); return data.answer },
            isSingleDir: function (urls) { return data.dir },
            hasTabToTask: function () {},
            hasTabToLib: function () {}
        }
        G.selectedTreeModelJsonData = { folderId: "f1", canUpload: true }
        var dialog = G.importFileDialog
        if (dialog.opened)
            dialog.closeDialog()
        layout.activeTab = data.tab
        var toasts = toastCount()
        window.dragUpload(["file:///tmp/a.mp4"])
        if (data.tab === "任务") {
            compare(asked, [])
        } else {
            compare(asked, [["new", "f1"]])
            compare(header.currentSelectFolderId, "f1")
        }
        // The import dialog opened on the dropped file, or on the files of the dropped folder.
        if (data.request === null) {
            verify(!dialog.opened)
        } else {
            verify(dialog.opened)
            compare(dialog.xDelta, data.request.offset)
            compare(dialog.mIsAssetLib, data.request.isAssetLib)
            var listed = Util.uploadImportFileList.map(function (f) { return f.filePath })
            compare(listed, data.request.kind === "files" ? ["/tmp/a.mp4"] : [])
            dialog.closeDialog()
        }
        if (data.toast === "")
            compare(toastCount(), toasts)
        else
            compare(lastToastText(), data.toast)
        layout.activeTab = "生产库"
    }

    function test_uploadDropWithoutSelectedFolder() {
        var asked = []
        header.qresModel = { userCanOpearte: function (operation, ids) { asked.push(ids); return {} } }
        G.selectedTreeModelJsonData = { folderId: "" }
        window.dragUpload(["file:///tmp/a.mp4"])
        compare(asked, ["_PUBLIC_DOMAIN_"])
    }

    function test_appearance() {
        var themeMenu = header.settingPopMenu.themeMenu
        compare(themeMenu.title, "外观")
        compare(themeMenu.count, 2)
        compare(themeMenu.itemAt(0).text, "浅色外观")
        compare(themeMenu.itemAt(1).text, "深色外观")
        compare(themeMenu.itemAt(0).currentItemChecked, true)
        themeMenu.itemAt(1).triggered()
        compare(window.config.currentTheme, 1)
        compare(BaseSlotsClass.getTheme(), 1)
        compare(themeMenu.itemAt(1).currentItemChecked, true)
        compare(window.config.dialogTextColor, "#e3e8ed")
        tryCompare(window.config, "themeColor", "#101112", comesWithin)
        window.config.changeTheme(0)
        compare(BaseSlotsClass.getTheme(), 0)
        tryCompare(window.config, "themeColor", "#ffffff", comesWithin)
    }

    function test_versionDialog() {
        var dialog = header.checkUpdateDialog
        dialog.openDialog()
        verify(dialog.opened)
        compare([dialog.width, dialog.height], [250, 130])
        compare(dialog.versionText, "版本信息:ZOR_HMWK_2025.06.03")
        compare(window.movable, false)
        dialog.contentItem.children[0].close()
        verify(!dialog.opened)
        compare(window.movable, true)
    }

    function test_titleLogo() {
        header.setTitleLogo("qrc:/qml/assets/images/widget_bc.svg", "qrc:/qml/assets/images/icons/user-icon.svg")
        compare(header.titleLogoMap[0], "qrc:/qml/assets/images/widget_bc.svg")
        compare(header.titleLogoMap[1], "qrc:/qml/assets/images/icons/user-icon.svg")
    }
}

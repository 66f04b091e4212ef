import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/js/global.js" as G
import "qrc:/qml/js/util.js" as Util

// The tasks tab in the real main window over the real task managers and a task database.
TestCase {
    id: testCase
    name: "Transfer"
    when: windowShown

    property var window: null
    property var transfer: null
    property var header: null

    // The toasts a case counts; it sets the target, cleanup() lets it go.
    SignalSpy { id: toastSpy; signalName: "showNext" }

    function clearTasks() {
        TestShell.sql("delete from TSK_DOWNLOAD")
        TestShell.sql("delete from TSK_UPLOAD")
    }

    function addDownload(taskId, status, fileSize, progress, finished) {
        verify(TestShell.sql("insert into TSK_DOWNLOAD(ID,TENANTID,USERID,TASKID,STATUS,NAME,TASKFILEINFO,CREATED,"
                             + "FINISHED,FILESIZE,PROGRESS,FOLDERRESID,RESOURCEID,PRIORITY) "
                             + "values(?,'T1','U1',?,?,?,'',?,?,?,?,'',?,0)",
                             [taskId, taskId, status, "name-" + taskId, "2026-01-01 10:00:00",
                              finished || "", fileSize, progress, "res-" + taskId]))
    }

    function addUpload(id, status, source, fileSize, uploadedSize) {
        verify(TestShell.sql("insert into TSK_UPLOAD(ID,TENANTID,CREATEUSERID,STATUS,SOURCE,PARENTID,RESOURCENAME,"
                             + "FILENAME,FILEPATH,FILESIZE,UPLOADEDSIZE,CREATED,FINISHED,PATH,RELATIVEFOLDER,ISVASEPARATE) "
                             + "values(?,'T1','U1',?,?,'',?,?,?,?,?,'2026-01-01 10:00:00','2026-01-01 11:00:00','公共空间','',0)",
                             [id, status, source, "res-" + id, id + ".mp4", "/tmp/" + id + ".mp4", fileSize, uploadedSize]))
    }

    function entry(name) { return findChild(transfer, name) }
    function panel(name) { return findChild(transfer, name) }
    function button(name) { return findChild(transfer.headerBar, name) }
    function list(p) { return findChild(p, "taskList") }

    function rowAt(p, index) {
        var view = list(p)
        view.positionViewAtIndex(index, ListView.Contain)
        for (var i = 0; i < view.contentItem.children.length; ++i) {
            var row = view.contentItem.children[i]
            if (row.rowIndex === index)
                return row
        }
        return null
    }

    function select(entryName) {
        mouseClick(entry(entryName))
        compare(transfer.currentPanel, entry(entryName).rightPanel)
    }

    function clickRow(p, index, modifiers) {
        var row = rowAt(p, index)
        verify(row, "row " + index)
        mouseClick(row, 40, row.height / 2, Qt.LeftButton, modifiers || Qt.NoModifier)
    }

    function initTestCase() {
        var component = Qt.createComponent("qrc:/qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window)
        TestShell.setLoginUser("T1", "U1")
        DownloadManager.init()
        QUploadModel.init()
        window.show("transfer")
        waitForRendering(window.contentItem)
        var layout = findChild(window.contentItem, "launcherLayout")
        transfer = layout.tabsMap["任务"]
        header = findChild(window.contentItem, "launcherHeaderObjName")
        verify(transfer.visible)
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin, "a platform request outlived its case")
    }

    function cleanupTestCase() {
        clearTasks()
        Util.hideDesktopWidget()
        window.destroy()
    }

    function init() {
        clearTasks()
        TestShell.clearQmlWarnings()
    }

    function cleanup() {
        toastSpy.target = null
        toastSpy.clear()
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin, "a platform request outlived its case")
        compare(TestShell.takeQmlWarnings(), [])
    }

    function test_downloadCountsAndBadge() {
        for (var i = 0; i < 3; ++i)
            addDownload("done" + i, 5, 2048, 2048, "2026-01-02 10:00:00")
        DownloadManager.init()
        window.downCountNotice(4)
        verify(header.downloadBadge.visible)
        window.tabTo("download")
        compare(transfer.currentPanel.objectName, "transRightDownRunningPanelObjectName")
        verify(entry("leftPanelDownloading").selected)
        compare(entry("leftPanelDownloading").text, "正在下载")
        compare(entry("leftPanelDownloaded").text, "下载完成(3)")
        verify(!header.downloadBadge.visible)
        // An empty running list shows the notice in its place.
        verify(transfer.notice.visible)
        verify(!transfer.currentPanel.visible)
        select("leftPanelDownloaded")
        verify(!transfer.notice.visible)
        compare(list(transfer.currentPanel).count, 3)
        compare(entry("leftPanelDownloaded").text, "下载完成(3)")
        // Finished lists have nothing to start, pause or retry.
        verify(!button("startButton").enabled)
        verify(!button("pauseButton").enabled)
        verify(!button("retryButton").enabled)
        verify(!button("priorityButton").visible)
        select("leftPanelDownloading")
        verify(button("startButton").enabled)
        verify(button("priorityButton").visible)
        // The hidden finished list let its items go and keeps its count; it loads again when shown.
        compare(entry("leftPanelDownloaded").rightPanel.items.length, 0)
        compare(entry("leftPanelDownloaded").text, "下载完成(3)")
        select("leftPanelDownloaded")
        compare(list(transfer.currentPanel).count, 3)
    }

    function test_progressStatusAndColours() {
        addDownload("run", 0, 4096, 0)
        addDownload("failed", 4, 4096, 1024)
        select("leftPanelUploaded")
        select("leftPanelDownloading")
        var p = transfer.currentPanel
        compare(list(p).count, 2)
        var failed = rowAt(p, p.indexOfId("failed"))
        compare(failed.status, 4)
        compare(failed.percentText, "25%")
        compare(String(failed.progressColor), "#ffa724")
        var row = rowAt(p, p.indexOfId("run"))
        // Waiting, it moves nothing and shows no speed.
        compare(row.speed, "")
        DownloadManager.percentSign("run", "res-run", "37", "1.5MB/s")
        tryCompare(row, "percentText", "37%", comesWithin)
        compare(row.barValue, 0.37)
        compare(row.speed, "1.5MB/s")
        compare(row.status, 3)
        compare(String(row.progressColor), "#4c98fd")
        // Whatever arrives, the percentage stays a number from 0 to 100.
        DownloadManager.percentSign("run", "res-run", "250", "1MB/s")
        tryCompare(row, "percentText", "100%", comesWithin)
        DownloadManager.percentSign("run", "res-run", "x", "1MB/s")
        tryCompare(row, "percentText", "0%", comesWithin)
        // The manager writes the row, then tells.
        TestShell.sql("update TSK_DOWNLOAD set STATUS=2 where TASKID='run'")
        DownloadManager.statusChanged("run", 2)
        tryCompare(row, "status", 2, comesWithin)
    }

    // A failed download shows the bytes its row holds, in whole percents reached: one byte short
    // or every byte is not done, and a progress notice of 100 before the failure does not make it so.
    function test_failedRowShowsTheBytesItHolds() {
        addDownload("short", 4, 4096, 4095)
        addDownload("all", 4, 4096, 4096)
        addDownload("part", 4, 4096, 1536)
        addDownload("run", 3, 4096, 0)
        select("leftPanelUploaded")
        select("leftPanelDownloading")
        var p = transfer.currentPanel
        compare(list(p).count, 4)
        compare(rowAt(p, p.indexOfId("short")).percentText, "99%")
        compare(rowAt(p, p.indexOfId("all")).percentText, "99%")
        compare(rowAt(p, p.indexOfId("part")).percentText, "37%")
        var row = rowAt(p, p.indexOfId("run"))
        DownloadManager.percentSign("run", "res-run", "100", "1MB/s")
        tryCompare(row, "percentText", "100%", comesWithin)
        TestShell.sql("update TSK_DOWNLOAD set STATUS=4 where TASKID='run'")
        DownloadManager.statusChanged("run", 4)
        tryCompare(row, "status", 4, comesWithin)
        compare(row.percentText, "99%")
        // Failed, it moves nothing: the speed it had is gone.
        compare(row.speed, "")
        compare(row.barValue, 0.99)
    }

    // A new task's size is a stand-in until its file list is known; a known size may be 0.
    function test_sizeUnknownUntilTheFileListIsKnown() {
        addDownload("nolist", 2, 1, 0)
        addDownload("sized", 2, 4096, 0)
        addDownload("empty", 2, 0, 0)
        verify(TestShell.sql("update TSK_DOWNLOAD set TASKFILEINFO='[{}]' where ID in ('sized','empty')", []))
        select("leftPanelUploaded")
        select("leftPanelDownloading")
        var p = transfer.currentPanel
        compare(list(p).count, 3)
        compare(rowAt(p, p.indexOfId("nolist")).sizeText, "文件信息获取中...")
        compare(rowAt(p, p.indexOfId("sized")).sizeText, Util.formatFileSize(4096))
        compare(rowAt(p, p.indexOfId("empty")).sizeText, Util.formatFileSize(0))
    }

    function test_progressIsAppliedInBatches() {
        for (var i = 0; i < 60; ++i)
            addDownload("t" + i, 0, 1000, 0)
        select("leftPanelDownloading")
        var p = transfer.currentPanel
        compare(list(p).count, 60)
        tryVerify(function () { return !p.reloadPending }, comesWithin)
        var before = p.liveRevision
        for (var round = 1; round <= 10; ++round) {
            for (var j = 0; j < 60; ++j)
                DownloadManager.percentSign("t" + j, "res", String(round), "1MB/s")
        }
        // 600 reports reach the rows in one update (two if a tick fell amid them).
        tryVerify(function () { return p.liveRevision > before && !p.updatePending }, comesWithin)
        verify(p.liveRevision - before <= 2, "updates: " + (p.liveRevision - before))
        compare(rowAt(p, 0).percentText, "10%")
    }

    function test_selectionActsOnTheCheckedIds() {
        for (var i = 0; i < 6; ++i)
            addDownload("s" + i, 0, 1000, 0)
        select("leftPanelDownloading")
        var p = transfer.currentPanel
        var ids = p.items.map(function (item) { return item.taskId })
        clickRow(p, 1)
        clickRow(p, 3, Qt.ControlModifier)
        clickRow(p, 5, Qt.ShiftModifier)
        compare(p.getCheckedIdList(), [ids[3], ids[4], ids[5]])
        verify(rowAt(p, 4).checked)
        clickRow(p, 4, Qt.ControlModifier)
        compare(p.getCheckedIdList(), [ids[3], ids[5]])
        mouseClick(button("pauseButton"))
        compare(TestShell.sql("select count(*) from TSK_DOWNLOAD where STATUS=2"), 2)
        compare(TestShell.sql("select STATUS from TSK_DOWNLOAD where TASKID=?", [ids[3]]), 2)
        compare(TestShell.sql("select STATUS from TSK_DOWNLOAD where TASKID=?", [ids[5]]), 2)
        // The paused rows stay chosen for a start right after.
        compare(p.getCheckedIdList(), [ids[3], ids[5]])
        clickRow(p, 0)
        var first = p.getCheckedIdList()
        mouseClick(button("priorityButton"))
        compare(TestShell.sql("select PRIORITY from TSK_DOWNLOAD where TASKID=?", first), 1)
        compare(TestShell.sql("select sum(PRIORITY) from TSK_DOWNLOAD"), 1)
        // The list read again keeps the rows the user chose.
        compare(p.getCheckedIdList(), first)
        clickRow(p, 0)
        var chosen = p.getCheckedIdList()
        addDownload("late", 0, 1000, 0)
        DownloadManager.refresh()
        tryVerify(function () { return p.items.length === 7 }, comesWithin)
        compare(p.getCheckedIdList(), chosen)
        clickRow(p, p.indexOfId(chosen[0]))
        clickRow(p, p.indexOfId(chosen[0]) + 1, Qt.ShiftModifier)
        var toDelete = p.getCheckedIdList()
        mouseClick(button("deleteButton"))
        var dialog = transfer.headerBar.messageDialog
        tryCompare(dialog, "opened", true, comesWithin)
        compare(dialog.message, "确定删除当前页面选择数据吗")
        mouseClick(findChild(dialog.contentItem, "messageDialogConfirm"))
        tryVerify(function () { return p.items.length === 5 }, comesWithin)
        compare(TestShell.sql("select count(*) from TSK_DOWNLOAD where TASKID in (?,?)", toDelete), 0)
        compare(TestShell.sql("select count(*) from TSK_DOWNLOAD"), 5)
    }

    // 开始 right after 暂停 starts the rows just paused: neither the pause's own reload nor the
    // one the manager asks for drops the selection; a new choice ends it.
    function test_startRightAfterPause_data() {
        return [{ tag: "download", download: true, paused: 2 }, { tag: "upload", download: false, paused: 3 }]
    }

    function test_startRightAfterPause(data) {
        var table = data.download ? "TSK_DOWNLOAD" : "TSK_UPLOAD"
        var idColumn = data.download ? "TASKID" : "ID"
        if (data.download) {
            // Its file list is not ready: a started row asks for it and fails with the reason.
            FakePlatform.reply("POST", "/downloadservice/api/downloadApplication/loadDownloadFilesByResIds", {},
                               "res-chosen")
            addDownload("other", 2, 1000, 0)
            addDownload("chosen", 0, 1000, 0)
            select("leftPanelUploaded")
            select("leftPanelDownloading")
        } else {
            addUpload("other", 3, "Launcher", 1000, 0)
            addUpload("chosen", 2, "Launcher", 1000, 0)
            select("leftPanelUploaded")
            select("leftPanelUploading")
        }
        var p = transfer.currentPanel
        compare(p.items.length, 2)
        clickRow(p, p.indexOfId("chosen"))
        mouseClick(button("pauseButton"))
        compare(TestShell.sql("select STATUS from " + table + " where " + idColumn + "='chosen'"), data.paused)
        verify(p.updatePending, "the manager asked for a reload")
        tryVerify(function () { return !p.updatePending }, comesWithin)
        compare(p.getCheckedIdList(), ["chosen"])
        verify(rowAt(p, p.indexOfId("chosen")).checked)
        mouseClick(button("startButton"))
        tryVerify(function () {
            return TestShell.sql("select STATUS from " + table + " where " + idColumn + "='chosen'") !== data.paused
        }, comesWithin, "the paused row was not started")
        compare(TestShell.sql("select STATUS from " + table + " where " + idColumn + "='other'"), data.paused)
        // Choosing another row ends what the pause kept.
        clickRow(p, p.indexOfId("other"))
        compare(p.getCheckedIdList(), ["other"])
        p.refresh()
        compare(p.getCheckedIdList(), ["other"])
    }

    function test_listFollowsItsRows_data() {
        return [{ tag: "running downloads", entry: "leftPanelDownloading", download: true, status: 2, label: "正在下载(" },
                { tag: "finished downloads", entry: "leftPanelDownloaded", download: true, status: 5, label: "下载完成(" },
                { tag: "finished uploads", entry: "leftPanelUploaded", download: false, status: 6, label: "上传完成(" }]
    }

    // A list on screen follows its rows without 刷新: rows that end, go or come show once the
    // manager has counted them, the count agrees with the rows, and the user's scroll place and
    // checked row stay.
    function test_listFollowsItsRows(data) {
        var table = data.download ? "TSK_DOWNLOAD" : "TSK_UPLOAD"
        var idColumn = data.download ? "TASKID" : "ID"
        TestShell.sql("begin")
        for (var i = 0; i < 60; ++i) {
            var id = "r" + (i < 10 ? "0" : "") + i
            if (data.download)
                addDownload(id, data.status, 1000, data.status === 5 ? 1000 : 0, "2026-01-02 10:00:" + (i < 10 ? "0" : "") + i)
            else
                addUpload(id, data.status, "Launcher", 1000, 1000)
        }
        TestShell.sql("commit")
        select(data.entry)
        var p = transfer.currentPanel
        compare(p.items.length, 60)
        var view = list(p)
        view.contentY = view.originY + 600
        var chosen = p.items[22][p.idKey]
        clickRow(p, 22)
        compare(p.getCheckedIdList(), [chosen])
        function topRow() {
            var row = view.itemAtIndex(view.indexAt(0, view.contentY))
            return { "id": row.item[p.idKey], "y": row.mapToItem(view, 0, 0).y }
        }
        var top = topRow()
        // Three rows end elsewhere or go, one comes; the manager counts them (a login does).
        var gone = ["r01", "r02", "r03"]
        if (data.status === 2)
            TestShell.sql("update TSK_DOWNLOAD set STATUS=5 where TASKID in (?,?,?)", gone)
        else
            TestShell.sql("delete from " + table + " where " + idColumn + " in (?,?,?)", gone)
        if (data.download) {
            addDownload("new", data.status, 1000, data.status === 5 ? 1000 : 0, "2026-01-03 10:00:00")
            DownloadManager.init()
        } else {
            addUpload("new", data.status, "Launcher", 1000, 1000)
            QUploadModel.init()
        }
        tryVerify(function () { return p.items.length === 58 }, comesWithin, "rows: " + p.items.length)
        verify(p.indexOfId("new") >= 0)
        verify(p.indexOfId("r02") < 0)
        tryCompare(entry(data.entry), "text", data.label + "58)", comesWithin)
        compare(p.getCheckedIdList(), [chosen])
        // The row at the top stays there.
        compare(topRow(), top)
        verify(rowAt(p, p.indexOfId(chosen)).checked)
    }

    // Started by 开始, two rows download and finish while the list is on screen: without 刷新 the
    // running list drops them, and the finished list, the counts and the badge have them.
    function test_downloadsFinishWhileShown() {
        // The files are copied from where the share is mounted.
        var workMode = TestShell.setWorkMode(0)
        try {
            for (var id of ["a", "b", "c"]) {
                addDownload(id, 2, 6, 0)
                var source = TestShell.makeTextFile("sources/" + id + ".bin", "data-" + id)
                verify(TestShell.sql("update TSK_DOWNLOAD set LOW_PATH=?, TASKFILEINFO=? where TASKID=?",
                                     [source, JSON.stringify([{ "fileName": id + ".bin", "fileSize": 6 }]), id]))
            }
            select("leftPanelUploaded")
            select("leftPanelDownloading")
            var p = transfer.currentPanel
            compare(p.items.length, 3)
            tryCompare(entry("leftPanelDownloading"), "text", "正在下载(3)", comesWithin)
            clickRow(p, p.indexOfId("a"))
            clickRow(p, p.indexOfId("b"), Qt.ControlModifier)
            mouseClick(button("startButton"))
            tryVerify(function () { return p.items.length === 1 }, comesWithin, "the finished rows are still listed")
            compare(TestShell.sql("select count(*) from TSK_DOWNLOAD where STATUS=5"), 2)
            compare(p.items[0].id, "c")
            tryCompare(entry("leftPanelDownloading"), "text", "正在下载(1)", comesWithin)
            tryCompare(entry("leftPanelDownloaded"), "text", "下载完成(2)", comesWithin)
            compare(header.downloadBadge.text, "1")
            select("leftPanelDownloaded")
            compare(transfer.currentPanel.items.length, 2)
        } finally {
            // The workers end with the login; the case ends once they have.
            DownloadManager.logout()
            tryVerify(function () { return TestShell.downloadWorkers() === 0 }, comesWithin, "download workers still running")
            DownloadManager.init()
            TestShell.setWorkMode(workMode)
        }
    }

    function test_deleteAfterAReload_data() {
        return [{ tag: "download", download: true, entry: "leftPanelDownloading" },
                { tag: "upload", download: false, entry: "leftPanelUploading" }]
    }

    // The list reads its rows again between 删除 and 确定 (another row finished): 确定 deletes
    // the row the user checked.
    function test_deleteAfterAReload(data) {
        var table = data.download ? "TSK_DOWNLOAD" : "TSK_UPLOAD"
        var idColumn = data.download ? "TASKID" : "ID"
        for (var id of ["a", "b", "c"]) {
            if (data.download)
                addDownload(id, 2, 1000, 0)
            else
                addUpload(id, 3, "Launcher", 1000, 0)
        }
        select("leftPanelUploaded")
        select(data.entry)
        var p = transfer.currentPanel
        compare(p.items.length, 3)
        clickRow(p, p.indexOfId("b"))
        mouseClick(button("deleteButton"))
        var dialog = transfer.headerBar.messageDialog
        tryCompare(dialog, "opened", true, comesWithin)
        TestShell.sql("update " + table + " set STATUS=? where " + idColumn + "='c'", [data.download ? 5 : 6])
        if (data.download)
            DownloadManager.refresh()
        else
            QUploadModel.refresh()
        tryVerify(function () { return p.items.length === 2 }, comesWithin)
        mouseClick(findChild(dialog.contentItem, "messageDialogConfirm"))
        tryVerify(function () { return p.items.length === 1 }, comesWithin)
        compare(TestShell.sql("select count(*) from " + table + " where " + idColumn + "='b'"), 0)
        compare(TestShell.sql("select count(*) from " + table), 2)
    }

    function test_finishedRowStaysFinished_data() {
        return [{ tag: "download", download: true, entry: "leftPanelDownloading", status: 2, finished: 5 },
                { tag: "upload", download: false, entry: "leftPanelUploading", status: 3, finished: 6 }]
    }

    // Rows that finished while listed as running, before the list has read them again: 开始 and
    // 暂停 leave them finished.
    function test_finishedRowStaysFinished(data) {
        var table = data.download ? "TSK_DOWNLOAD" : "TSK_UPLOAD"
        var idColumn = data.download ? "TASKID" : "ID"
        for (var id of ["x1", "x2"]) {
            if (data.download)
                addDownload(id, data.status, 1000, 0)
            else
                addUpload(id, data.status, "Launcher", 1000, 0)
        }
        select("leftPanelUploaded")
        select(data.entry)
        var p = transfer.currentPanel
        compare(p.items.length, 2)
        clickRow(p, 0)
        clickRow(p, 1, Qt.ShiftModifier)
        TestShell.sql("update " + table + " set STATUS=?", [data.finished])
        mouseClick(button("startButton"))
        compare(TestShell.sql("select count(*) from " + table + " where STATUS=?", [data.finished]), 2)
        compare(p.items.length, 2)
        mouseClick(button("pauseButton"))
        compare(TestShell.sql("select count(*) from " + table + " where STATUS=?", [data.finished]), 2)
        tryVerify(function () { return p.items.length === 0 }, comesWithin)
    }

    function test_clearRunningDownloads() {
        addDownload("a", 0, 1000, 0)
        addDownload("b", 2, 1000, 0)
        addDownload("c", 5, 1000, 1000, "2026-01-02 10:00:00")
        select("leftPanelDownloading")
        mouseClick(button("clearButton"))
        var dialog = transfer.headerBar.messageDialog
        tryCompare(dialog, "opened", true, comesWithin)
        compare(dialog.message, "确定清空当前页面所有数据吗")
        var confirmButton = findChild(dialog.contentItem, "messageDialogConfirm")
        mouseClick(confirmButton)
        tryVerify(function () { return transfer.currentPanel.items.length === 0 }, comesWithin)
        compare(TestShell.sql("select count(*) from TSK_DOWNLOAD"), 1)
        verify(transfer.notice.visible)
    }

    function test_queueFooter() {
        TestShell.sql("begin")
        for (var i = 0; i < 501; ++i)
            addDownload("q" + i, 2, 1000, 0)
        TestShell.sql("commit")
        DownloadManager.init()
        select("leftPanelDownloading")
        var p = transfer.currentPanel
        compare(list(p).count, 500)
        compare(p.runningCount, 501)
        var footer = findChild(list(p), "queueFooter")
        verify(!p.footerShown)
        list(p).positionViewAtEnd()
        list(p).contentY -= 150
        mouseDrag(list(p), 100, list(p).height - 40, 0, -300)
        tryCompare(p, "footerShown", true, comesWithin)
        verify(footer.visible)
        // On screen, without another scroll.
        tryVerify(function () {
            var at = footer.mapToItem(list(p), 0, 0)
            return at.y >= 0 && at.y + footer.height <= list(p).height
        }, comesWithin, "footer below the visible part of the list")
        TestShell.sql("delete from TSK_DOWNLOAD where TASKID in ('q0','q1')")
        DownloadManager.notifyTaskCount(499, 0)
        verify(!p.footerShown)
        DownloadManager.init()
    }

    // The queue footer shows when the list is scrolled to its end with the wheel, as by a drag.
    function test_queueFooterAfterWheel() {
        TestShell.sql("begin")
        for (var i = 0; i < 501; ++i)
            addUpload("q" + i, 3, "Launcher", 1000, 0)
        TestShell.sql("commit")
        window.tabTo("transfer")
        var p = transfer.currentPanel
        compare(p.objectName, "transRightRunningPanelObjectName")
        p.refresh()
        var view = list(p)
        compare(view.count, 500)
        compare(p.runningCount, 501)
        verify(!p.footerShown)
        view.positionViewAtEnd()
        view.contentY -= 300
        verify(!view.atYEnd)
        for (var n = 0; n < 200 && !p.footerShown; ++n) {
            mouseWheel(view, view.width / 2, view.height / 2, 0, -1200)
            wait(10)
        }
        tryCompare(p, "footerShown", true, comesWithin)
        verify(findChild(view, "queueFooter").visible)
    }

    // A running row shows a speed only while its task uploads, and a failure's reason only for
    // the failure it shows.
    function test_runningUploadRowShowsWhatIsCurrent() {
        addUpload("s1", 4, "Launcher", 1000, 250)
        addUpload("s2", 1, "Launcher", 1000, 0)
        TestShell.sql("update TSK_UPLOAD set ERRORDESC=? where ID='s2'", ["预约空间失败"])
        window.tabTo("transfer")
        var p = transfer.currentPanel
        p.refresh()
        QUploadModel.percentSign("s1", "60", "2MB/s")
        tryVerify(function () { return rowAt(p, p.indexOfId("s1")).speed === "2MB/s" }, comesWithin)
        clickRow(p, p.indexOfId("s1"))
        mouseClick(button("pauseButton"))
        compare(TestShell.sql("select STATUS from TSK_UPLOAD where ID='s1'"), 3)
        // The chunk under way when the pause came reports its progress; then the worker stops.
        QUploadModel.percentSign("s1", "70", "2.1MB/s")
        QUploadModel.statusChanged("s1", 3)
        tryVerify(function () { var row = rowAt(p, p.indexOfId("s1")); return row.percentText === "70%" && row.status === 3 }, comesWithin)
        compare(rowAt(p, p.indexOfId("s1")).speed, "")
        var failed = rowAt(p, p.indexOfId("s2"))
        compare(failed.tipText, "失败原因:预约空间失败")
        // Started again and failed again: the reason shown before is not this failure's.
        QUploadModel.statusChanged("s2", 4)
        QUploadModel.statusChanged("s2", 1)
        tryVerify(function () { var live = rowAt(p, p.indexOfId("s2")).live; return live !== undefined && live.status === 1 }, comesWithin)
        compare(rowAt(p, p.indexOfId("s2")).status, 1)
        compare(rowAt(p, p.indexOfId("s2")).tipText, "")
    }

    // An ingest link handed to the running program (a second start's message): its task is
    // listed where it is counted, and the finished list of every upload keeps its count.
    function test_ingestJobIsListedWhereItIsCounted() {
        addUpload("u1", 2, "Launcher", 1000, 0)
        addUpload("f1", 6, "Launcher", 1000, 1000)
        addUpload("f2", 6, "Import", 1000, 1000)
        // No storage for it: the task fails and stays in the running list.
        FakePlatform.reply("POST", "/vun/api/app/appoinment", {})
        QUploadModel.init()
        window.tabTo("transfer")
        var p = transfer.currentPanel
        compare(p.objectName, "transRightRunningPanelObjectName")
        compare(p.items.length, 1)
        var media = TestShell.makeFile("ingest/clip.mxf")
        var xml = TestShell.makeTextFile("ingest/job.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root><MetaData><Object ObjectID=\"R1\" ObjectName=\"节目\" "
            + "CCID=\"视音频\" Type=\"0\"/><source>Import</source><importConfigId>scp</importConfigId>"
            + "<folderId>f7</folderId><domainType>0</domainType><taskInfo><![CDATA[<TASK><INGESTFILE enumFileType=\"0\" "
            + "strFileName=\"clip.mxf\" strLocalFullFileName=\"" + media + "\"/></TASK>]]></taskInfo></MetaData></Root>")
        QUploadModel.messageReceived("ekolt://transfertask/ingest?xmlPath=" + xml + "&taskID=J1&userID=U1&tenantID=T1")
        compare(TestShell.sql("select SOURCE from TSK_UPLOAD where ID='J1'"), "Import")
        tryCompare(entry("leftPanelUploading"), "text", "正在上传(2)", comesWithin)
        tryVerify(function () { return p.items.length === 2 }, comesWithin, "rows: " + p.items.length)
        verify(p.indexOfId("J1") >= 0)
        compare(entry("leftPanelUploaded").text, "上传完成(2)")
        select("leftPanelUploaded")
        compare(transfer.currentPanel.items.length, 2)
        compare(entry("leftPanelUploaded").text, "上传完成(2)")
        // Without the tools' group, the tab asked for by an ingest link is the running uploads.
        if (Qt.platform.os !== "windows") {
            verify(!entry("leftPanelIngesting").visible)
            window.tabTo("import")
            compare(transfer.currentPanel.objectName, "transRightRunningPanelObjectName")
            verify(entry("leftPanelUploading").selected)
            compare(transfer.currentPanel.items.length, 2)
        }
        FakePlatform.reset()
    }

    function test_uploadPanelsOfBothSources() {
        addUpload("u1", 4, "Launcher", 1000, 250)
        addUpload("u2", 1, "Launcher", 0, 0)
        addUpload("i1", 2, "Import", 1000, 0)
        addUpload("f1", 6, "Launcher", 1000, 1000)
        addUpload("f2", 6, "Import", 1000, 1000)
        window.tabTo("transfer")
        var p = transfer.currentPanel
        compare(p.objectName, "transRightRunningPanelObjectName")
        // Every upload of the user, whatever its source.
        compare(p.items.length, 3)
        var running = rowAt(p, p.indexOfId("u1"))
        compare(running.percentText, "25%")
        var failed = rowAt(p, p.indexOfId("u2"))
        compare(failed.percentText, "0%")
        compare(String(failed.progressColor), "#ffa724")
        QUploadModel.percentSign("u1", "60", "2MB/s")
        tryCompare(running, "percentText", "60%", comesWithin)
        compare(running.speed, "2MB/s")
        compare(running.status, 4)
        clickRow(p, p.indexOfId("u1"))
        mouseClick(button("pauseButton"))
        compare(TestShell.sql("select STATUS from TSK_UPLOAD where ID='u1'"), 3)
        clickRow(p, p.indexOfId("u1"))
        mouseClick(button("startButton"))
        tryVerify(function () { return TestShell.sql("select STATUS from TSK_UPLOAD where ID='u1'") !== 3 }, comesWithin)
        // The tools' group (shown on Windows) lists the ingest links' uploads on their own.
        transfer.leftPanel.panelItemClicked(transfer.leftPanel.ingestingItem, transfer.leftPanel.ingestingItem.rightPanel)
        var ingest = transfer.currentPanel
        compare(ingest.objectName, "transRightRunningPanelObjectNameIngest")
        compare(ingest.items.length, 1)
        clickRow(ingest, 0)
        compare(ingest.getCheckedIds(), "i1")
        transfer.leftPanel.panelItemClicked(transfer.leftPanel.ingestedItem, transfer.leftPanel.ingestedItem.rightPanel)
        compare(transfer.currentPanel.items.length, 1)
        compare(transfer.currentPanel.items[0].id, "f2")
        compare(entry("leftPanelUploaded").text, "上传完成(2)")
        select("leftPanelUploaded")
        var finished = transfer.currentPanel
        compare(finished.items.length, 2)
        compare(entry("leftPanelUploaded").text, "上传完成(2)")
        var row = rowAt(finished, finished.indexOfId("f1"))
        mouseMove(row.nameText, 10, 10)
        tryVerify(function () { return row.toolTip !== null }, comesWithin)
        compare(row.toolTip.tipsInfoText, "名称:res-f1\n上传位置:公共空间\\")
        // Just below the name it belongs to.
        tryVerify(function () {
            var at = row.toolTip.contentItem.mapToItem(row, 0, 0)
            return at.y >= row.height - 4 && at.y <= row.height + 40 && at.x >= 0 && at.x <= row.width
        }, comesWithin, "tool tip away from its row")
        clickRow(finished, finished.indexOfId("f1"))
        mouseClick(button("deleteButton"))
        var dialog = transfer.headerBar.messageDialog
        tryCompare(dialog, "opened", true, comesWithin)
        mouseClick(findChild(dialog.contentItem, "messageDialogConfirm"))
        tryVerify(function () { return finished.items.length === 1 }, comesWithin)
        compare(TestShell.sql("select count(*) from TSK_UPLOAD where ID='f1'"), 0)
        compare(TestShell.sql("select count(*) from TSK_UPLOAD where ID='f2'"), 1)
    }

    function test_longFinishedListMakesOnlyTheDrawnItems_data() {
        return [{ tag: "downloads", entry: "leftPanelDownloaded", idKey: "taskId", table: "TSK_DOWNLOAD", idColumn: "TASKID" },
                { tag: "uploads", entry: "leftPanelUploaded", idKey: "id", table: "TSK_UPLOAD", idColumn: "ID" }]
    }

    // A finished list of many tasks makes the items of the rows it draws, yet reads, selects and
    // deletes as the whole list.
    function test_longFinishedListMakesOnlyTheDrawnItems(data) {
        var total = 1200
        TestShell.sql("begin")
        for (var i = 0; i < total; ++i) {
            if (data.table === "TSK_DOWNLOAD")
                addDownload("f" + i, 5, 1000, 1000, "2026-01-02 10:00:00")
            else
                addUpload("f" + i, 6, "Launcher", 1000, 1000)
        }
        TestShell.sql("commit")
        select(data.entry)
        var p = transfer.currentPanel
        compare(p.items.length, total)
        compare(list(p).count, total)
        compare(entry(data.entry).text, (data.table === "TSK_DOWNLOAD" ? "下载完成(" : "上传完成(") + total + ")")
        verify(Object.keys(p.items).length < 100, "items made: " + Object.keys(p.items).length)
        clickRow(p, 3)
        clickRow(p, 1100, Qt.ShiftModifier)
        verify(rowAt(p, 1100).checked)
        verify(Object.keys(p.items).length < 200, "items made: " + Object.keys(p.items).length)
        var ids = p.items.map(function (item) { return item[data.idKey] })
        compare(ids.length, total)
        verify(ids.every(function (id) { return /^f[0-9]+$/.test(id) }))
        compare(p.getCheckedIdList(), ids.slice(3, 1101))
        verify(p.items[3].checked && p.items[1100].checked && !p.items[2].checked && !p.items[1101].checked)
        // A row far down the list acts on its own task.
        clickRow(p, 1150)
        compare(p.getCheckedIdList(), [ids[1150]])
        mouseClick(button("deleteButton"))
        var dialog = transfer.headerBar.messageDialog
        tryCompare(dialog, "opened", true, comesWithin)
        mouseClick(findChild(dialog.contentItem, "messageDialogConfirm"))
        tryVerify(function () { return p.items.length === total - 1 }, comesWithin)
        compare(TestShell.sql("select count(*) from " + data.table + " where " + data.idColumn + "=?", [ids[1150]]), 0)
        compare(TestShell.sql("select count(*) from " + data.table), total - 1)
        compare(p.items[1150][data.idKey], ids[1151])
    }

    // A failed upload says why when its name is hovered; names are drawn as they are.
    function test_failedUploadShowsReason() {
        addUpload("u3", 1, "Launcher", 1000, 230)
        TestShell.sql("update TSK_UPLOAD set RESOURCENAME=?, ERRORDESC=? where ID='u3'",
                      ["<i>markup&amp;", "平台无应答,请检查网络,平台恢复后将自动继续上传"])
        window.tabTo("transfer")
        var p = transfer.currentPanel
        compare(p.objectName, "transRightRunningPanelObjectName")
        p.refresh()
        var row = rowAt(p, p.indexOfId("u3"))
        verify(row)
        compare(row.nameText.text, "<i>markup&amp;")
        compare(row.nameText.textFormat, Text.PlainText)
        mouseMove(row.nameText, 30, row.height / 2)
        tryVerify(function () { return row.toolTip !== null }, comesWithin)
        compare(row.toolTip.tipsInfoText, "失败原因:平台无应答,请检查网络,平台恢复后将自动继续上传")
        tryVerify(function () {
            var at = row.toolTip.contentItem.mapToItem(row, 0, 0)
            return at.y >= row.height - 4 && at.y <= row.height + 40 && at.x >= 0 && at.x <= row.width
        }, comesWithin, "tool tip away from its row")
        mouseMove(row, row.width - 5, row.height / 2)
        tryVerify(function () { return row.toolTip === null }, comesWithin)
    }

    // An ingest job whose main file the platform refuses (HTTP 500) fails after its audio files
    // were sent whole, and says why in words. Once the platform takes the file again, 一键重试
    // finishes the job: the audio files are not sent again, and the platform holds every file as
    // it is on the disk.
    function test_failedIngestJobFinishesAfterRetry() {
        FakePlatform.serveUploads()
        var restarts = TestShell.setUploadRestarts(-1)
        QUploadModel.init()
        window.tabTo("transfer")
        var p = transfer.currentPanel
        compare(p.objectName, "transRightRunningPanelObjectName")
        var paths = [TestShell.makeTextFile("retry/c.mxf", "the main file of the job"),
                     TestShell.makeTextFile("retry/c_A1.wav", "left"),
                     TestShell.makeTextFile("retry/c_A2.wav", "right")]
        var files = ""
        for (var i = 0; i < paths.length; ++i)
            files += "<INGESTFILE enumFileType=\"0\" strFileName=\"" + paths[i].split("/").pop()
                     + "\" strLocalFullFileName=\"" + paths[i] + "\"/>"
        var xml = TestShell.makeTextFile("retry/job.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root><MetaData><Object ObjectID=\"R3\" ObjectName=\"重试\" "
            + "CCID=\"视音频\" Type=\"0\"/><source>Import</source><importConfigId>scp</importConfigId>"
            + "<folderId>f7</folderId><domainType>0</domainType><taskInfo><![CDATA[<TASK>" + files
            + "</TASK>]]></taskInfo></MetaData></Root>")
        FakePlatform.refuseChunks("J3", true)
        QUploadModel.messageReceived("ekolt://transfertask/ingest?xmlPath=" + xml + "&taskID=J3&userID=U1&tenantID=T1")
        function jobStatus() { return Number(TestShell.sql("select STATUS from TSK_UPLOAD where ID='J3'")) }
        tryVerify(function () { return jobStatus() === 1 }, comesWithin, "status " + jobStatus())
        compare(TestShell.sql("select ERRORDESC from TSK_UPLOAD where ID='J3'"), "平台处理请求时出错(HTTP 500),请稍后重试")
        var left = TestShell.sql("select ID from TSK_UPLOAD where PARENTID='J3' and FILENAME='c_A1.wav'")
        var right = TestShell.sql("select ID from TSK_UPLOAD where PARENTID='J3' and FILENAME='c_A2.wav'")
        verify(FakePlatform.holdsAsOnDisk(left, paths[1]))
        verify(FakePlatform.holdsAsOnDisk(right, paths[2]))
        p.refresh()
        var row = rowAt(p, p.indexOfId("J3"))
        verify(row)
        compare(row.status, 1)

        FakePlatform.refuseChunks("J3", false)
        mouseClick(button("retryButton"))
        tryVerify(function () { return jobStatus() === 6 }, comesWithin, "status " + jobStatus())
        verify(FakePlatform.holdsAsOnDisk("J3", paths[0]))
        verify(FakePlatform.holdsAsOnDisk(left, paths[1]))
        verify(FakePlatform.holdsAsOnDisk(right, paths[2]))
        compare(FakePlatform.chunkBytesReceived(left), 4)
        compare(FakePlatform.chunkBytesReceived(right), 5)
        TestShell.setUploadRestarts(restarts)
        FakePlatform.reset()
    }

    // An ingest job of two files whose storage reservation waits for the platform: its row shows
    // the size of both files and that it waits for the platform, and 开始 and 一键重试 say so
    // rather than doing nothing. When the platform answers, the row no longer says it waits.
    function test_uploadWaitingForItsReservation() {
        FakePlatform.replyWith("POST", "/vun/api/app/appoinment", { body: {}, delay: 4000 })
        TestShell.adoptMainWindow(window)
        QUploadModel.init()
        window.tabTo("transfer")
        var p = transfer.currentPanel
        compare(p.objectName, "transRightRunningPanelObjectName")
        var media = TestShell.makeTextFile("wait/clip.mxf", "0123456789")
        var audio = TestShell.makeTextFile("wait/clip_A1.wav", "abcde")
        var files = ""
        var paths = [media, audio]
        for (var i = 0; i < paths.length; ++i)
            files += "<INGESTFILE enumFileType=\"0\" strFileName=\"" + paths[i].split("/").pop()
                     + "\" strLocalFullFileName=\"" + paths[i] + "\"/>"
        var xml = TestShell.makeTextFile("wait/job.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root><MetaData><Object ObjectID=\"R2\" ObjectName=\"等待\" "
            + "CCID=\"视音频\" Type=\"0\"/><source>Import</source><importConfigId>scp</importConfigId>"
            + "<folderId>f7</folderId><domainType>0</domainType><taskInfo><![CDATA[<TASK>" + files
            + "</TASK>]]></taskInfo></MetaData></Root>")
        QUploadModel.messageReceived("ekolt://transfertask/ingest?xmlPath=" + xml + "&taskID=W1&userID=U1&tenantID=T1")
        tryVerify(function () { return p.indexOfId("W1") >= 0 }, comesWithin)
        var row = rowAt(p, p.indexOfId("W1"))
        verify(row)
        compare(row.sizeText, Util.formatFileSize(15))
        var wait = findChild(row, "uploadWaitText")
        verify(wait.visible)
        compare(wait.text, "等待平台应答")
        var told = "任务正在向平台预约存储空间,等待平台应答,请稍候"
        var toasts = createTemporaryQmlObject("import QtTest 1.15; SignalSpy { signalName: \"showNext\" }", testCase)
        toasts.target = window.toastManager
        function lastToast() {
            var shown = window.toastManager.toastArray
            return shown.length > 0 ? shown[shown.length - 1].text : ""
        }
        clickRow(p, p.indexOfId("W1"))
        mouseClick(button("startButton"))
        tryCompare(toasts, "count", 1, comesWithin)
        compare(lastToast(), told)
        mouseClick(button("retryButton"))
        tryCompare(toasts, "count", 2, comesWithin)
        compare(lastToast(), told)
        // The platform answers without storage: the job has failed and waits no more.
        tryCompare(row, "status", 1, comesWithin)
        verify(!wait.visible)
        FakePlatform.reset()
    }

    // A clip downloaded while the download targets have not come is not under way: the library
    // says it waits, and its row says so rather than fetching its file information; 开始 says so
    // too. Once the targets come it applies by itself; an application the platform does not take
    // fails with its reason, and 一键重试 applies for the same clip again.
    function test_clipWaitsForItsTargets() {
        var targets = "/vun/api/app/loadLocalDownloadTargetList"
        var application = "/downloadservice/downloadApplication/addDownloadApplication"
        var waitNotice = "资源下载等待平台应答，平台应答后将自动开始"
        TestShell.forgetDownloadTargets()
        TestShell.adoptMainWindow(window)
        // Whether the platform answers is asked every few tenths of a second, not every 30 s.
        TestShell.setOutageProbeMs(200)
        FakePlatform.reply("GET", targets, "oops")
        DownloadManager.init()
        tryVerify(function () { return FakePlatform.requests(targets).length === 1 }, comesWithin)
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin)
        var toasts = toastSpy
        toasts.target = window.toastManager
        function lastToast() {
            var shown = window.toastManager.toastArray
            return shown.length > 0 ? shown[shown.length - 1].text : ""
        }
        var clip = { "id": "rc1", "name": "片段一", "type": 0, "isFavoritesRes": true, "resLength": 1000,
                     "inpoint": 25, "outpoint": 50, "hiFileName": "hi.mp4", "extName": "mp4", "standardRate": 25,
                     "standardScale": 1, "filePath": "/srv/rc1/hi.mp4" }
        compare(QresModel.toDownload(clip, "", false, "", true), 0)
        tryCompare(toasts, "count", 1, comesWithin)
        compare(lastToast(), waitNotice)
        var id = TestShell.sql("select ID from TSK_DOWNLOAD where RESOURCEID='rc1'")
        verify(id)
        window.tabTo("download")
        var p = transfer.currentPanel
        compare(p.objectName, "transRightDownRunningPanelObjectName")
        tryVerify(function () { return p.indexOfId(id) >= 0 }, comesWithin)
        var row = rowAt(p, p.indexOfId(id))
        var wait = findChild(row, "downloadWaitText")
        tryVerify(function () { return wait.visible }, comesWithin)
        compare(wait.text, "等待平台应答")
        compare(row.sizeText, "")
        verify(!row.failed)
        clickRow(p, p.indexOfId(id))
        mouseClick(button("startButton"))
        tryCompare(toasts, "count", 2, comesWithin)
        compare(lastToast(), waitNotice)
        compare(FakePlatform.requests(application).length, 0)

        // The platform names its targets when asked again, and does not take the application.
        FakePlatform.handle("POST", application, function (request) {
            return { "item": { "success": false, "taskList": [request.body.resourceList[0].taskId] } }
        })
        FakePlatform.reply("GET", targets, [{ "type": 11, "name": "down", "id": "tgt-1" }])
        tryVerify(function () { return FakePlatform.requests(application).length === 1 }, comesWithin)
        tryVerify(function () {
            var r = rowAt(p, p.indexOfId(id))
            return r && r.status === 4 && r.tipText === "失败原因:添加下载任务申请失败"
        }, comesWithin)
        verify(!findChild(rowAt(p, p.indexOfId(id)), "downloadWaitText").visible)

        // 一键重试: the same clip is applied for again, and taken.
        FakePlatform.unhandle("POST", application)
        FakePlatform.handle("POST", application, function (request) {
            return { "item": { "success": true, "taskList": [request.body.resourceList[0].taskId] } }
        })
        mouseClick(button("retryButton"))
        tryVerify(function () { return FakePlatform.requests(application).length === 2 }, comesWithin)
        var sent = FakePlatform.requests(application)
        compare(sent[1].body.resourceList, sent[0].body.resourceList)
        compare(sent[1].body.resourceList[0].taskId, id)
        compare(sent[1].body.targetid, "tgt-1")
        tryVerify(function () { var r = rowAt(p, p.indexOfId(id)); return r && r.status === 1 }, comesWithin)
        tryVerify(function () { return FakePlatform.requestsInFlight() === 0 }, comesWithin)
        DownloadManager.tryDeleteDownloadTask([id], true)
        TestShell.setOutageProbeMs(0)
        FakePlatform.reset()
    }

    // A failed download says why when its name is hovered, also one that failed while shown;
    // a task that is not failed shows no old reason.
    function test_failedDownloadShowsReason() {
        addDownload("why", 4, 4096, 1024)
        addDownload("paused", 2, 4096, 1024)
        addDownload("later", 3, 4096, 0)
        verify(TestShell.sql("update TSK_DOWNLOAD set ERRORINFO=?, NAME=? where TASKID='why'",
                             ["写文件/d/a.mp4失败,文件名或路径过长", "<b>a&amp;</b>"]))
        verify(TestShell.sql("update TSK_DOWNLOAD set ERRORINFO='写文件/d/b.mp4失败,请检查权限' where TASKID='paused'"))
        select("leftPanelUploaded")
        select("leftPanelDownloading")
        var p = transfer.currentPanel
        var row = rowAt(p, p.indexOfId("why"))
        compare(row.nameText.text, "<b>a&amp;</b>")
        compare(row.nameText.textFormat, Text.PlainText)
        mouseMove(row.nameText, 30, row.height / 2)
        tryVerify(function () { return row.toolTip !== null }, comesWithin)
        compare(row.toolTip.tipsInfoText, "失败原因:写文件/d/a.mp4失败,文件名或路径过长")
        tryVerify(function () {
            var at = row.toolTip.contentItem.mapToItem(row, 0, 0)
            return at.y >= row.height - 4 && at.y <= row.height + 40 && at.x >= 0 && at.x <= row.width
        }, comesWithin, "tool tip away from its row")
        var paused = rowAt(p, p.indexOfId("paused"))
        mouseMove(paused.nameText, 30, paused.height / 2)
        tryVerify(function () { return row.toolTip === null }, comesWithin)
        verify(paused.nameText.visible)
        compare(paused.toolTip, null)

        // It fails while on screen: the list reloads with the row's reason.
        verify(TestShell.sql("update TSK_DOWNLOAD set STATUS=4, ERRORINFO='磁盘空间不足,写文件/d/c.mp4失败,请清理磁盘后重试' "
                             + "where TASKID='later'"))
        DownloadManager.statusChanged("later", 4)
        DownloadManager.refresh()
        tryVerify(function () { var r = rowAt(p, p.indexOfId("later")); return r && r.status === 4 && r.tipText !== "" }, comesWithin)
        var later = rowAt(p, p.indexOfId("later"))
        mouseMove(later.nameText, 30, later.height / 2)
        tryVerify(function () { return later.toolTip !== null }, comesWithin)
        compare(later.toolTip.tipsInfoText, "失败原因:磁盘空间不足,写文件/d/c.mp4失败,请清理磁盘后重试")
        mouseMove(later, later.width - 5, later.height / 2)
        tryVerify(function () { return later.toolTip === null }, comesWithin)

        // A reason naming a long path stays inside the window, all of it readable.
        var longPath = "/home/user/Desktop/DownloadPath/" + Array(84).join("中") + "/" + Array(250).join("L") + ".mp4"
        verify(TestShell.sql("update TSK_DOWNLOAD set ERRORINFO=? where TASKID='why'", ["写文件" + longPath + "失败,请检查权限"]))
        DownloadManager.refresh()
        tryVerify(function () { var r = rowAt(p, p.indexOfId("why")); return r && r.tipText.indexOf(longPath) > 0 }, comesWithin)
        row = rowAt(p, p.indexOfId("why"))
        mouseMove(row.nameText, row.nameText.width - 10, row.height / 2)
        tryVerify(function () { return row.toolTip !== null && row.toolTip.opened }, comesWithin)
        var text = row.toolTip.contentItem
        var topLeft = text.mapToItem(window.contentItem, 0, 0)
        var bottomRight = text.mapToItem(window.contentItem, text.width, text.height)
        verify(topLeft.x >= 0 && topLeft.y >= 0, "tool tip starts at " + topLeft)
        verify(bottomRight.x <= window.contentItem.width && bottomRight.y <= window.contentItem.height,
               "tool tip ends at " + bottomRight + " in " + window.contentItem.width + "x" + window.contentItem.height)
        verify(text.contentWidth <= text.width + 1, "text " + text.contentWidth + " wide in " + text.width)
    }

    // A size no file can have (negative, or overflowed when it was stored) shows as unknown.
    function test_impossibleSizesAreUnknown() {
        addDownload("neg", 5, -100, 0, "2026-01-02 10:00:00")
        addDownload("min", 5, 0, 0, "2026-01-02 10:00:01")
        addDownload("max", 5, 0, 0, "2026-01-02 10:00:02")
        addDownload("fine", 5, 2048, 2048, "2026-01-02 10:00:03")
        addDownload("running", 2, -1, 0)
        verify(TestShell.sql("update TSK_DOWNLOAD set FILESIZE=-9223372036854775807-1 where TASKID='min'"))
        verify(TestShell.sql("update TSK_DOWNLOAD set FILESIZE=9223372036854775807 where TASKID='max'"))
        verify(TestShell.sql("update TSK_DOWNLOAD set TASKFILEINFO='[{}]' where TASKID='running'"))
        select("leftPanelDownloaded")
        var p = transfer.currentPanel
        compare(list(p).count, 4)
        var sizes = {}
        for (var id of ["neg", "min", "max", "fine"])
            sizes[id] = findChild(rowAt(p, p.indexOfId(id)), "sizeText").text
        compare(JSON.stringify(sizes), JSON.stringify({ "neg": "未知", "min": "未知", "max": "未知", "fine": "2.00K" }))
        select("leftPanelDownloading")
        p = transfer.currentPanel
        compare(rowAt(p, p.indexOfId("running")).sizeText, "未知")
    }

    // After a restart the counts and the badge show at once, whatever panel is open, and go
    // back to nothing when the list is emptied.
    function test_uploadCountsWithoutOpeningAPanel() {
        addUpload("c1", 2, "Launcher", 10, 0)
        addUpload("c2", 1, "Launcher", 10, 0)
        addUpload("c3", 6, "Launcher", 10, 10)
        select("leftPanelDownloading")
        QUploadModel.init()
        tryCompare(entry("leftPanelUploading"), "text", "正在上传(2)", comesWithin)
        compare(entry("leftPanelUploaded").text, "上传完成(1)")
        verify(header.uploadBadge.visible)
        compare(header.uploadBadge.text, "2")
        QUploadModel.clearUploadTaskByStatus("1,2,3,4,5", "")
        tryCompare(entry("leftPanelUploading"), "text", "正在上传", comesWithin)
        verify(!header.uploadBadge.visible)
    }

    // The download counts and badge likewise show at login without a download panel opened,
    // count only this user's rows, follow deletes and clears, and go back to nothing.
    function test_downloadCountsWithoutOpeningAPanel() {
        addDownload("dc1", 2, 10, 0)
        addDownload("dc2", 4, 10, 3)
        addDownload("dc3", 5, 10, 10, "2026-01-01 11:00:00")
        addDownload("dc4", 5, 10, 10, "2026-01-01 12:00:00")
        verify(TestShell.sql("insert into TSK_DOWNLOAD(ID,TENANTID,USERID,TASKID,STATUS,NAME,TASKFILEINFO,CREATED,"
                             + "FINISHED,FILESIZE,PROGRESS,FOLDERRESID,RESOURCEID,PRIORITY) "
                             + "select ID||'-other','T1','U2',TASKID,STATUS,NAME,TASKFILEINFO,CREATED,FINISHED,"
                             + "FILESIZE,PROGRESS,FOLDERRESID,RESOURCEID,PRIORITY from TSK_DOWNLOAD"))
        select("leftPanelUploading")
        DownloadManager.init()
        tryCompare(entry("leftPanelDownloading"), "text", "正在下载(2)", comesWithin)
        compare(entry("leftPanelDownloaded").text, "下载完成(2)")
        verify(header.downloadBadge.visible)
        compare(header.downloadBadge.text, "2")

        DownloadManager.tryDeleteDownloadTask(["dc3"], false)
        tryCompare(entry("leftPanelDownloaded"), "text", "下载完成(1)", comesWithin)
        DownloadManager.tryDeleteDownloadTask(["dc1"], true)
        tryCompare(entry("leftPanelDownloading"), "text", "正在下载(1)", comesWithin)
        compare(header.downloadBadge.text, "1")
        DownloadManager.clearDownloadTaskByStatus("5", false)
        tryCompare(entry("leftPanelDownloaded"), "text", "下载完成", comesWithin)
        DownloadManager.clearDownloadTaskByStatus("0,1,2,3,4", true)
        tryCompare(entry("leftPanelDownloading"), "text", "正在下载", comesWithin)
        verify(!header.downloadBadge.visible)
        compare(TestShell.sql("select count(*) from TSK_DOWNLOAD where USERID='U2'"), 4)
    }

    // At 942 px the creation time ends before the completion time.
    function test_finishedColumnsOnANarrowWindow() {
        addUpload("f9", 6, "Launcher", 1000, 1000)
        var oldWidth = window.width
        window.width = 942
        select("leftPanelUploaded")
        var p = transfer.currentPanel
        p.refresh()
        var row = rowAt(p, 0)
        verify(row)
        var created = findChild(row, "createdText")
        tryVerify(function () { return created.x + created.contentWidth <= row.listHeader.finishedX - 4 }, comesWithin,
                  "created ends at " + (created.x + created.contentWidth) + ", finished starts at " + row.listHeader.finishedX)
        window.width = oldWidth
    }

    // Either library's tool bar clears the checked rows of the task panels.
    function test_assetLibraryClearsCheckedRows() {
        addUpload("k1", 2, "Launcher", 10, 0)
        window.tabTo("transfer")
        var p = transfer.currentPanel
        p.refresh()
        clickRow(p, p.indexOfId("k1"))
        compare(p.getCheckedIds(), "k1")
        verify(G.panToolsBarCombIdForAssetLib)
        G.panToolsBarCombIdForAssetLib.clearAllChecked()
        compare(p.getCheckedIds(), "")
    }
}

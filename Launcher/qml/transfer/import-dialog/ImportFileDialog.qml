import QtQuick 2.15
import QtQuick.Controls 2.15
import "../../comps"
import "../../js/global.js" as G
import "../../js/util.js" as Util

// The import dialog: local files or a folder become upload tasks with their names,
// classification, ingest configuration, tags, description and target folder.
Popup {
    id: dialog

    property var qUploadModel: QUploadModel.model()
    property var qresModel: QresModel.model()
    property var baseSlotsClass: BaseSlotsClass.model()
    property string targetFolderId: "_PUBLIC_DOMAIN_"
    property string targetDomainId: ""
    property int targetDomainType: 0
    property string uploadPath: "公共资源"
    property bool canUpload: true
    property bool inSelectFolder: false
    property string importFolderDir: ""
    property bool mIsAssetLib: false
    property var contentJson: ({})
    property int batchSubmitPageSize: 25
    property real xDelta: 0
    property var selectFolderTreeIds: []
    // A folder being walked: its path, the files found so far, and whether the dialog was
    // already open when the import began.
    property bool counting: false
    property string countingFolder: ""
    property int countedFiles: 0
    property bool countingWasOpen: false
    readonly property var config: G.root.config
    readonly property alias fileListPanel: leftPanel
    readonly property alias catlogPanel: rightPanel
    readonly property alias confirmButton: confirmButton
    readonly property alias openFolderButton: openFolderButton
    readonly property alias folderDialogLoader: folderDialogLoader

    // The text of a file URL as a local path; percent escapes are decoded.
    function localPathOf(url) {
        var text = String(url)
        if (text.indexOf("file:///") === 0)
            text = (G.isWindowOs ? "" : "/") + text.substring(8)
        try {
            return decodeURIComponent(text)
        } catch (e) {
            return text
        }
    }

    function firstOf(urls) {
        return typeof urls === "string" || urls.length === undefined ? urls : urls[0]
    }

    function showFilterNotices(result) {
        if (result.allSupport === false)
            G.root.showToast(result.noSupportMsg)
        if (result.hasFilterSomeCharacter === true)
            G.root.showToast(result.hasFilterSomeNotice)
    }

    function settings() {
        try {
            return JSON.parse(baseSlotsClass.getMySetting()) || {}
        } catch (e) {
            return {}
        }
    }

    function place() {
        x = (G.root.width - width) / 2 - xDelta
        y = (G.root.height - height) / 2 - 30
    }

    function openDialog(delta, isAssetLib) {
        confirmButton.enabled = !counting
        contentJson = settings()
        G.root.movable = false
        if (!opened) {
            baseSlotsClass.loadScpInList(isAssetLib)
            G.mapScpListToNameList(Number(contentJson.lastScpInIndex) || 0)
            rightPanel.topPanel.scpIn.reload()
            xDelta = delta
            place()
            open()
        }
    }

    // A folder the user picked in this opening stays the target when more files are added.
    function addFiles(result, importFolder, wasOpen) {
        var files = result.localFileJsonArray || []
        if (files.length === 0)
            return false
        addUploadImportFileArray(files, importFolder)
        updateClassTagCategory()
        rightPanel.syncCheckedFromList()
        G.root.notifyRefreshUpFileList()
        if (!(wasOpen && inSelectFolder))
            getLastSelectFolderRecord()
        return true
    }

    function openImportFileDialog(files, delta, isAssetLib) {
        mIsAssetLib = isAssetLib === true
        var result = qresModel.urlListToLocalFileJsonListWithExtensionFilter(files)
        importFolderDir = ""
        var wasOpen = opened
        openDialog(delta, mIsAssetLib)
        showFilterNotices(result)
        addFiles(result, false, wasOpen)
    }

    // The folder is walked on a worker thread; the dialog shows the count meanwhile and takes
    // the files when the walk ends.
    function importFolderInAllFilesTo(currentFolder, delta, isAssetLib) {
        mIsAssetLib = isAssetLib === true
        var folder = localPathOf(firstOf(currentFolder))
        countingWasOpen = opened
        countingFolder = folder
        countedFiles = 0
        counting = true
        openDialog(delta, mIsAssetLib)
        qUploadModel.listFolderFiles(folder)
    }

    function stopCounting() {
        if (!counting)
            return
        counting = false
        qUploadModel.cancelFolderListing()
        confirmButton.enabled = true
    }

    // Folders the user may not read are named, below the folder that holds the import; what
    // is in them is not imported.
    function tellUnreadableFolders(folder, unreadable) {
        if (!unreadable || unreadable.length === 0)
            return
        var base = folder.substring(0, folder.lastIndexOf("/") + 1)
        var names = []
        for (var i = 0; i < unreadable.length && i < 10; ++i) {
            var path = String(unreadable[i])
            names.push(path.indexOf(base) === 0 ? path.substring(base.length) : path)
        }
        G.root.showToast(unreadable.length + "个文件夹无法读取,其中的文件未导入:" + names.join("、")
                         + (unreadable.length > names.length ? "等" : ""))
    }

    function folderListed(folder, files, complete, unreadable) {
        if (!counting || folder !== countingFolder)
            return
        counting = false
        confirmButton.enabled = true
        tellUnreadableFolders(folder, unreadable)
        if (!complete) {
            G.root.showToast("文件夹中的文件超过" + qUploadModel.folderListingLimit() + "个,请分批导入")
            // Opened only for this folder: nothing is left to show. Open before: its files stay.
            if (!countingWasOpen)
                closeDialog()
            return
        }
        var result = qresModel.filesExtensionFilter(files)
        showFilterNotices(result)
        if (addFiles(result, true, countingWasOpen))
            importFolderDir = folder
    }

    function addUploadImportFileArray(paths, importFolder) {
        var list = []
        for (var i = 0; i < paths.length; ++i)
            list.push(String(paths[i]))
        if (importFolder)
            Util.addUploadImportFolder(list)
        else
            Util.addUploadImportFile(list)
    }

    // Tag templates per catalogue kind, fetched once while the dialog is open; a kind the
    // platform gives none for starts from the default categories and is asked again later.
    function updateClassTagCategory() {
        var ccids = Util.getDistinctCcidList()
        for (var i = 0; i < ccids.length; ++i) {
            if (Util.FileTypeToClassTagCategoryTemplateMap[ccids[i]] !== undefined)
                continue
            var template = baseSlotsClass.loadClassTagCategory(ccids[i])
            if (template && template.length > 0)
                Util.FileTypeToClassTagCategoryTemplateMap[ccids[i]] = template
        }
        var list = Util.uploadImportFileList
        for (var j = 0; j < list.length; ++j) {
            if (list[j].parentid === "" && !list[j].tags) {
                var known = Util.FileTypeToClassTagCategoryTemplateMap[list[j].ccid]
                list[j].tags = JSON.parse(JSON.stringify(known !== undefined ? known : Util.defaultTagListModel))
            }
        }
    }

    function getLastSelectFolderRecord() {
        inSelectFolder = false
        var selected = mIsAssetLib ? G.selectedTreeModelJsonDataForAssetLib : G.selectedTreeModelJsonData
        targetFolderId = selected.folderId
        targetDomainType = mIsAssetLib ? 4 : (Number(selected.domainType) || 0)
        targetDomainId = ""
        canUpload = selected.canUpload !== false
        uploadPath = Util.getNavFolderCrumbsPath(mIsAssetLib)
        selectFolderTreeIds = []
    }

    function selectedFolder(folder) {
        targetFolderId = folder.folderId
        targetDomainType = folder.domainType
        canUpload = folder.canUpload
        uploadPath = folder.path
        targetDomainId = folder.targetDomainId
        inSelectFolder = folder.inSelectFolder
        selectFolderTreeIds = folder.selectFolderTreeIds
        contentJson = settings()
        contentJson.lastFolderId = targetFolderId
        contentJson.lastFolderName = uploadPath
        contentJson.selectFolderTreeIds = selectFolderTreeIds
        baseSlotsClass.saveOrUpdateMySetting(JSON.stringify(contentJson))
    }

    function refuse(text) {
        G.root.showToast(text)
        return false
    }

    function checkSubmission() {
        var list = Util.uploadImportFileList
        if (list.length === 0)
            return refuse("提交上传文件为空")
        // The files' security level is checked against the user's: while what the check needs
        // has not come, nothing goes.
        var securityMissing = baseSlotsClass.securityCheckMissing()
        if (securityMissing)
            return refuse(securityMissing)
        for (var i = 0; i < list.length; ++i) {
            if (G.securityMode === 1 && String(list[i].fileName).indexOf(G.userSecurityName) < 0)
                return refuse("文件密级与当前用户密级不符，无法上传文件")
        }
        for (var j = 0; j < list.length; ++j) {
            if (!list[j].resourceName)
                return refuse("资源名称不能为空")
        }
        if (targetFolderId === "")
            return refuse("请选择目标文件夹")
        if (targetFolderId === "_GROUP_DOMAIN_")
            return refuse("不能上传到群里根目录下")
        if (!canUpload)
            return refuse("不能上传到该目录下")
        if (rightPanel.topPanel.scpIn.ruleMissing())
            return refuse("请选择入库规则")
        return true
    }

    function confirm() {
        if (counting || !checkSubmission())
            return
        confirmButton.enabled = false
        rightPanel.clear()
        close()
        G.root.movable = true
        rightPanel.topPanel.scpIn.useShownRule()
        G.getScpInId()
        G.getFileNameRule()
        if (!inSelectFolder && targetDomainType === 1) {
            var selected = G.selectedTreeModelJsonData
            targetDomainId = selected && selected.domainId ? selected.domainId
                                                           : QTreeModel.getGroupDomainId(targetFolderId)
        }
        contentJson = settings()
        contentJson.lastScpInIndex = G.lastSelectScpIndex
        contentJson.lastFolderId = targetFolderId
        contentJson.lastFolderName = uploadPath
        contentJson.selectFolderTreeIds = selectFolderTreeIds
        baseSlotsClass.saveOrUpdateMySetting(JSON.stringify(contentJson))
        G.root.showLoading()
        submitTimer.start()
    }

    // Every page is written to the task table before the user is told what was submitted;
    // the count is what the table took, and files that could not be submitted are named.
    function submitUploadTaskTo() {
        var list = Util.popCheckedUploadImportFileList()
        var total = list.length
        if (total === 0)
            return
        var submitted = 0
        var notSubmitted = []
        var newRootFolderName = qresModel.addSameResourceToNewName(importFolderDir, targetFolderId)
        for (var start = 0; start < total; start += batchSubmitPageSize) {
            var submission = {
                "path": uploadPath, "scpInId": G.getScpInId(), "fileNameRule": G.getFileNameRule(),
                "targetFolderId": targetFolderId, "targetDomainType": targetDomainType,
                "targetDomainId": targetDomainId, "uploadTaskList": list.slice(start, start + batchSubmitPageSize),
                "importFolderDir": importFolderDir, "newRootFolderName": newRootFolderName,
                "totalSubmitCount": total
            }
            var report = start === 0 ? qUploadModel.submitUploadTask(submission)
                                     : qUploadModel.submitUploadTaskToWait(submission)
            submitted += Number(report.submitted) || 0
            notSubmitted = notSubmitted.concat(report.notSubmitted || [])
        }
        Util.uploadImportFileList = []
        // The list shows nothing of what went: the next opening starts empty.
        G.root.notifyRefreshUpFileList()
        var text = submitted > 0 ? "提交了" + submitted + "条上传任务,可以到任务页签下查看" : ""
        if (notSubmitted.length > 0)
            text += (text ? ";" : "") + notSubmitted.length + "个文件未能提交(文件不存在或无法读取):"
                    + notSubmitted.join("、")
        if (text)
            G.root.showToast(text)
        if (submitted > 0)
            G.root.taskCountNotice(submitted)
    }

    function closeDialog() {
        stopCounting()
        Util.uploadImportFileList = []
        rightPanel.clear()
        G.root.notifyRefreshUpFileList()
        close()
        G.root.movable = true
    }

    function openFolderDialog() {
        folderDialogLoader.active = true
        folderDialogLoader.item.openDialog()
    }

    objectName: "importFileDialog"
    parent: Overlay.overlay
    width: 650
    height: 500
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0

    onClosed: Util.FileTypeToClassTagCategoryTemplateMap = {}

    Connections {
        target: dialog.qUploadModel
        function onFolderFilesCounted(folder, count) {
            if (dialog.counting && folder === dialog.countingFolder)
                dialog.countedFiles = count
        }
        function onFolderFilesListed(folder, files, complete, unreadable) {
            dialog.folderListed(folder, files, complete, unreadable)
        }
    }

    Connections {
        target: G.root
        function onVisibilityChanged() {
            if (dialog.opened)
                dialog.place()
        }
    }

    Timer {
        id: submitTimer
        interval: 1
        onTriggered: {
            dialog.submitUploadTaskTo()
            dialog.importFolderDir = ""
            G.root.hideLoading()
        }
    }

    background: Rectangle {
        color: dialog.config.dialogBackColor
        border.width: 0.6
        border.color: dialog.config.currentTheme === 1 ? "#3F4145" : "#C0C0C0"
    }

    contentItem: Item {
        DialogTitle {
            id: title
            width: parent.width
            title: "上传文件"
            showClose: true
            color: dialog.config.dialogThemeColor
            lableColor: dialog.config.dialogTextColor
            onClose: dialog.closeDialog()
        }

        LeftImportFileListPanel {
            id: leftPanel
            dialog: dialog
            y: title.height
            width: parent.width / 2
            height: parent.height - title.height - bottomBar.height
        }

        // Over the file list while a folder is walked.
        Rectangle {
            objectName: "importCounting"
            visible: dialog.counting
            y: leftPanel.y
            width: leftPanel.width
            height: leftPanel.height
            color: dialog.config.dialogBackColor
            z: 1
            Text {
                objectName: "importCountingText"
                anchors.centerIn: parent
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: "正在统计文件夹中的文件,已找到" + dialog.countedFiles + "个"
                font.family: "微软雅黑"
                font.pixelSize: 14
                color: dialog.config.dialogTextColor
            }
            // The list under it takes no clicks meanwhile.
            MouseArea {
                anchors.fill: parent
            }
        }

        RightCatlogPanel {
            id: rightPanel
            dialog: dialog
            x: parent.width / 2
            y: title.height
            width: parent.width / 2
            height: leftPanel.height
        }

        Item {
            id: bottomBar
            anchors.bottom: parent.bottom
            width: parent.width
            height: 90

            Text {
                id: targetLabel
                x: 16
                y: 10
                height: 30
                verticalAlignment: Text.AlignVCenter
                text: "目标文件夹"
                font.family: "微软雅黑"
                font.pixelSize: 14
                color: dialog.config.dialogTextColor
            }
            Rectangle {
                x: targetLabel.x + targetLabel.width + 10
                y: 12
                width: parent.width - x - 100
                height: 26
                radius: 4
                color: dialog.config.inputFlatColor
                border.color: dialog.config.inputBorderColor
                Text {
                    objectName: "targetPath"
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    verticalAlignment: Text.AlignVCenter
                    elide: Text.ElideMiddle
                    text: dialog.uploadPath
                    font.family: "微软雅黑"
                    font.pixelSize: 12
                    color: dialog.config.dialogTextColor
                }
            }
            MyButton {
                id: openFolderButton
                objectName: "openFolderButton"
                x: parent.width - 86
                y: 10
                width: 72
                height: 30
                text: "打开"
                onClicked: dialog.openFolderDialog()
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 12
                spacing: 10
                MyButton {
                    objectName: "importCancelButton"
                    width: 72
                    height: 30
                    text: "取消"
                    onClicked: dialog.closeDialog()
                }
                MyButton {
                    id: confirmButton
                    objectName: "importConfirmButton"
                    width: 72
                    height: 30
                    text: "确定"
                    isComfirmBtn: true
                    onClicked: dialog.confirm()
                }
            }
        }

        // Built on first use: the tree is made anew each time it opens.
        Loader {
            id: folderDialogLoader
            active: false
            source: "SelectFolderDialog.qml"
            onLoaded: item.importDialog = dialog
        }
    }
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import "../comps"
import "../js/global.js" as G
import "../js/util.js" as Util
import "../js/actions.js" as Actions

// The file list of a library page: one page of resources as a thumbnail grid or as rows, with
// checking, drag selection, opening, downloads, drag-out, drops onto folders and the menus.
Item {
    id: fileList

    property bool isAssetLib: false
    property var toolBar: null
    property var footer: null
    property var treeModelObject: null
    property var qresModel: QresModel
    property var censorRules: []
    property var resourceFileList: []
    property int resourceCount: 0
    property var resourceFileListForDrag: []
    property int shiftStartIndex: 0
    property point selectStart: Qt.point(0, 0)
    property bool selecting: false
    property bool thumbMode: true
    // Bumped when check states or download marks change; the items read them again.
    property int checkRevision: 0
    property int downloadRevision: 0
    // Ids whose download runs (progress circle), and the outcome of finished ones by id.
    property var progressIds: ({})
    property var finishedIds: ({})
    // The tool bar's listing key of the page shown, and the path-bar folder it lists.
    property string shownListingKey: ""
    // The key of the listing asked for last.
    property string askedListingKey: ""
    property string shownFolderId: ""
    // Why the listing of the path's folder failed; empty while none failed.
    property string listingError: ""
    // The path moved to another folder whose page has not come yet.
    property bool awaitingListing: false
    // A page that arrived while a drag-out ran; shown when the drag ends.
    property bool dragRunning: false
    property var deferredPage: null
    property var dragGrab: null
    readonly property alias gridView: grid
    readonly property alias listView: list
    readonly property alias itemMenu: itemMenu
    readonly property alias backgroundMenu: backgroundMenu
    readonly property alias messageDialog: confirmDialog
    readonly property alias selectionRect: selectionRect
    readonly property var config: G.root ? G.root.config : null
    property var favoriteDialog: null
    property var shareDialog: null
    // The access-rights dialog, made on first use under the window, so it is placed in window
    // coordinates.
    property var aclDialog: null

    signal folderClick(string folderId)
    signal picSearchRet()
    signal startDownloadNotify(string id)
    signal notifyCheckedAll()
    signal checkOne(int idx)
    signal checkMul(int idx)

    // ---- pages

    function refreshResourceFileList(isPicSearch, pageJson) {
        if (G.root)
            G.root.hideLoading()
        var page = typeof pageJson === "string" ? JSON.parse(pageJson) : pageJson
        if (dragRunning) {
            deferredPage = { "pic": isPicSearch, "page": page }
            return
        }
        showPage(isPicSearch, page)
    }

    // A listing that got no page: the list is emptied and says why; "刷新" lists again.
    function listingFailed(isPicSearch, reason) {
        if (G.root)
            G.root.hideLoading()
        if (dragRunning) {
            deferredPage = { "pic": isPicSearch, "page": null, "error": reason }
            return
        }
        showFailure(isPicSearch, reason)
    }

    function showFailure(isPicSearch, reason) {
        emptyList()
        listingError = reason
        awaitingListing = false
        shownFolderId = toolBar ? toolBar.pathNavFolderId() : ""
        // The page asked for stays, so that "刷新" asks for it again.
        if (footer)
            footer.updatePageInfo(footer.getCurrentPageNum(), 0, 0)
        if (isPicSearch)
            picSearchRet()
    }

    function emptyList() {
        shownListingKey = ""
        progressIds = ({})
        finishedIds = ({})
        resourceFileListForDrag = []
        shiftStartIndex = 0
        resourceFileList = []
        resourceCount = 0
        syncCheckAllBox()
        G.setResourceFileListJsonStr([])
    }

    // The path bar now names another folder: what the list shows belongs to the folder left.
    function pathChanged() {
        Qt.callLater(leaveShownFolder)
    }

    // Later than the path change, so that an item's own handler that opened a folder has
    // returned before the items go.
    function leaveShownFolder() {
        var folderId = toolBar ? toolBar.pathNavFolderId() : ""
        if (folderId === shownFolderId)
            return
        shownFolderId = folderId
        // An empty list shows nothing of the folder left; some folders get no listing at all.
        if (resourceCount === 0 && listingError === "")
            return
        emptyList()
        listingError = ""
        awaitingListing = true
        if (footer)
            footer.updatePageInfo(1, 0, 0)
    }

    // A listing was asked for (key: the tool bar's listing key). Another listing than the one
    // asked for before (another folder, query, type or order) empties the list at once and shows
    // that it loads until its page or its failure comes; the same listing again (another page,
    // the timed re-listing) keeps its rows meanwhile, and after a failure its reason gives way to
    // the wait.
    function listingAsked(key) {
        if (dragRunning)
            return
        if (key === askedListingKey) {
            if (listingError !== "") {
                listingError = ""
                awaitingListing = true
            }
            return
        }
        askedListingKey = key
        emptyList()
        listingError = ""
        awaitingListing = true
        if (footer)
            footer.updatePageInfo(1, 0, 0)
    }

    // The listing whose failure the list shows is asked for again by itself (the platform
    // answers again): the reason gives way to the wait until its page or its failure comes.
    function listingAskedAgain() {
        if (dragRunning || listingError === "")
            return
        listingError = ""
        awaitingListing = true
    }

    function showPage(isPicSearch, page) {
        var items = page && page.resourceList ? page.resourceList : []
        // The same listing again (the timed re-listing among others) keeps the checks of the
        // items still listed.
        var key = toolBar && toolBar.listingKey ? toolBar.listingKey() : ""
        if (key !== "" && key === shownListingKey) {
            var checkedIds = {}
            getCheckedResObjList().forEach(function (item) { checkedIds[item.id] = true })
            items.forEach(function (item) {
                if (checkedIds[item.id] === true)
                    item.itemChecked = true
            })
        }
        shownListingKey = key
        shownFolderId = toolBar ? toolBar.pathNavFolderId() : ""
        listingError = ""
        awaitingListing = false
        progressIds = ({})
        finishedIds = ({})
        resourceFileListForDrag = []
        shiftStartIndex = 0
        resourceFileList = items
        resourceCount = items.length
        syncCheckAllBox()
        G.setResourceFileListJsonStr(items)
        if (page && page.resourceList !== undefined && footer)
            // The page counts from 0 as the request asked for it; the footer counts from 1.
            footer.updatePageInfo(page.currentPage + 1, page.totalPage, page.totalCount)
        if (isPicSearch)
            picSearchRet()
    }

    function switchShowView(thumb) {
        thumbMode = thumb
    }

    // ---- checking

    function touchChecks() {
        checkRevision++
        syncCheckAllBox()
    }

    // "全选" is ticked exactly while every listed item is checked.
    function syncCheckAllBox() {
        if (!toolBar || !toolBar.checkAllBox)
            return
        toolBar.checkAllBox.checked = resourceFileList.length > 0
                && resourceFileList.every(function (item) { return item.itemChecked === true })
    }

    function checkAll(checked) {
        if (resourceFileList.length === 0) {
            syncCheckAllBox()
            return
        }
        for (var i = 0; i < resourceFileList.length; ++i)
            resourceFileList[i].itemChecked = checked
        touchChecks()
        notifyCheckedAll()
    }

    function getCheckedResObjList() {
        return resourceFileList.filter(function (item) { return item.itemChecked === true })
    }

    function getCheckedByIndex(index) {
        var item = resourceFileList[index]
        return item ? item.itemChecked === true : false
    }

    onCheckOne: {
        for (var i = 0; i < resourceFileList.length; ++i)
            resourceFileList[i].itemChecked = i === idx ? resourceFileList[i].itemChecked !== true : false
        touchChecks()
    }

    onCheckMul: {
        var from = Math.min(shiftStartIndex, idx)
        var to = Math.max(shiftStartIndex, idx)
        for (var i = from; i <= to && i < resourceFileList.length; ++i)
            resourceFileList[i].itemChecked = true
        touchChecks()
    }

    // A left click on an item, outside its marks.
    function clickItem(index, modifiers) {
        var item = resourceFileList[index]
        if (!item)
            return
        if (modifiers & Qt.ControlModifier) {
            item.itemChecked = item.itemChecked !== true
            if (item.itemChecked)
                shiftStartIndex = index
            touchChecks()
        } else if (modifiers & Qt.ShiftModifier) {
            checkMul(index)
        } else {
            checkOne(index)
            shiftStartIndex = index
        }
    }

    function uncheckItem(index) {
        var item = resourceFileList[index]
        if (item) {
            item.itemChecked = false
            touchChecks()
        }
    }

    // ---- opening

    function onItemDoubleClicked(item) {
        if (item.type === 7) {
            treeModelObject.onFolderClick(G.currentDomainType, item.domainId || "", item.id, item.name,
                                          item.linkResId || "")
            if (toolBar)
                toolBar.resetSearchFilterStatus()
            folderClick(item.id)
        } else {
            QresModel.onPlayResObj(item, isAssetLib)
        }
    }

    // ---- downloads

    function downStatusOf(item) {
        if (progressIds[item.id] || (item.linkResId && progressIds[item.linkResId]))
            return 1
        var finished = finishedIds[item.id] !== undefined ? finishedIds[item.id] : finishedIds[item.linkResId]
        if (finished !== undefined)
            return finished ? 2 : 0
        return item.downStatus === undefined ? 0 : item.downStatus
    }

    // The outcome of starting a download: an item already on disk shows as downloaded.
    function applyDownloadStart(item, result) {
        if (result === 2 || result === 1)
            item.downStatus = result
        downloadRevision++
    }

    // The tasks badge follows the task table, which the download manager reports.
    function startOneDownload(item, path) {
        applyDownloadStart(item, QresModel.toDownload(item, path, isAssetLib, "", true))
    }

    // The outcomes of a batch, one per item; none when the batch was refused.
    function applyBatchResults(items, results) {
        for (var i = 0; i < items.length && i < results.length; ++i) {
            if (results[i] === 1)
                startDownloadNotify(items[i].id)
            else
                applyDownloadStart(items[i], results[i])
        }
    }

    function downloadOne(item) {
        if (!QresModel.canDownloadFile(G.currentDomainType)) {
            G.root.showToast("当前无下载权限！")
            return
        }
        toolBar.openSelectDownFolderDialog(function (path, target) {
            startOneDownload(target, path)
        }, item)
    }

    // The menu's "下载": the checked items, or this one when none is checked.
    function downloadFromMenu(item) {
        toolBar.openSelectDownFolderDialog(function (path, target) {
            var checked = getCheckedResObjList()
            if (checked.length === 0) {
                startOneDownload(target, path)
                return
            }
            checkAll(false)
            applyBatchResults(checked, QresModel.batchToDownload(checked, isAssetLib, path))
        }, item)
    }

    onStartDownloadNotify: {
        for (var i = 0; i < resourceFileList.length; ++i) {
            if (resourceFileList[i].id === id)
                resourceFileList[i].downStatus = 1
        }
        downloadRevision++
    }

    Connections {
        target: QresModel
        // Shells with stand-in models lack some of these signals.
        ignoreUnknownSignals: true
        function onListingFailed(isPicSearch, isAssetLib, reason) {
            if (isAssetLib === fileList.isAssetLib)
                fileList.listingFailed(isPicSearch, reason)
        }
        function onListingAskedAgain(isAssetLib) {
            if (isAssetLib === fileList.isAssetLib)
                fileList.listingAskedAgain()
        }
    }

    Connections {
        target: DownloadManager
        // Shells with stand-in models lack some of these signals.
        ignoreUnknownSignals: true
        function onStartDownDragResSign(resId, favId, resName, part) {
            var ids = Object.assign({}, fileList.progressIds)
            ids[resId] = true
            if (favId)
                ids[favId] = true
            fileList.progressIds = ids
            fileList.downloadRevision++
        }
        function onDownloadFinished(id, resId, favId, resName, success) {
            fileList.progressIds = ({})
            for (var i = 0; i < fileList.resourceFileList.length; ++i) {
                var item = fileList.resourceFileList[i]
                if (item.downStatus === 1)
                    item.downStatus = 0
            }
            var finished = Object.assign({}, fileList.finishedIds)
            finished[resId] = success
            if (favId)
                finished[favId] = success
            fileList.finishedIds = finished
            fileList.downloadRevision++
        }
    }

    // ---- drag-out

    function updateFileListForDragList(id) {
        var dragList = resourceFileList.filter(function (item) {
            return item.id === id || (item.itemChecked === true && item.type !== 7)
        })
        resourceFileListForDrag = dragList
        return dragList
    }

    function getDragIconSavePath() {
        return QresModel.getDragIconSavePath()
    }

    // A press on a resource: the drag list and its picture, ready for a drag.
    function pressItem(index, modifiers) {
        var item = resourceFileList[index]
        if (!item || item.type === 7)
            return
        if (!(modifiers & (Qt.ControlModifier | Qt.ShiftModifier)) && item.itemChecked !== true)
            checkAll(false)
        updateFileListForDragList(item.id)
        var view = thumbMode ? dragThumbs : dragRows
        view.visible = true
        view.grabToImage(function (result) {
            fileList.dragGrab = result
            result.saveToFile(fileList.getDragIconSavePath())
        })
        view.visible = false
    }

    // Runs outside the items: the list may be rebuilt by the time the drag ends.
    function dragOut() {
        if (!QresModel.canDragResFile(G.currentDomainType)) {
            G.root.showToast("您没有权限执行该操作")
            return
        }
        dragRunning = true
        G.root.movable = false
        QresModel.onDrapOut(resourceFileListForDrag, dragGrab, isAssetLib)
        finishDrag()
    }

    // After a drag-out: the page that arrived meanwhile is shown now.
    function finishDrag() {
        G.root.movable = true
        dragRunning = false
        checkAll(false)
        if (deferredPage) {
            var pending = deferredPage
            deferredPage = null
            if (pending.error !== undefined)
                showFailure(pending.pic, pending.error)
            else
                showPage(pending.pic, pending.page)
        }
    }

    // A drop of the program's own drag onto a folder of the personal space.
    function dropOnFolder(folder, text) {
        if (!text)
            return false
        var ids = text.substring(text.indexOf("=") + 1).split(",").filter(function (id) { return id !== "" })
        moveResToFolder(ids, folder.id)
        return true
    }

    function moveResToFolder(ids, folderId) {
        if (ids.length === 0)
            return
        G.root.showLoading()
        QresModel.moveResource({ "folderId": folderId, "resourceList": ids, "syncMode": 1 })
    }

    function canDropOn(item) {
        return item.type === 7 && item.domainType === 2
    }

    // ---- tips

    function showTips(x, y, text) {
        var point = mapFromItem(null, x, y)
        if (point.y < -100) {
            tips.visible = false
            return
        }
        tips.x = point.x
        tips.y = Math.max(0, point.y)
        tips.tipsInfoText = text
        tips.visible = true
    }

    function hideTips() {
        tips.visible = false
    }

    // ---- menus

    function hasAnyPrivilege() {
        return G.resourcesBasicOperation === true || G.resourcesOperaternorPlus === true
                || G.resourcesOperater === true || G.resourceAdmin === true || G.downloadPower === true
    }

    function canMoveOrCopy(item) {
        if (G.resourceAdmin === true || G.resourcesBasicOperation === true || G.resourcesOperaternorPlus === true
                || G.resourceCopy === true)
            return true
        if (G.resourceMove !== true)
            return false
        var userId = QresModel.getUserId()
        var checked = getCheckedResObjList()
        var items = checked.length > 0 ? checked : [item]
        for (var i = 0; i < items.length; ++i) {
            if (items[i].creatorId !== userId)
                return false
        }
        return true
    }

    // The entries of the item menu for an item, in their order.
    function itemMenuEntries(item) {
        var type = G.currentDomainType
        var favourites = type === 17
        var checked = getCheckedResObjList()
        var entries = ["打开"]
        if (!favourites) {
            entries.push("分享")
            entries.push("重命名")
        }
        if (type === 2)
            entries.push("删除 ")
        entries.push("刷新")
        if (type === 3 || hasAnyPrivilege())
            entries.push("下载")
        if (!favourites && canMoveOrCopy(item)) {
            entries.push("复制到...")
            entries.push("移动到...")
        }
        if (!favourites && item.hasResourceLink !== true)
            entries.push("收藏")
        if (favourites || item.hasResourceLink === true) {
            var anyFolder = item.type === 7 || checked.some(function (c) { return c.type === 7 })
            if (!(favourites && anyFolder))
                entries.push("取消收藏")
        }
        return entries
    }

    function shareEnabled(item) {
        return getCheckedResObjList().length <= 1 && item.type !== 7 && item.type !== 2
    }

    // x, y: where the pointer is, in this list's coordinates.
    function openItemMenu(index, x, y) {
        var item = resourceFileList[index]
        if (!item)
            return
        itemMenu.resource = item
        itemMenu.entries = itemMenuEntries(item)
        itemMenu.censorRules = item.type === 0 ? censorRules : []
        itemMenu.popup(x, y)
    }

    function openBackgroundMenu(x, y) {
        var type = G.currentDomainType
        var folder = isAssetLib ? G.currentPathNavFolderIdForAssetLib : G.currentPathNavFolderId
        if (type === 14 || type === 15 || type === 17 || folder === "_GROUP_DOMAIN_")
            return
        backgroundMenu.popup(x, y)
    }

    function menuChosen(entry, item) {
        G.root.movable = true
        switch (entry) {
        case "打开":
            onItemDoubleClicked(item)
            break
        case "分享":
            if (!shareDialog)
                shareDialog = Util.createOnce("qrc:/qml/resourceLib/ShareResLinkDialog.qml", G.root.contentItem)
            if (shareDialog)
                shareDialog.openDialog(item)
            break
        case "重命名":
            if (Actions.permitted(QresModel, "edit", item.id, "您没有权限执行该操作,请联系管理员",
                                  function (answer) { return answer.id === item.id && answer.canOperate === true }))
                toolBar.renameResource(item.id, item.name, item.type, item.realDomainType, item.domainId)
            break
        case "删除 ":
            askDelete(item)
            break
        case "刷新":
            toolBar.refresh()
            break
        case "下载":
            downloadFromMenu(item)
            break
        case "复制到...":
            openMoveCopy(item, false)
            break
        case "移动到...":
            openMoveCopy(item, true)
            break
        case "收藏":
            confirm("linkResource", item, "确定要收藏该资源吗?")
            break
        case "取消收藏":
            confirm("deleteResLink", item, "确定要将该资源取消收藏吗?")
            break
        default:
            break
        }
    }

    // The access-rights dialog of a resource or folder, once the platform allows it.
    function share(resId, folderId, isFolder) {
        if (!Actions.permitted(QresModel, "acl", resId, "您没有权限执行该操作"))
            return
        if (!aclDialog)
            aclDialog = Util.createOnce("qrc:/qml/resourceLib/share/ShareDialog.qml", G.root.contentItem)
        if (aclDialog)
            Actions.waitFor(function () { aclDialog.openDialog(resId, folderId, isFolder) })
    }

    function confirm(id, item, text) {
        confirmDialog.width = 350
        confirmDialog.height = 156
        confirmDialog.openDialogWithData(id, item, text, (G.root.width - confirmDialog.width) / 2 - 200,
                                         (G.root.height - confirmDialog.height) / 2 - 200)
    }

    function askDelete(item) {
        var checked = getCheckedResObjList()
        var ids = checked.length > 0 ? checked.map(function (c) { return c.id }) : [item.id]
        if (!Actions.permitted(QresModel, "delete", ids.join(","), "您没有权限执行该操作"))
            return
        confirmDialog.width = 260
        confirmDialog.height = 146
        confirmDialog.openDialogWithData("deleteResource", ids,
                                         ids.length > 1 ? "此操作将删除选中资源, 是否继续？" : "此操作将删除该资源, 是否继续？",
                                         (G.root.width - 260) / 2 - 200, (G.root.height - 146) / 2 - 200)
    }

    function confirmed() {
        var data = confirmDialog.dialogData
        confirmDialog.close()
        switch (confirmDialog.dialogId) {
        case "deleteResource":
            var query = data.map(function (id) { return "id=" + encodeURIComponent(id) + "&" }).join("")
            var ok = Actions.waitFor(function () { return QresModel.deleteResource(query) })
            if (ok) {
                G.root.showToast("成功")
                toolBar.refresh()
            } else if (!Actions.toldFailure(QresModel, "删除")) {
                G.root.showToast("删除失败")
            }
            break
        case "linkResource":
            if (!favoriteDialog)
                favoriteDialog = Util.createOnce("qrc:/qml/resourceLib/SelectFavoriteFolderDialog.qml", G.root.contentItem)
            if (favoriteDialog)
                favoriteDialog.openDialog(data.id)
            break
        case "deleteResLink":
            var removed = Actions.waitFor(function () {
                return QresModel.deleteResLink([data.id], G.currentDomainType === 17)
            })
            if (removed) {
                G.root.showToast("取消收藏成功")
                toolBar.refresh()
            } else if (!Actions.toldFailure(QresModel, "取消收藏")) {
                G.root.showToast("取消收藏失败")
            }
            break
        default:
            break
        }
    }

    function openMoveCopy(item, move) {
        var checked = getCheckedResObjList()
        var items = checked.length > 0 ? checked : [item]
        // The dialogs open at once and load their folders themselves.
        var dialog = isAssetLib && move ? G.assertMoveDialogId : G.moveCopyToDialogId
        if (!dialog)
            return
        if (isAssetLib && move)
            dialog.openDialog(items)
        else
            dialog.openDialog(isAssetLib, move, items)
    }

    // ---- drag selection in the grid

    function selectionStarted(x, y) {
        if (!thumbMode || !grid.visible || G.currentTab !== (isAssetLib ? 1 : 0))
            return
        var point = grid.mapFromItem(null, x, y)
        if (point.x < 0 || point.y < 0 || point.x > grid.width || point.y > grid.height)
            return
        if (grid.itemAt(point.x + grid.contentX, point.y + grid.contentY) !== null)
            return
        selectStart = point
        selecting = true
        grid.interactive = false
        selectionRect.x = point.x
        selectionRect.y = point.y
        selectionRect.width = 0
        selectionRect.height = 0
    }

    function selectionMoved(x, y) {
        if (!selecting)
            return
        var point = grid.mapFromItem(null, x, y)
        selectionRect.x = Math.min(point.x, selectStart.x)
        selectionRect.y = Math.min(point.y, selectStart.y)
        selectionRect.width = Math.abs(point.x - selectStart.x)
        selectionRect.height = Math.abs(point.y - selectStart.y)
        selectionRect.visible = true
        // Cells are checked when their card lies wholly inside the rectangle.
        var left = selectionRect.x + grid.contentX
        var top = selectionRect.y + grid.contentY
        var right = left + selectionRect.width + 16
        var bottom = top + selectionRect.height + 13
        var columns = Math.max(1, Math.floor(grid.width / grid.cellWidth))
        for (var i = 0; i < resourceFileList.length; ++i) {
            var cellX = (i % columns) * grid.cellWidth + 16
            var cellY = Math.floor(i / columns) * grid.cellHeight + 13
            resourceFileList[i].itemChecked = cellX >= left && cellY >= top
                    && cellX + grid.cellWidth - 16 <= right && cellY + grid.cellHeight - 13 <= bottom
        }
        touchChecks()
    }

    function selectionEnded() {
        if (!selecting)
            return
        selecting = false
        selectionRect.visible = false
        grid.interactive = true
    }

    Connections {
        target: G.root
        function onMousePress(x, y) { fileList.selectionStarted(x, y) }
        function onMouseMove(x, y) { fileList.selectionMoved(x, y) }
        function onMouseRelease(x, y) { fileList.selectionEnded() }
    }

    Component.onCompleted: {
        if (!isAssetLib)
            G.resourceLibFileListCombId = fileList
    }

    // ---- views

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: fileList.openBackgroundMenu(mouse.x, mouse.y)
    }

    GridView {
        id: grid
        objectName: "fileGridView"
        anchors.fill: parent
        visible: fileList.thumbMode
        clip: true
        cellWidth: 180
        cellHeight: 150
        boundsBehavior: Flickable.StopAtBounds
        model: fileList.resourceFileList
        ScrollBar.vertical: ScrollBar {}
        delegate: ThumbNode {
            owner: fileList
        }
    }

    ListView {
        id: list
        objectName: "fileListView"
        anchors.fill: parent
        visible: !fileList.thumbMode
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: fileList.resourceFileList
        ScrollBar.vertical: ScrollBar {}
        delegate: FileNode {
            owner: fileList
            width: list.width - 12
        }
    }

    Text {
        objectName: "noDataText"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 60
        visible: fileList.resourceCount === 0 && fileList.listingError === "" && !fileList.awaitingListing
        text: "暂无数据"
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: "#8F9EB3"
    }

    Text {
        objectName: "listingWaitText"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 60
        visible: fileList.awaitingListing && fileList.resourceCount === 0 && fileList.listingError === ""
        text: "正在加载资源列表…"
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: "#8F9EB3"
    }

    Text {
        objectName: "listingFailedText"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 60
        width: Math.min(implicitWidth, parent.width - 40)
        visible: fileList.listingError !== ""
        text: "资源列表加载失败：" + fileList.listingError + "。请点击“刷新”重试"
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: "#8F9EB3"
    }

    Rectangle {
        id: selectionRect
        objectName: "selectionRect"
        parent: grid
        visible: false
        color: "#330077FF"
        border.color: "#0077FF"
        opacity: 0.7
    }

    // Hidden views of the dragged items, grabbed for the drag picture.
    ListView {
        id: dragRows
        visible: false
        width: 121
        height: Math.max(70, contentHeight)
        interactive: false
        model: fileList.resourceFileListForDrag
        delegate: DragFileNode { resourceFile: fileList.resourceFileListForDrag[index] }
    }

    GridView {
        id: dragThumbs
        visible: false
        width: 180 * Math.min(3, Math.max(1, fileList.resourceFileListForDrag.length))
        height: 140 * Math.max(1, Math.ceil(fileList.resourceFileListForDrag.length / 3))
        interactive: false
        cellWidth: 180
        cellHeight: 140
        model: fileList.resourceFileListForDrag
        delegate: DragThumbNode { modelData: fileList.resourceFileListForDrag[index] }
    }

    MyToolTip {
        id: tips
    }

    RightPopMenu {
        id: itemMenu
        fileList: fileList
    }

    SimpleRightMenu {
        id: backgroundMenu
        onChosen: {
            G.root.movable = true
            if (entry === "刷新")
                fileList.toolBar.refresh()
            else if (entry === "上传")
                fileList.toolBar.toUploadFile()
            else if (entry === "新建文件夹")
                fileList.toolBar.toNewFolder()
        }
    }

    MyMessageDialog {
        id: confirmDialog
        onConfirm: fileList.confirmed()
        onClosed: if (G.root) G.root.movable = true
    }
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import "../comps"
import "../js/global.js" as G
import "../js/util.js" as Util
import "../js/actions.js" as Actions

// The tool bar of a library page: check-all, refresh, new folder, upload, folder import and
// download on the left; the sort box and the view buttons on the right. It holds the page's
// search state and runs every list search of the page.
Rectangle {
    id: toolBar

    property bool isAssetLib: false
    property bool useKeywordsSearch: true
    property string searchResourceIds: ""
    property string picSearchBase64: ""
    // The keywords of the last search run; paging and re-listing keep them, whatever the field
    // holds meanwhile.
    property string searchedKeywords: ""
    property bool cardMode: true
    // Set by the search box when it is made.
    property var keyWordsInput: null
    property var resourceTypeBox: null
    // The page's parts.
    property var fileList: null
    property var footer: null
    property var treeModelObject: null
    property bool resetting: false
    property bool createButtonsShown: true
    // The selected folder is one that may take new folders and uploads; rights that come for
    // another selection never show the buttons in one that may not.
    property bool createButtonsAllowed: true
    property bool privilegesKnown: false
    property var newFolderDialog: null
    readonly property var config: G.root ? G.root.config : null
    readonly property int theme: config && config.currentTheme === 1 ? 1 : 0
    readonly property var sortNames: ["最新入库", "浏览最多", "使用最多", "名称升序", "名称降序", "相似度排序"]
    readonly property alias checkAllBox: checkAllBox
    readonly property alias sortBox: sortBox
    readonly property alias downloadButton: downloadButton

    signal shouldShowSearchBox(bool show)
    signal downloadClicked(string path)
    signal checkAll(bool checked)
    signal clearAllChecked()

    height: 47
    color: "transparent"

    // ---- shared state of the page's library

    function pathNavFolderId() {
        var id = isAssetLib ? G.currentPathNavFolderIdForAssetLib : G.currentPathNavFolderId
        if (id === undefined || id === null || id === "")
            return isAssetLib ? "LIBRARY_PUBLIC_DOMAIN_" : "_PUBLIC_DOMAIN_"
        return id
    }

    function selectedFolder() {
        return isAssetLib ? G.selectedTreeModelJsonDataForAssetLib : G.selectedTreeModelJsonData
    }

    function currentFolderId() {
        var selected = selectedFolder()
        if (selected && selected.folderId)
            return selected.folderId
        return isAssetLib ? "LIBRARY_PUBLIC_DOMAIN_" : "_PUBLIC_DOMAIN_"
    }

    function getFullTestKeywords() {
        return keyWordsInput ? String(keyWordsInput.text).trim() : ""
    }

    function getResourceType() {
        if (!resourceTypeBox || resourceTypeBox.currentIndex < 0)
            return -1
        var type = Util.nameFileTypeMap[resourceTypeBox.model[resourceTypeBox.currentIndex]]
        return type === undefined ? -1 : type
    }

    function currentOrder() {
        return Util.resourceOrderByMap[sortNames[Math.max(0, sortBox.currentIndex)]]
    }

    function currentPage() {
        return footer ? footer.getCurrentPageNum() : 1
    }

    // ---- searches

    function searchRereshResourceList(resourceId, folderId, resourceType, keyWords, pageNum) {
        searchedKeywords = keyWords
        if (QresModel.onResSearch(G.currentDomainType, picSearchBase64, useKeywordsSearch, searchResourceIds,
                                  resourceId, folderId, resourceType, keyWords, currentOrder(), pageNum - 1, isAssetLib)
                && fileList)
            fileList.listingAsked(listingKey())
    }

    function searchAtPage(pageNum) {
        searchRereshResourceList("", pathNavFolderId(), getResourceType(), searchedKeywords, pageNum)
    }

    // What a listing shows: a page of the same key is the same listing again.
    function listingKey() {
        return JSON.stringify([G.currentDomainType, pathNavFolderId(), getResourceType(), searchedKeywords,
                               Math.max(0, sortBox.currentIndex), useKeywordsSearch, searchResourceIds,
                               picSearchBase64])
    }

    function refresh(refreshTree, showLoading) {
        if (refreshTree === undefined)
            refreshTree = true
        if (showLoading === undefined)
            showLoading = true
        var selected = selectedFolder()
        var selectedId = selected ? selected.folderId : ""
        // What the library could not get since the login (the platform did not answer) is
        // asked for again, the space list that a listing of all spaces needs among it.
        if (QresModel.askForWhatIsMissing)
            QresModel.askForWhatIsMissing()
        if (refreshTree && selectedId !== "_GLOBAL_DOMAIN_" && treeModelObject)
            treeModelObject.refreshTreeByParentFolderId(selectedId, selected.folderName || "")
        if (selectedId === "_GROUP_DOMAIN_")
            return
        // What changed the folder's content changed its used space too.
        if (refreshTree && !isAssetLib && treeModelObject)
            treeModelObject.showFolderSpace(selectedId, selected && selected.domainType !== undefined
                                                        ? selected.domainType : -1, true)
        if (showLoading && picSearchBase64 === "" && G.root)
            G.root.showLoading()
        searchAtPage(currentPage())
        var type = selected ? selected.domainType : 0
        if ([100, 2, 14, 15, 17, 18, 19].indexOf(type) >= 0) {
            if (type === 2)
                createButtonsShown = true
            return
        }
        QresModel.tryToGetUserPrivilege(type, type === 1 ? (selected.domainId || "") : selectedId, true)
    }

    function resetSearchFilterStatus() {
        resetting = true
        searchedKeywords = ""
        if (keyWordsInput)
            keyWordsInput.text = ""
        if (resourceTypeBox)
            resourceTypeBox.currentIndex = 0
        sortBox.currentIndex = 0
        resetting = false
    }

    function enableComboBoxSort(enable, index) {
        resetting = true
        sortBox.enabled = enable
        sortBox.currentIndex = enable ? 0 : index
        resetting = false
    }

    function refreshPubRootOrGroup(domainType, domainId) {
        if (!isAssetLib && G.currentPathNavFolderId === "_GLOBAL_DOMAIN_")
            QTreeModel.refreshTreeByDomainTypeAndId(domainType, domainId)
    }

    // Privileges not received yet count as granted.
    function hasCreatePrivilege() {
        return !privilegesKnown || G.resourcesBasicOperation === true || G.resourcesOperaternorPlus === true
                || G.resourcesOperater === true || G.resourceAdmin === true
    }

    // ---- creating, uploading, importing

    function requestCreateFolder(operator, folderId) {
        if (G.currentDomainType !== 2 && !Actions.permitted(QresModel, "new", folderId, "您没有该ACL权限,请联系管理员",
                function (answer) { return answer.id === folderId && answer.canOperate === true }))
            return
        switch (operator) {
        case "newFolder":
            openNewFolderDialog(folderId)
            break
        case "upload":
            checkUpload(uploadFileDialog)
            break
        case "importFolder":
            checkUpload(importFolderDialog)
            break
        default:
            break
        }
    }

    // The folder-name dialog is made on first use.
    function folderNameDialog() {
        if (!newFolderDialog)
            newFolderDialog = Util.createOnce("qrc:/qml/resourceLib/NewFolderDialog.qml", G.root.contentItem)
        return newFolderDialog
    }

    function openNewFolderDialog(folderId) {
        var dialog = folderNameDialog()
        if (dialog)
            dialog.openNewFolderDialog(folderId)
    }

    function renameResource(resId, folderName, resType, domainType, domainId) {
        var dialog = folderNameDialog()
        if (dialog)
            dialog.openRenameResDialog(resId, folderName, resType, domainType, domainId)
    }

    function checkUpload(dialog) {
        if (G.root)
            G.root.openUploadFileDialog()
        var selected = selectedFolder()
        if (isAssetLib || !selected || !selected.folderId) {
            dialog.createObject(toolBar).open()
            return
        }
        if (selected.folderId === "_GROUP_DOMAIN_") {
            G.root.showToast("不能上传到群里根目录下")
            return
        }
        if (selected.canUpload === false) {
            G.root.showToast("不能上传到该目录下")
            return
        }
        dialog.createObject(toolBar).open()
    }

    function toNewFolder() {
        requestCreateFolder("newFolder", currentFolderId())
    }

    function toUploadFile() {
        requestCreateFolder("upload", currentFolderId())
    }

    function toImportFolder() {
        requestCreateFolder("importFolder", currentFolderId())
    }

    function filesChosen(urls) {
        if (G.importFileDialog)
            G.importFileDialog.openImportFileDialog(urls, -5, isAssetLib)
    }

    function folderChosen(url) {
        if (G.importFileDialog)
            G.importFileDialog.importFolderInAllFilesTo([url], -5, isAssetLib)
    }

    // ---- downloads

    function openSelectDownFolderDialog(callback, data) {
        if (BaseSlotsClass.showDownPathDialog() !== 0)
            selectDownFolderDialog.openWith(callback, data)
        else
            callback(BaseSlotsClass.getDownloadPath(), data)
    }

    function applyPrivileges() {
        createButtonsShown = hasCreatePrivilege()
    }

    onClearAllChecked: {
        if (G.root)
            G.root.taskPanelsClearChecked()
        checkAllBox.checked = false
        if (fileList)
            fileList.checkAll(false)
    }
    onCheckAll: if (fileList) fileList.checkAll(checked)

    Component.onCompleted: {
        if (isAssetLib)
            G.panToolsBarCombIdForAssetLib = toolBar
        else
            G.panToolsBarCombId = toolBar
    }

    Connections {
        target: toolBar.treeModelObject
        // Shells with stand-in models lack some of these signals.
        ignoreUnknownSignals: true
        function onClickTreeDomainTypeSig(domainType, folderId, domainId) {
            toolBar.shouldShowSearchBox(domainType < 13)
            G.currentDomainType = domainType
            toolBar.createButtonsAllowed = [3, 100, 13, 14, 15, 17, 18, 19].indexOf(domainType) < 0
                    && folderId !== "_GROUP_DOMAIN_"
            if (!toolBar.createButtonsAllowed) {
                toolBar.createButtonsShown = false
                if (folderId === "_GROUP_DOMAIN_")
                    QresModel.tryToGetUserPrivilege(domainType, domainId)
            } else {
                toolBar.createButtonsShown = toolBar.hasCreatePrivilege()
                QresModel.tryToGetUserPrivilege(domainType, domainType === 1 ? domainId : folderId)
            }
        }
    }

    Connections {
        target: G.root
        function onPrivilegeUpdateNotify() {
            toolBar.privilegesKnown = true
            if (toolBar.createButtonsAllowed && toolBar.visible)
                toolBar.applyPrivileges()
        }
        function onRefreshUI() {
            toolBar.refresh()
        }
        function onTopClicked() {
            toolBar.checkAllBox.checked = false
            if (toolBar.fileList)
                toolBar.fileList.checkAll(false)
        }
        function onCtrlAll() {
            if (G.currentTab !== (toolBar.isAssetLib ? 1 : 0))
                return
            toolBar.checkAllBox.checked = true
            toolBar.checkAll(true)
        }
    }

    Row {
        id: leftRow
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        MyCheckBox {
            id: checkAllBox
            objectName: "checkAllBox"
            anchors.verticalCenter: parent.verticalCenter
            text: "全选"
            onClicked: toolBar.checkAll(checked)
        }

        MyButton {
            objectName: "refreshButton"
            width: 64
            height: 28
            text: "刷新"
            onClicked: {
                toolBar.checkAllBox.checked = false
                if (toolBar.fileList)
                    toolBar.fileList.checkAll(false)
                toolBar.refresh()
            }
        }

        MyButton {
            objectName: "newFolderButton"
            width: 64
            height: 28
            text: "新建"
            visible: toolBar.createButtonsShown
            onClicked: toolBar.toNewFolder()
        }

        MyButton {
            objectName: "uploadButton"
            width: 64
            height: 28
            text: "上传"
            visible: toolBar.createButtonsShown
            onClicked: toolBar.toUploadFile()
        }

        MyButton {
            objectName: "importFolderButton"
            width: 96
            height: 28
            text: "导入文件夹"
            visible: toolBar.createButtonsShown
            onClicked: toolBar.toImportFolder()
        }

        MyButton {
            id: downloadButton
            objectName: "downloadButton"
            width: 64
            height: 28
            text: "下载"
            onClicked: toolBar.openSelectDownFolderDialog(function (path) {
                downloadButton.enabled = false
                toolBar.downloadClicked(path)
                downloadButton.enabled = true
            }, null)
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        ComboBoxPlus {
            id: sortBox
            objectName: "sortBox"
            width: 110
            anchors.verticalCenter: parent.verticalCenter
            model: toolBar.sortNames
            onCurrentIndexChanged: {
                if (toolBar.resetting)
                    return
                if (toolBar.picSearchBase64 === "" && G.root)
                    G.root.showLoading()
                toolBar.searchAtPage(toolBar.currentPage())
            }
        }

        MyImageButton {
            objectName: "thumbModeButton"
            width: 28
            height: 28
            anchors.verticalCenter: parent.verticalCenter
            source: "../assets/images/icons/view_thumb.svg"
            seleced: toolBar.cardMode
            onClick: {
                toolBar.cardMode = true
                if (toolBar.fileList)
                    toolBar.fileList.switchShowView(true)
            }
        }

        MyImageButton {
            objectName: "listModeButton"
            width: 28
            height: 28
            anchors.verticalCenter: parent.verticalCenter
            source: "../assets/images/icons/view_list.svg"
            seleced: !toolBar.cardMode
            onClick: {
                toolBar.cardMode = false
                if (toolBar.fileList)
                    toolBar.fileList.switchShowView(false)
            }
        }
    }

    Component {
        id: uploadFileDialog
        ChooserDialog {
            title: "上传"
            selectMultiple: true
            nameFilters: ["全部文件 (*.*)"]
            onChosen: toolBar.filesChosen(urls)
        }
    }

    Component {
        id: importFolderDialog
        ChooserDialog {
            title: "导入文件夹"
            selectFolder: true
            onChosen: toolBar.folderChosen(urls[0])
        }
    }

    SelectDownFolderDialog {
        id: selectDownFolderDialog
        objectName: "selectDownFolderDialog"
    }

}

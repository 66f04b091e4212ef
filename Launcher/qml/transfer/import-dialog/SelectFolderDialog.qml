import QtQuick 2.15
import QtQuick.Controls 2.15
import "../../comps"
import "../../treeView"
import "../../js/global.js" as G
import "../../js/util.js" as Util

// The target folder picker of the import dialog; the tree is built anew on each opening.
Popup {
    id: folderDialog

    property var importDialog: null
    property var qresModel: QresModel.model()
    property string lastSpaceFolderId: ""
    property string spaceText: ""
    readonly property bool isAssetLib: importDialog ? importDialog.mIsAssetLib : false
    readonly property var config: G.root.config
    readonly property alias tree: tree

    // Listings on their way; a new opening forgets them, so that an answer of an earlier
    // opening never adds to this one's tree.
    readonly property alias listingsOnTheirWay: listings.onTheirWay

    function addFolders(parentItem, folders, domainType) {
        for (var i = 0; i < folders.length; ++i) {
            var folder = folders[i]
            var type = domainType !== undefined ? domainType : folder.domainType
            var hasChild = folder.hasChildren === true || (folder.children && folder.children.length > 0)
            tree.createItemWithIdAndHasChild(folder.id, type, folder.name, hasChild, parentItem)
        }
    }

    // Asks for the folders below parentId; then(folders) runs with the answer. A failure is said
    // below the tree.
    function listFolders(type, parentId, then) {
        listings.children(type, parentId, then)
    }

    function addRoot(id, name, type) {
        return tree.createItemWithIdAndHasChild(id, type, name, true, tree.rootItem)
    }

    // The top level of a root, shown below it when it comes.
    function loadRoot(root, then) {
        listFolders(root.type, root.itemID, function (folders) {
            root.removeAllChild()
            addFolders(root, folders, root.type)
            root.hasChild = folders.length > 0
            root.changed()
            if (then)
                then()
        })
    }

    // 项目空间 is shown once the platform names a project.
    function loadGroupRoot(roots, then) {
        listFolders(1, "_GROUP_DOMAIN_", function (groups) {
            if (groups.length > 0) {
                var at = tree.rootItem.indexOfChildItemById("_GROUP_DOMAIN_")
                roots.group = at >= 0 ? tree.rootItem.childItem(at)
                    : tree.createItemWithIdAndHasChild("_GROUP_DOMAIN_", 1, "项目空间", false, tree.rootItem)
                roots.group.removeAllChild()
                addFolders(roots.group, groups, 1)
            }
            if (then)
                then()
        })
    }

    function loadChildren(item, then) {
        listFolders(item.type, item.itemID, function (folders) {
            if (folders.length > 0) {
                item.removeAllChild()
                addFolders(item, folders)
            }
            if (then)
                then()
        })
    }

    function requestSpace(item) {
        if (!item || item.itemID === lastSpaceFolderId)
            return
        lastSpaceFolderId = item.itemID
        // The line shows another folder's space until this one's comes.
        spaceText = "正在获取空间使用情况…"
        qresModel.getFolderSpace(item.type, item.itemID)
    }

    function select(item) {
        if (tree.currentItem && tree.currentItem !== item)
            tree.currentItem.setSelectionFlag(tree.selectionNone)
        item.setSelectionFlag(tree.selectionCurrent)
    }

    // Follows ids down from item, from index at on, loading each level that is not there yet;
    // chooses the deepest folder found.
    function followPath(item, ids, at) {
        if (at >= ids.length) {
            select(item)
            requestSpace(item)
            return
        }
        var index = item.indexOfChildItemById(ids[at])
        if (index < 0) {
            select(item)
            requestSpace(item)
            return
        }
        var child = item.childItem(index)
        item.setExpanded(true)
        if (at < ids.length - 1 && child.subNodes.length === 0)
            loadChildren(child, function () { followPath(child, ids, at + 1) })
        else
            followPath(child, ids, at + 1)
    }

    // The saved id path (or the library's) is followed once its root has come.
    function selectInitialFolder(roots, loaded) {
        var settings = importDialog.settings()
        var ids = settings.selectFolderTreeIds && settings.selectFolderTreeIds.length > 0
                ? settings.selectFolderTreeIds : Util.getNavCrumbsPathFolderIds()
        var first = ids.length > 1 ? ids[0] : ""
        var wanted = first === "_PERSON_DOMAIN_" || first === G.userId ? "person"
                   : (first === "_GROUP_DOMAIN_" ? "group" : (first !== "" ? "publicRoot" : ""))
        var choosePublicRoot = function () {
            roots.publicRoot.setExpanded(true)
            select(roots.publicRoot)
            if (!isAssetLib)
                requestSpace(roots.publicRoot)
        }
        select(roots.publicRoot)
        if (wanted === "") {
            choosePublicRoot()
            return
        }
        loaded[wanted] = function () {
            var root = roots[wanted]
            if (!root) {
                choosePublicRoot()
                return
            }
            root.setExpanded(true)
            followPath(root, ids, 1)
        }
    }

    // Shows the chooser at once with its roots; their folders come as the platform answers.
    function openDialog() {
        lastSpaceFolderId = ""
        spaceText = ""
        listings.forget()
        tree.resetListMode()
        var roots = {}
        var loaded = {}
        var whenLoaded = function (name) { return function () { if (loaded[name]) loaded[name]() } }
        if (isAssetLib) {
            roots.publicRoot = addRoot("LIBRARY_PUBLIC_DOMAIN_", "公共空间", 0)
        } else {
            roots.person = addRoot(qresModel.getUserId(), "个人空间", 2)
            roots.publicRoot = addRoot("_PUBLIC_DOMAIN_", "公共空间", 0)
        }
        selectInitialFolder(roots, loaded)
        if (roots.person)
            loadRoot(roots.person, whenLoaded("person"))
        loadRoot(roots.publicRoot, whenLoaded("publicRoot"))
        if (!isAssetLib)
            loadGroupRoot(roots, whenLoaded("group"))
        open()
    }

    // 刷新: the chosen folder's children again, or all of it when the roots did not come.
    function reload() {
        var item = tree.currentItem
        if (!item)
            return
        listings.failure = ""
        if (item.parentNode === tree.rootItem && item.subNodes.length === 0)
            openDialog()
        else
            loadChildren(item)
    }

    function pathOf(item) {
        var names = []
        var ids = []
        var groupFolderId = ""
        for (var node = item; node && node !== tree.rootItem; node = node.parentNode) {
            names.unshift(node.displayText)
            ids.unshift(node.itemID)
            if (node.parentNode && node.parentNode.itemID === "_GROUP_DOMAIN_")
                groupFolderId = node.itemID
        }
        return { "path": names.join("\\"), "ids": ids, "targetDomainId": groupFolderId }
    }

    function confirm() {
        var item = tree.currentItem
        if (!item)
            return
        if (item.itemID === "_GROUP_DOMAIN_") {
            G.root.showToast("不能上传到该目录下,请重新选择")
            return
        }
        var path = pathOf(item)
        importDialog.selectedFolder({ "folderId": item.itemID, "domainType": item.type, "canUpload": true,
                                      "path": path.path, "targetDomainId": path.targetDomainId,
                                      "inSelectFolder": true, "selectFolderTreeIds": path.ids })
        close()
    }

    function createFolder() {
        var item = tree.currentItem
        if (!item)
            return
        var toolBar = isAssetLib ? G.panToolsBarCombIdForAssetLib : G.panToolsBarCombId
        if (toolBar && toolBar.requestCreateFolder)
            toolBar.requestCreateFolder("newFolder", item.itemID)
    }

    x: 125
    width: 400
    height: 430
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0

    FolderListings {
        id: listings
        qresModel: folderDialog.qresModel
    }

    Connections {
        target: folderDialog.qresModel
        function onFolderSpaceFailed(reason) {
            folderDialog.spaceText = "空间使用情况获取失败：" + reason
        }
        function onFolderSpaceSig(used, total) {
            folderDialog.spaceText = used === -1 ? ""
                : "已使用:" + Util.formatFileSize(used) + " 可用:" + Util.formatFileSize(total - used)
        }
        function onCreateFolderRetSig(jsonRet) {
            if (folderDialog.opened && folderDialog.tree.currentItem)
                folderDialog.loadChildren(folderDialog.tree.currentItem)
        }
    }

    background: Rectangle {
        color: folderDialog.config.dialogBackColor
        border.width: 0.6
        border.color: folderDialog.config.currentTheme === 1 ? "#3F4145" : "#C0C0C0"
    }

    contentItem: Item {
        DialogTitle {
            id: title
            width: parent.width
            title: "文件夹选择"
            showClose: true
            color: folderDialog.config.dialogThemeColor
            lableColor: folderDialog.config.dialogTextColor
            onClose: folderDialog.close()
        }

        TreeWidget {
            id: tree
            x: 10
            y: title.height + 6
            width: parent.width - 20
            height: parent.height - y - 90
            font.family: "微软雅黑"
            font.pixelSize: 14
            onItemClick: folderDialog.requestSpace(item)
            onItemToExpand: {
                folderDialog.loadChildren(item, function () { item.setExpanded(true) })
            }
        }

        Text {
            objectName: "folderListingState"
            x: 12
            width: parent.width - 24
            anchors.bottom: buttons.top
            anchors.bottomMargin: 34
            text: listings.text
            visible: text !== ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: "微软雅黑"
            font.pixelSize: 12
            color: folderDialog.config.dialogTextColor
        }

        Text {
            objectName: "folderSpace"
            x: 12
            anchors.bottom: buttons.top
            anchors.bottomMargin: 14
            text: folderDialog.spaceText
            font.family: "微软雅黑"
            font.pixelSize: 12
            color: folderDialog.config.dialogTextColor
        }

        Row {
            id: buttons
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 14
            spacing: 10
            MyButton {
                objectName: "folderRefreshButton"
                width: 72; height: 30
                text: "刷新"
                onClicked: folderDialog.reload()
            }
            MyButton {
                objectName: "folderCreateButton"
                width: 72; height: 30
                text: "新建"
                onClicked: folderDialog.createFolder()
            }
            MyButton {
                objectName: "folderCancelButton"
                width: 72; height: 30
                text: "取消"
                onClicked: folderDialog.close()
            }
            MyButton {
                objectName: "folderConfirmButton"
                width: 72; height: 30
                text: "确定"
                isComfirmBtn: true
                onClicked: folderDialog.confirm()
            }
        }
    }
}

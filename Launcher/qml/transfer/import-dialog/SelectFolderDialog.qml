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

    function addFolders(parentItem, folders, domainType) {
        for (var i = 0; i < folders.length; ++i) {
            var folder = folders[i]
            var type = domainType !== undefined ? domainType : folder.domainType
            var hasChild = folder.hasChildren === true || (folder.children && folder.children.length > 0)
            tree.createItemWithIdAndHasChild(folder.id, type, folder.name, hasChild, parentItem)
        }
    }

    function addRoot(id, name, type) {
        var root = tree.createItemWithIdAndHasChild(id, type, name, false, tree.rootItem)
        addFolders(root, qresModel.loadResTreeByParentId(type, id), type)
        return root
    }

    function loadChildren(item) {
        var folders = qresModel.loadResTreeByParentId(item.type, item.itemID)
        if (folders.length === 0)
            return
        item.removeAllChild()
        addFolders(item, folders)
    }

    function requestSpace(item) {
        if (!item || item.itemID === lastSpaceFolderId)
            return
        lastSpaceFolderId = item.itemID
        qresModel.getFolderSpace(item.type, item.itemID)
    }

    function select(item) {
        if (tree.currentItem && tree.currentItem !== item)
            tree.currentItem.setSelectionFlag(tree.selectionNone)
        item.setSelectionFlag(tree.selectionCurrent)
    }

    // Follows the saved id path (or the library's) down from its root, loading each level.
    function selectInitialFolder(roots) {
        var settings = importDialog.settings()
        var ids = settings.selectFolderTreeIds && settings.selectFolderTreeIds.length > 0
                ? settings.selectFolderTreeIds : Util.getNavCrumbsPathFolderIds()
        if (ids.length > 1) {
            var first = ids[0]
            var root = first === "_PERSON_DOMAIN_" || first === G.userId ? roots.person
                     : (first === "_GROUP_DOMAIN_" ? roots.group : roots.publicRoot)
            if (root) {
                root.setExpanded(true)
                var item = root
                for (var i = 1; i < ids.length; ++i) {
                    var at = item.indexOfChildItemById(ids[i])
                    if (at < 0)
                        break
                    var child = item.childItem(at)
                    if (i < ids.length - 1 && child.subNodes.length === 0)
                        loadChildren(child)
                    child.setExpanded(i < ids.length - 1)
                    item = child
                }
                select(item)
                requestSpace(item)
                return
            }
        }
        roots.publicRoot.setExpanded(true)
        select(roots.publicRoot)
        if (!isAssetLib)
            requestSpace(roots.publicRoot)
    }

    function openDialog() {
        lastSpaceFolderId = ""
        spaceText = ""
        tree.resetListMode()
        var roots = {}
        if (isAssetLib) {
            roots.publicRoot = addRoot("LIBRARY_PUBLIC_DOMAIN_", "公共空间", 0)
        } else {
            roots.person = addRoot(qresModel.getUserId(), "个人空间", 2)
            roots.publicRoot = addRoot("_PUBLIC_DOMAIN_", "公共空间", 0)
            var groups = qresModel.loadResTreeByParentId(1, "_GROUP_DOMAIN_")
            if (groups.length > 0) {
                roots.group = tree.createItemWithIdAndHasChild("_GROUP_DOMAIN_", 1, "项目空间", false, tree.rootItem)
                addFolders(roots.group, groups, 1)
            }
        }
        selectInitialFolder(roots)
        open()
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

    Connections {
        target: folderDialog.qresModel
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
                folderDialog.loadChildren(item)
                item.setExpanded(true)
            }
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
                onClicked: if (folderDialog.tree.currentItem) folderDialog.loadChildren(folderDialog.tree.currentItem)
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

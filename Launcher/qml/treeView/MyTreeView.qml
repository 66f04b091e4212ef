import QtQuick 2.15
import "../js/global.js" as G
import "../js/util.js" as Util

// The production library's folder tree, with the storage text of the chosen folder below it.
FolderTreeView {
    id: view

    treeModelObject: QTreeModel
    treeModelData: QTreeModel.model()
    currentIndexFolderId: "_PUBLIC_DOMAIN_"
    homeFolderId: "_GLOBAL_DOMAIN_"
    homeDomainType: 3
    tabName: "生产库"
    rootIds: ["_GLOBAL_DOMAIN_", "_PERSON_DOMAIN_", "_PUBLIC_DOMAIN_", "_GROUP_DOMAIN_"]
    showExpandForGlobal: false

    readonly property alias storageText: storage.text

    // "个人空间" and "共享" only group other folders.
    function canSelect(index) {
        var type = QTreeModel.transeQModelIndexToJson(index).domainType
        return type !== 100 && type !== 13
    }

    function iconOf(id, expanded) {
        if (id === "" || id === "undefined")
            return "file/folder-close.png"
        if (id.indexOf("SHARE", 1) >= 1)
            return "file/share_icon.png"
        switch (id) {
        case "_GLOBAL_DOMAIN_": return "tree_all.png"
        case "_PERSON_DOMAIN_": return "tree_person.png"
        case "_PUBLIC_DOMAIN_": return "tree_public.png"
        case "_GROUP_DOMAIN_": return "tree_group.png"
        default: break
        }
        if (id === G.userId)
            return "tree_userid.png"
        if (id.indexOf("MY_FAVORITE", 1) >= 1)
            return "tree_favorite.png"
        return expanded ? "file/folder-open.png" : "file/folder-close.png"
    }

    function clickHandledBefore(id, json) {
        isRootDomain = json.isRootDomain === true
        if (id === "_PERSON_DOMAIN_" || id === G.userId + "_MY_SHARE") {
            QTreeModel.onTreeViewItemClick(id)
            return true
        }
        return false
    }

    // The storage line follows the shown folder: root or not, and its space.
    function folderShown(folderId, domainType) {
        var index = QTreeModel.folderIdToModelIndex(folderId)
        isRootDomain = index.valid && QTreeModel.transeQModelIndexToJson(index).isRootDomain === true
        QTreeModel.showFolderSpace(folderId, typeof domainType === "number" ? domainType : -1)
    }

    Connections {
        target: QTreeModel
        // Shells with stand-in models lack some of these signals.
        ignoreUnknownSignals: true
        function onFolderSpaceSig(used, total) {
            if (used === -1)
                storage.text = ""
            else if (view.isRootDomain)
                storage.text = "空间使用占比" + Util.formatFileSize(used) + "/" + Util.formatFileSize(total)
            else
                storage.text = "目录已使用空间" + Util.formatFileSize(used)
        }
        function onFolderSpaceWaiting() {
            storage.text = "正在获取空间使用情况…"
        }
        function onFolderSpaceFailed(reason) {
            storage.text = "空间使用情况获取失败：" + reason
        }
    }

    Connections {
        target: G.root
        function onTabToResLib() {
            view.tabVisit()
        }
    }

    Text {
        id: storage
        objectName: "treeStorageText"
        y: parent.height - view.bottomStripHeight
        width: parent.width
        height: view.bottomStripHeight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        font.family: "微软雅黑"
        font.pixelSize: 12
        font.bold: true
        color: view.config ? view.config.themeTextColor : "#333333"
    }
}

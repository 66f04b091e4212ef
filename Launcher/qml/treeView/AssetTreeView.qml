import QtQuick 2.15
import "../js/global.js" as G

// The asset library's folder tree.
FolderTreeView {
    id: view

    treeModelObject: AssetTreeModel
    treeModelData: AssetTreeModel.model()
    currentIndexFolderId: "LIBRARY_PUBLIC_DOMAIN_"
    homeFolderId: "LIBRARY_PUBLIC_DOMAIN_"
    homeDomainType: 0
    tabName: "资产库"
    rootIds: ["LIBRARY_PUBLIC_DOMAIN_"]

    function iconOf(id, expanded) {
        if (id === "LIBRARY_PUBLIC_DOMAIN_")
            return "tree_public.png"
        return expanded ? "file/folder-open.png" : "file/folder-close.png"
    }

    Connections {
        target: G.root
        function onTabToAssetLib() {
            view.tabVisit()
        }
    }
}

import QtQuick 2.15
import "../treeView"

// The asset library page ("资产库").
LibraryPage {
    objectName: "assetLibPanObjName"
    isAssetLib: true
    treeModelObject: AssetTreeModel
    treeComponent: AssetTreeView {}
}

import QtQuick 2.15
import "../treeView"

// The production library page ("生产库").
LibraryPage {
    objectName: "resourceLibPanObjName"
    isAssetLib: false
    treeModelObject: QTreeModel
    treeComponent: MyTreeView {}
}

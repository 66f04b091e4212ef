import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G
import "../js/util.js" as Util
import "../treeView"

// A target-folder tab of the move and copy dialogs: the folders of one domain under its root,
// loaded level by level, and a name filter over the levels loaded so far. The folder last
// clicked is kept for the dialog's lifetime.
Item {
    id: tab

    property string title: ""
    property string rootId: ""
    property int rootType: 0
    property string rootLabel: ""
    property string searchRootLabel: rootLabel
    property int itemType: 0
    // Items added on expansion take the domain type of their node.
    property bool expansionTakesNodeType: false
    property var nodeList: []
    property string clickedFolderId: ""
    property bool building: false
    readonly property var qresModel: QresModel.model()
    readonly property var config: G.root ? G.root.config : null
    readonly property alias searchField: searchField
    readonly property alias tree: tree
    readonly property alias emptyNotice: emptyNotice

    function addRoot(label) {
        tree.resetListMode()
        tree.visible = true
        emptyNotice.visible = false
        var root = tree.createItemWithIdAndHasChild(rootId, rootType, label, true, tree.rootItem)
        root.setExpanded(true)
        return root
    }

    function initTree() {
        building = true
        searchField.text = ""
        building = false
        var root = addRoot(rootLabel)
        var nodes = nodeList || []
        for (var i = 0; i < nodes.length; ++i)
            tree.createItemWithIdAndHasChild(nodes[i].id, itemType, nodes[i].name, nodes[i].hasChildren === true, root)
    }

    function expandItem(item) {
        var nodes = qresModel.loadResTreeByParentId(item.type, String(item.itemID))
        var node = Util.findNodeById(nodeList, item.itemID)
        if (node)
            node.children = nodes
        for (var i = 0; i < nodes.length; ++i) {
            var type = expansionTakesNodeType && nodes[i].domainType !== undefined ? nodes[i].domainType : itemType
            tree.createItemWithIdAndHasChild(nodes[i].id, type, nodes[i].name, nodes[i].hasChildren === true, item)
        }
        if (nodes.length > 0)
            item.setExpanded(!item.expanded)
    }

    function addFound(node, parent) {
        var children = Array.isArray(node.children) ? node.children : []
        var item = tree.createItemWithIdAndHasChild(node.id, itemType, node.name,
                                                    node.hasChildren === true || children.length > 0, parent)
        if (children.length === 0)
            return
        for (var i = 0; i < children.length; ++i)
            addFound(children[i], item)
        item.setExpanded(true)
    }

    function search(text) {
        if (text === "") {
            initTree()
            return
        }
        var root = addRoot(searchRootLabel)
        var found = qresModel.findNodeWithPathByName(nodeList || [], text)
        for (var i = 0; i < found.length; ++i)
            addFound(found[i], root)
        if (found.length === 0) {
            emptyNotice.visible = true
            tree.visible = false
        }
    }

    DialogTextField {
        id: searchField
        objectName: "domainSearchField"
        x: 10
        y: 8
        width: 180
        height: 28
        maximumLength: 22
        placeholderText: "搜索目录"
        onTextChanged: if (!tab.building) tab.search(text)
        Keys.onReturnPressed: if (text !== "") tab.search(text)
        Keys.onEnterPressed: if (text !== "") tab.search(text)
    }

    Text {
        id: emptyNotice
        objectName: "domainEmptyNotice"
        anchors.centerIn: parent
        visible: false
        text: "暂无数据"
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: tab.config ? tab.config.grayNoticeColor : "#777777"
    }

    TreeWidget {
        id: tree
        objectName: "domainTree"
        anchors.top: searchField.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        font: Qt.font({ family: "微软雅黑", pixelSize: 14 })
        showDisplayIcon: true
        onItemClick: tab.clickedFolderId = String(item.itemID)
        onItemToExpand: tab.expandItem(item)
    }
}

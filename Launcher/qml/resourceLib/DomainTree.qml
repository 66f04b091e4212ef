import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G
import "../js/util.js" as Util
import "../comps"
import "../treeView"

// A target-folder tab of the move and copy dialogs: the folders of one domain under its root,
// loaded level by level without waiting, and a name filter over the levels loaded so far, which
// finds again as each level comes; "暂无数据" only once nothing is on its way and no level
// failed to come. The line under the tree tells the levels on their way, or why one did not
// come. The folder last clicked is kept for the dialog's lifetime.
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
    // The first level has come since the dialog opened.
    property bool loaded: false
    property string clickedFolderId: ""
    property bool building: false
    // Counts the trees built, so that a level that comes after its tree was rebuilt is only
    // kept in nodeList.
    property int treeBuilds: 0
    // The root item of the tree built last without a search.
    property var shownRoot: null
    // The last search found no folder among the levels loaded.
    property bool foundNothing: false
    readonly property alias listings: listings
    readonly property var qresModel: QresModel.model()
    readonly property var config: G.root ? G.root.config : null
    readonly property alias searchField: searchField
    readonly property alias tree: tree
    readonly property alias emptyNotice: emptyNotice

    function addRoot(label) {
        ++treeBuilds
        tree.resetListMode()
        foundNothing = false
        var root = tree.createItemWithIdAndHasChild(rootId, rootType, label, true, tree.rootItem)
        root.setExpanded(true)
        return root
    }

    // A new opening of the dialog: the folders of the last opening go; they are asked for
    // again when the tab is built.
    function reset() {
        listings.forget()
        loaded = false
        nodeList = []
        shownRoot = null
        foundNothing = false
        tree.resetListMode()
    }

    // Builds the tab: the first level as far as it has come, asked for when it has not.
    function initTree() {
        building = true
        searchField.text = ""
        building = false
        build()
        if (!loaded && listings.onTheirWay === 0)
            load()
    }

    function build() {
        shownRoot = addRoot(rootLabel)
        addFirstLevel()
    }

    function addFirstLevel() {
        var nodes = nodeList || []
        for (var i = 0; i < nodes.length; ++i)
            tree.createItemWithIdAndHasChild(nodes[i].id, itemType, nodes[i].name, nodes[i].hasChildren === true, shownRoot)
    }

    // The first level anew; it shows below the root shown, or in the search result, when it
    // comes. The root stays as it is, chosen or not.
    function load() {
        listings.forget()
        var built = treeBuilds
        listings.children(rootType, rootId, function (folders) {
            nodeList = folders
            loaded = true
            if (searchField.text !== "") {
                search(searchField.text)
            } else if (built === treeBuilds && shownRoot) {
                shownRoot.removeAllChild()
                addFirstLevel()
                shownRoot.changed()
            } else {
                build()
            }
        })
    }

    function expandItem(item) {
        var built = treeBuilds
        listings.children(item.type, String(item.itemID), function (nodes) {
            var node = Util.findNodeById(nodeList, item.itemID)
            if (node)
                node.children = nodes
            if (built !== treeBuilds) {
                // A search meanwhile: it looks again, the new level included.
                if (searchField.text !== "")
                    search(searchField.text)
                return
            }
            if (item.subNodes.length > 0)
                return
            for (var i = 0; i < nodes.length; ++i) {
                var type = expansionTakesNodeType && nodes[i].domainType !== undefined ? nodes[i].domainType : itemType
                tree.createItemWithIdAndHasChild(nodes[i].id, type, nodes[i].name, nodes[i].hasChildren === true, item)
            }
            if (nodes.length > 0)
                item.setExpanded(!item.expanded)
        })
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
        foundNothing = found.length === 0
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
        // A level on its way may still bring what is searched for, and one that did not come
        // is not known to be empty: the line under the tree says why.
        visible: tab.foundNothing && listings.onTheirWay === 0 && listings.failure === ""
        text: "暂无数据"
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: tab.config ? tab.config.grayNoticeColor : "#777777"
    }

    FolderListings {
        id: listings
        qresModel: tab.qresModel
    }

    Text {
        id: listingState
        objectName: "domainListingState"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 10
        text: listings.text
        visible: text !== ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: "微软雅黑"
        font.pixelSize: 12
        color: tab.config ? tab.config.dialogTextColor : "#636363"
    }

    TreeWidget {
        id: tree
        objectName: "domainTree"
        visible: !emptyNotice.visible
        anchors.top: searchField.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: listingState.visible ? listingState.top : parent.bottom
        anchors.bottomMargin: listingState.visible ? 4 : 0
        font: Qt.font({ family: "微软雅黑", pixelSize: 14 })
        showDisplayIcon: true
        onItemClick: tab.clickedFolderId = String(item.itemID)
        onItemToExpand: tab.expandItem(item)
    }
}

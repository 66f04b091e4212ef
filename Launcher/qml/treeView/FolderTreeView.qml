import QtQuick 2.15
import QtQuick.Controls 1.4
import "../comps"
import "../js/global.js" as G
import "../js/util.js" as Util

// The folder tree of a library page over one of the tree models; MyTreeView and
// AssetTreeView set the model, the home folder and the row icons.
Rectangle {
    id: view

    // The tree model object (context property), its item model and the page's tool bar.
    property var treeModelObject: null
    property var treeModelData: null
    property var toolBar: null
    property string currentIndexFolderId: ""
    property bool isRootDomain: false
    property bool hovered: false
    property bool isFirst: true
    // The highlight names the folder the page shows (currentIndexFolderId) once a folder was
    // chosen or shown; openToShownFolder: its closed parents still have to be opened.
    property bool highlightFollows: false
    property bool openToShownFolder: false
    // Home folder of the tab visit and the privileges asked on the first visit.
    property string homeFolderId: ""
    property int homeDomainType: 0
    property var rootIds: []
    // The header tab of the page that holds the tree.
    property string tabName: ""
    property bool showExpandForGlobal: true
    property real bottomStripHeight: 56
    readonly property alias treeView: tree
    readonly property var config: G.root ? G.root.config : null
    readonly property int theme: config && config.currentTheme === 1 ? 1 : 0

    property var themeTextRootColorMap: ({ 0: "#000000", 1: "#D4D4D4" })
    property var themeTextColorMap: ({ 0: "#666666", 1: "#D4D4D4" })
    property var backgroundColorMap: ({ 0: "#F7F7F7", 1: "#27292B" })
    property var treeItemSelectedColorMap: ({ 0: "#2D7FF0", 1: "#E3E8ED" })
    property var treeItemCheckedBackColorMap: ({ 0: "#E3EDF9", 1: "#393B40" })
    property var expandedColorMap: ({ 0: "#333333", 1: "#899199" })

    // The top levels of the spaces while they have not come since the login: the wait while
    // they are on their way, else why they did not come. They are asked for again once the
    // platform answers, by 刷新, and by a space's arrow.
    readonly property string rootsState: {
        if (!treeModelObject || !tree.model)
            return ""
        if (treeModelObject.rootsOnTheirWay === true)
            return "正在加载文件夹…"
        var failure = treeModelObject.rootsFailure
        return failure ? "文件夹加载失败：" + failure + "。请点击“刷新”重试" : ""
    }

    signal itemClick()

    color: backgroundColorMap[theme]

    // Overridden by the production view.
    function canSelect(index) {
        return true
    }

    // The icon below assets/images/icons of a row.
    function iconOf(id, expanded) {
        return expanded ? "file/folder-open.png" : "file/folder-close.png"
    }

    // Steps of a click that only the production view has; true stops the click there.
    function clickHandledBefore(id) {
        return false
    }

    function toExpandTreeView(index) {
        treeModelObject.expandItem(index)
    }

    function isRoot(id) {
        return rootIds.indexOf(id) >= 0
    }

    // What the production view adds when the page shows another folder or the same one again.
    function folderShown(folderId, domainType) {
    }

    // The page shows folderId, opened from parentId (empty for a space): the highlight goes to
    // its row, opening its closed parents; a folder the tree does not hold yet is loaded with
    // its parent's folders.
    function showFolder(folderId, parentId, domainType) {
        if (!folderId || !treeModelObject)
            return
        currentIndexFolderId = folderId
        highlightFollows = true
        openToShownFolder = true
        if (!treeModelObject.folderIdToModelIndex(folderId).valid && parentId)
            treeModelObject.refreshTreeByParentFolderId(parentId, "", true)
        placeHighlight()
        folderShown(folderId, domainType)
    }

    // The highlighted row is the shown folder's, or none while a closed folder hides it: a row
    // left highlighted after rows came or went would name another folder.
    function placeHighlight() {
        if (!highlightFollows || !treeModelObject || !tree.model)
            return
        var index = treeModelObject.folderIdToModelIndex(currentIndexFolderId)
        if (index.valid && openToShownFolder) {
            openToShownFolder = false
            var closed = []
            for (var up = index.parent; up.valid; up = up.parent) {
                if (!tree.isExpanded(up))
                    closed.unshift(up)
            }
            for (var i = 0; i < closed.length; ++i)
                tree.expand(closed[i])
        }
        var row = tree.rowOfFolder(currentIndexFolderId)
        if (tree.__listView.currentIndex !== row)
            tree.__listView.currentIndex = row
    }

    function onItemClicked(index) {
        if (!index || !index.valid)
            return
        itemClick()
        var json = treeModelObject.transeQModelIndexToJson(index)
        currentIndexFolderId = json.folderId
        highlightFollows = true
        if (clickHandledBefore(json.folderId, json))
            return
        treeModelObject.setCurrentIndex(index)
        if (toolBar)
            toolBar.resetSearchFilterStatus()
        treeModelObject.onTreeViewItemClick(json.folderId)
    }

    function tabVisit() {
        if (G.needResetToResLibHome) {
            var index = treeModelObject.folderIdToModelIndex(homeFolderId)
            tree.forceActiveFocus()
            tree.__listView.currentIndex = 0
            tree.activated(index)
            tree.clicked(index)
        } else if (isFirst) {
            treeModelObject.onTreeViewItemClick(homeFolderId)
            QresModel.tryToGetUserPrivilege(homeDomainType, homeFolderId, true)
        }
        isFirst = false
    }

    // At login the tab already on screen counts as visited: its home folder is listed.
    function visitIfShown() {
        if (!G.root || !visible)
            return
        // The pages' row may not be laid out yet: the header's tab decides which library page
        // is shown; behind the tasks tab it is the production library.
        var libraryTab = G.headerId && G.headerId.activeTab === "资产库" ? "资产库" : "生产库"
        if (tabName !== "" && G.headerId && libraryTab !== tabName)
            return
        var at = mapToItem(null, 0, 0)
        if (at.x >= 0 && at.x < G.root.width)
            tabVisit()
    }

    Connections {
        target: view.treeModelObject
        // Shells with stand-in models lack some of these signals.
        ignoreUnknownSignals: true
        function onInitTree() {
            tree.model = view.treeModelData
            Qt.callLater(view.visitIfShown)
        }
        function onOpenFolder(index) {
            tree.expand(index)
        }
    }

    TreeViewPlus {
        id: tree
        objectName: "folderTreeView"
        width: parent.width
        height: parent.height - view.bottomStripHeight - (rootsLine.visible ? rootsLine.height + 12 : 0)
        parentViewId: view
        handleColor: view.config ? view.config.srollBarHandlerColor : "#CBCBCB"
        backgroundVisible: false
        frameVisible: false

        onClicked: view.onItemClicked(index)
        onDoubleClicked: {
            if (isExpanded(index))
                collapse(index)
            else
                view.toExpandTreeView(index)
        }
        // After every change of the rows, once the list has taken it.
        onRowsVersionChanged: Qt.callLater(view.placeHighlight)
        onEntered: view.hovered = true
        onExited: view.hovered = false

        TableViewColumn {
            role: "nodeName"
            width: tree.width - 12
        }

        rowDelegate: Rectangle {
            height: 35
            color: styleData.selected ? view.treeItemCheckedBackColorMap[view.theme] : "transparent"
        }

        itemDelegate: Item {
            id: cell
            readonly property string folderId: Util.getTreeValueId(styleData.value)
            readonly property bool root: view.isRoot(folderId)
            readonly property bool showArrow: styleData.hasChildren
                                              && (view.showExpandForGlobal || folderId !== "_GLOBAL_DOMAIN_")
            height: 30

            IconFont {
                objectName: "treeArrow"
                x: cell.root ? tree.rootArrowX - cell.x : -15
                anchors.verticalCenter: parent.verticalCenter
                width: 13
                height: 13
                visible: cell.showArrow
                type: styleData.isExpanded ? "expansion" : "collapse"
                suffix: ".png"
                color: view.expandedColorMap[view.theme]
            }

            Image {
                id: icon
                anchors.verticalCenter: parent.verticalCenter
                width: cell.root ? 30 : 18
                height: cell.root ? 30 : 16
                sourceSize: cell.root ? Qt.size(60, 60) : Qt.size(36, 32)
                source: "../assets/images/icons/" + view.iconOf(cell.folderId, styleData.isExpanded)
            }

            Text {
                anchors.left: icon.right
                anchors.leftMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                width: 100
                elide: Text.ElideRight
                text: Util.getTreeValueName(styleData.value)
                textFormat: Text.PlainText
                font.family: "微软雅黑"
                font.pixelSize: 14
                color: cell.root ? view.themeTextRootColorMap[view.theme]
                                 : styleData.selected ? view.treeItemSelectedColorMap[view.theme]
                                                      : view.themeTextColorMap[view.theme]
            }
        }
    }

    // Right below the rows, which show no space's folders meanwhile.
    Text {
        id: rootsLine
        objectName: "treeRootsState"
        x: 10
        y: Math.min(tree.__listView.contentHeight, tree.height) + 6
        width: parent.width - 20
        visible: text !== ""
        text: view.rootsState
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: "微软雅黑"
        font.pixelSize: 12
        color: view.themeTextColorMap[view.theme]
    }
}

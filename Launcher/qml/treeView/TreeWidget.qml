import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G
import "TreeItem.js" as TI
import "../comps"

// A light tree of plain items (TreeItem.js) for the pickers of the dialogs. The item tree below
// rootItem is mirrored into a list model of the shown rows, each named by its id path.
Rectangle {
    id: tree

    property var rootItem: null
    property var currentItem: null
    property bool showCheckBox: false
    property bool showDisplayIcon: false
    property string folderOpenIcon: "../assets/images/icons/file/folder-open.png"
    property string folderCloseIcon: "../assets/images/icons/file/folder-close.png"
    property size iconSize: Qt.size(14, 14)
    property font font: Qt.font({ family: "Monaco", pointSize: 16 })
    readonly property int selectionNone: TI.SF_None
    readonly property int selectionCurrent: TI.SF_Current
    readonly property int selectionSelected: TI.SF_Selected
    readonly property var config: G.root ? G.root.config : null
    readonly property alias rowCount: rows.count
    property real widestRow: 0

    // The shown items, row by row, parallel to the list model.
    property var rowItems: []

    signal itemChecked(bool checked, var item)
    signal itemClick(var item)
    signal itemToExpand(var item)

    implicitWidth: 200
    color: "transparent"

    // ---- item operations

    function resetListMode() {
        rows.clear()
        rowItems = []
        currentItem = null
        rootItem = TI.create("", "", null)
        rootItem.owner = tree
        rootItem.expanded = true
        itemsChanged()
    }

    function createItemWithIdAndCheckedAndHasChild(id, checked, text, hasChild, parent) {
        var item = TI.create(id, text, null)
        item.displayChecked = checked
        item.hasChild = hasChild
        attach(item, parent)
        return item
    }

    function createItemWithIdAndChecked(id, checked, text, parent) {
        return createItemWithIdAndCheckedAndHasChild(id, checked, text, false, parent)
    }

    function createItemWithIdAndHasChild(id, type, text, hasChild, parent) {
        var item = TI.create(id, text, null)
        item.type = type
        item.hasChild = hasChild
        attach(item, parent)
        return item
    }

    function createItemWithId(id, text, parent) {
        var item = TI.create(id, text, null)
        attach(item, parent)
        return item
    }

    function createItem(text, icon, parent) {
        var item = TI.create("", text, null)
        item.displayIcon = icon || ""
        attach(item, parent)
        return item
    }

    function attach(item, parent) {
        item.owner = tree
        if (parent)
            parent.appendChild(item)
    }

    function topLevelItem(index) {
        return rootItem ? rootItem.childItem(index) : undefined
    }

    function indexOfTopLevelItem(item) {
        return rootItem ? rootItem.indexOfChildItem(item) : -1
    }

    function addTopLevelItem(item) {
        if (!rootItem)
            resetListMode()
        rootItem.appendChild(item)
    }

    function getCurrentItem() {
        return currentItem
    }

    // ---- told by the items

    function itemsChanged() {
        Qt.callLater(rebuildRows)
    }

    function selectionFlagChanged(item) {
        if (item.selectionFlag === TI.SF_Current) {
            if (currentItem && currentItem !== item && currentItem.selectionFlag === TI.SF_Current)
                currentItem.selectionFlag = TI.SF_None
            currentItem = item
        } else if (currentItem === item) {
            currentItem = null
        }
    }

    // The removed item was current: its sibling now at its place, else the last sibling, else
    // the parent unless that is the root.
    function currentRemoved(parent, at) {
        currentItem = null
        var next = parent.subNodes.length > 0 ? parent.subNodes[Math.min(at, parent.subNodes.length - 1)]
                                               : (parent !== rootItem ? parent : null)
        if (next)
            next.setSelectionFlag(TI.SF_Current)
    }

    function rebuildRows() {
        var shown = []
        var elements = []
        function walk(node, path) {
            for (var i = 0; i < node.subNodes.length; ++i) {
                var item = node.subNodes[i]
                var itemPath = path + "/" + item.itemID
                shown.push(item)
                elements.push({
                    "path": itemPath,
                    "level": item.level(),
                    "label": String(item.displayText),
                    "checked": item.displayChecked === true,
                    "expanded": item.expanded === true,
                    "hasIndicator": item.subNodes.length > 0 || item.hasChild === true,
                    "current": item.selectionFlag === TI.SF_Current
                })
                if (item.expanded)
                    walk(item, itemPath)
            }
        }
        if (rootItem)
            walk(rootItem, "")
        rowItems = shown
        // In place, so that the rows' delegates stay while the tree changes.
        for (var e = 0; e < elements.length; ++e) {
            if (e < rows.count)
                rows.set(e, elements[e])
            else
                rows.append(elements[e])
        }
        if (rows.count > elements.length)
            rows.remove(elements.length, rows.count - elements.length)
    }

    function rowClicked(row) {
        var item = rowItems[row]
        if (!item)
            return
        if (currentItem && currentItem !== item)
            currentItem.setSelectionFlag(TI.SF_None)
        item.setSelectionFlag(TI.SF_Current)
        itemClick(item)
    }

    function indicatorClicked(row) {
        var item = rowItems[row]
        if (!item)
            return
        if (item.subNodes.length > 0)
            item.setExpanded(!item.expanded)
        else if (item.hasChild)
            itemToExpand(item)
        else
            rowClicked(row)
    }

    Component.onCompleted: resetListMode()

    ListModel {
        id: rows
    }

    ListView {
        id: list
        objectName: "treeWidgetList"
        anchors.fill: parent
        clip: true
        model: rows
        contentWidth: Math.max(width, tree.widestRow + 10)
        flickableDirection: Flickable.AutoFlickIfNeeded
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        ScrollBar.horizontal: ScrollBar {}

        delegate: Rectangle {
            id: row
            objectName: "treeWidgetRow_" + model.path
            readonly property real indent: (model.level - 1) * 20 + 10
            width: list.contentWidth
            height: content.implicitHeight + 6
            color: model.current ? (tree.config ? tree.config.treeItemCheckedBackColor : "#E3EDF9") : "transparent"

            MouseArea {
                anchors.fill: parent
                onClicked: tree.rowClicked(index)
            }

            Row {
                id: content
                x: row.indent
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                onImplicitWidthChanged: tree.widestRow = Math.max(tree.widestRow, row.indent + implicitWidth)
                Component.onCompleted: tree.widestRow = Math.max(tree.widestRow, row.indent + implicitWidth)

                Item {
                    width: tree.iconSize.width
                    height: tree.iconSize.height
                    anchors.verticalCenter: parent.verticalCenter
                    IconFont {
                        objectName: "treeWidgetIndicator"
                        anchors.fill: parent
                        visible: model.hasIndicator
                        type: model.expanded ? "expansion" : "collapse"
                        suffix: ".png"
                        color: tree.config && tree.config.currentTheme === 1 ? "#899199" : "#333333"
                        MouseArea {
                            anchors.fill: parent
                            enabled: model.hasIndicator
                            onClicked: tree.indicatorClicked(index)
                        }
                    }
                }

                CheckBox {
                    id: check
                    visible: tree.showCheckBox
                    anchors.verticalCenter: parent.verticalCenter
                    padding: 0
                    checked: model.checked
                    onToggled: {
                        var item = tree.rowItems[index]
                        item.displayChecked = checked
                        tree.itemChecked(checked, item)
                    }
                }

                Image {
                    visible: tree.showDisplayIcon
                    anchors.verticalCenter: parent.verticalCenter
                    width: tree.iconSize.width
                    height: tree.iconSize.height
                    sourceSize: Qt.size(36, 32)
                    source: tree.showDisplayIcon ? (model.expanded ? tree.folderOpenIcon : tree.folderCloseIcon) : ""
                }

                Text {
                    objectName: "treeWidgetLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: model.label
                    textFormat: Text.PlainText
                    font: tree.font
                    // The current row's text is brighter, to stand on its lighter background.
                    color: !tree.config ? "#333333" : model.current ? tree.config.dialogTextColor
                                                                    : tree.config.themeTextColor
                }
            }
        }
    }
}

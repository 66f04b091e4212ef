import QtQuick 2.15
import QtQuick.Controls 1.4
import QtQuick.Controls.Private 1.0
import QtQml.Models 2.15
import "../js/util.js" as Util

// The tree view of Quick Controls 1, rebuilt on its table-view base so that the enclosing
// view (parentViewId) decides which rows may be selected and when a folder opens: a click on
// the arrow of a closed folder asks the view to load it instead of expanding it at once.
BasicTableView {
    id: root

    property var model: null
    property alias rootIndex: modelAdaptor.rootIndex
    readonly property var currentIndex: modelAdaptor.updateCount, modelAdaptor.mapRowToModelIndex(__currentRow)
    property ItemSelectionModel selection: null
    // Supplies canSelect(index) and toExpandTreeView(index).
    property var parentViewId: null
    property color handleColor: "#CBCBCB"
    // Where the rows of the spaces draw their arrow, from the row's left edge.
    readonly property real rootArrowX: 130
    // Changes whenever rows come, go or the model is reset (folders opened, closed or loaded).
    readonly property int rowsVersion: modelAdaptor.updateCount

    signal activated(var index)
    signal clicked(var index)
    signal doubleClicked(var index)
    signal pressAndHold(var index)
    signal expanded(var index)
    signal collapsed(var index)
    signal entered()
    signal exited()

    function isExpanded(index) {
        return modelAdaptor.isExpanded(index)
    }

    function collapse(index) {
        modelAdaptor.collapse(index)
    }

    function expand(index) {
        modelAdaptor.expand(index)
    }

    function indexAt(x, y) {
        var obj = root.mapToItem(__listView.contentItem, x, y)
        return modelAdaptor.mapRowToModelIndex(__listView.indexAt(obj.x, obj.y))
    }

    // The shown row of a folder; -1 when the tree does not hold it or a closed folder hides it.
    function rowOfFolder(folderId) {
        if (!model || folderId === "")
            return -1
        var role = nodeNameRole()
        for (var row = 0; row < __listView.count; ++row) {
            if (Util.getTreeValueId(model.data(modelAdaptor.mapRowToModelIndex(row), role)) === folderId)
                return row
        }
        return -1
    }

    function canSelect(index) {
        return !parentViewId || parentViewId.canSelect(index)
    }

    // Up and down go to the next row that may be chosen and choose it, so that the highlighted
    // row is the folder listed.
    function stepCurrentRow(step) {
        for (var row = __listView.currentIndex + step; row >= 0 && row < __listView.count; row += step) {
            var index = modelAdaptor.mapRowToModelIndex(row)
            if (canSelect(index)) {
                __listView.currentIndex = row
                __listView.positionViewAtIndex(row, ListView.Contain)
                clicked(index)
                return true
            }
        }
        return false
    }

    // The arrow's zone of a row, with x in list coordinates.
    function inBranchZone(index, x) {
        if (!index || !index.valid || !model || !model.hasChildren(index))
            return false
        var id = Util.getTreeValueId(model.data(index, nodeNameRole()))
        if (id === "" || id === "_GLOBAL_DOMAIN_")
            return false
        // The spaces' zone holds their whole arrow (13 px from rootArrowX).
        if (id === "_PERSON_DOMAIN_" || id === "_PUBLIC_DOMAIN_" || id === "_GROUP_DOMAIN_"
                || id === "LIBRARY_PUBLIC_DOMAIN_")
            return x > rootArrowX - 4 && x < rootArrowX + 44
        var depth = 0
        for (var up = index.parent; up.valid; up = up.parent)
            ++depth
        var start = (depth - 1) * 23
        return x > start + 15 && x < start + 45
    }

    function nodeNameRole() {
        var names = model.roleNames ? model.roleNames() : null
        for (var role in names) {
            if (names[role] === "nodeName")
                return Number(role)
        }
        return Qt.UserRole + 1
    }

    headerVisible: false
    alternatingRowColors: false
    // The table-view base's style, set up as a tree: 23 px indentation, no standard branch
    // indicator, a slim scroll handle shown while the pointer is over the list.
    style: Settings.styleComponent(Settings.style, "BasicTableViewStyle.qml", root)
    on__StyleChanged: {
        if (!__style)
            return
        __style.__indentation = 23
        __style.__branchDelegate = null
        __style.transientScrollBars = false
        __style.incrementControl = emptyComponent
        __style.decrementControl = emptyComponent
        __style.corner = emptyComponent
        __style.scrollBarBackground = scrollBarBackgroundComponent
        __style.handle = handleComponent
    }

    Component {
        id: emptyComponent
        Item {}
    }

    Component {
        id: scrollBarBackgroundComponent
        Item { implicitWidth: 10 }
    }

    Component {
        id: handleComponent
        Rectangle {
            implicitWidth: 10
            radius: 8
            color: root.handleColor
            opacity: mouseArea.containsMouse || styleData.hovered || styleData.pressed ? 1 : 0
        }
    }

    Component.onCompleted: __listView.currentIndex = 0
    // The rows go before the style they read.
    Component.onDestruction: __listView.model = null

    __viewTypeName: "TreeView"

    __model: TreeModelAdaptor {
        id: modelAdaptor
        model: root.model

        // Forces the current index binding to be read again.
        property int updateCount: 0
        onModelReset: updateCount++
        onRowsInserted: updateCount++
        onRowsRemoved: updateCount++

        onExpanded: root.expanded(index)
        onCollapsed: root.collapsed(index)
    }

    __itemDelegateLoader: TreeViewItemDelegateLoader {
        __style: root.__style
        __itemDelegate: root.itemDelegate
        __mouseArea: mouseArea
        __treeModel: modelAdaptor
    }

    __mouseArea: MouseArea {
        id: mouseArea

        parent: __listView
        width: __listView.width
        height: __listView.height
        z: -1
        focus: true
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        preventStealing: true
        cursorShape: Qt.PointingHandCursor

        property int pressedRow: -1
        property int pressedColumn: -1
        readonly property alias currentRow: root.__currentRow
        readonly property alias currentIndex: root.currentIndex

        function rowAt(y) {
            return __listView.indexAt(0, y + __listView.contentY)
        }

        function selected(row) {
            return row === currentRow
        }

        onEntered: root.entered()
        onExited: {
            pressedRow = -1
            root.exited()
        }

        onPressed: {
            __listView.forceActiveFocus()
            var row = rowAt(mouse.y)
            var index = modelAdaptor.mapRowToModelIndex(row)
            if (row < 0 || inBranchZone(index, mouse.x) || !root.canSelect(index))
                return
            pressedRow = row
            __listView.currentIndex = row
        }

        onReleased: pressedRow = -1
        onCanceled: pressedRow = -1

        onClicked: {
            var row = rowAt(mouse.y)
            if (row < 0)
                return
            var index = modelAdaptor.mapRowToModelIndex(row)
            if (inBranchZone(index, mouse.x)) {
                if (modelAdaptor.isExpanded(index))
                    modelAdaptor.collapse(index)
                else if (root.parentViewId)
                    root.parentViewId.toExpandTreeView(index)
                return
            }
            if (root.canSelect(index))
                root.clicked(index)
        }

        onDoubleClicked: {
            var row = rowAt(mouse.y)
            if (row < 0)
                return
            var index = modelAdaptor.mapRowToModelIndex(row)
            root.doubleClicked(index)
        }

        Keys.forwardTo: [root]
        Keys.onUpPressed: event.accepted = root.stepCurrentRow(-1)
        Keys.onDownPressed: event.accepted = root.stepCurrentRow(1)
        Keys.onRightPressed: {
            if (root.currentIndex.valid)
                root.expand(currentIndex)
            else
                event.accepted = false
        }
        Keys.onLeftPressed: {
            if (root.currentIndex.valid)
                root.collapse(currentIndex)
            else
                event.accepted = false
        }
        Keys.onReturnPressed: {
            if (root.currentIndex.valid)
                root.activated(currentIndex)
            else
                event.accepted = false
        }
        Keys.onPressed: __listView.scrollIfNeeded(event.key)
    }
}

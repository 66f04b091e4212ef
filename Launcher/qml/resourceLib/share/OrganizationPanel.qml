import QtQuick 2.15
import "../../js/global.js" as G
import "../../treeView"

// The organisation tab of the principal picker: the units of the organisation tree with boxes,
// ticked as the picker's lists say; the units below the second level are added when their
// parent is expanded.
Item {
    id: panel

    property var picker: null
    // Children of the shown units not added yet, by unit id.
    property var pending: ({})
    readonly property alias tree: tree

    function addUnits(units, parent) {
        if (!Array.isArray(units))
            return
        for (var i = 0; i < units.length; ++i) {
            var unit = units[i]
            if (parent.indexOfChildItemById(unit.id) >= 0)
                continue
            var children = Array.isArray(unit.children) ? unit.children : []
            tree.createItemWithIdAndCheckedAndHasChild(unit.id, G.isPrincipalTicked(12, unit.id), unit.name,
                                                       children.length > 0, parent)
            pending[unit.id] = children
        }
    }

    function build() {
        tree.resetListMode()
        pending = {}
        var units = Array.isArray(G.organizationData) ? G.organizationData : []
        for (var i = 0; i < units.length; ++i) {
            var top = tree.createItemWithIdAndChecked(units[i].id, G.isPrincipalTicked(12, units[i].id), units[i].name,
                                                     tree.rootItem)
            top.setExpanded(true)
            addUnits(units[i].children, top)
        }
    }

    function expandUnit(item) {
        addUnits(pending[item.itemID], item)
        item.setExpanded(true)
    }

    Component.onCompleted: build()

    Connections {
        target: panel.picker
        function onInitOrganizationTree() { panel.build() }
    }

    Connections {
        target: G.root
        function onAclUserTabIndexChanged(index) {
            if (index === 2)
                panel.build()
        }
    }

    TreeWidget {
        id: tree
        objectName: "organizationTree"
        anchors.fill: parent
        anchors.topMargin: 8
        font: Qt.font({ family: "微软雅黑", pixelSize: 14 })
        showCheckBox: true
        onItemToExpand: panel.expandUnit(item)
        onItemChecked: {
            if (checked)
                G.tickPrincipal(12, item.itemID, item.displayText)
            else
                G.untickPrincipal(12, item.itemID, item.displayText)
        }
    }
}

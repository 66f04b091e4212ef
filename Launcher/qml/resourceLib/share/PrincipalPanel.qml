import QtQuick 2.15
import QtQuick.Controls 2.15
import "../../js/global.js" as G
import "../../comps"
import ".."

// A paged tab of principals of one kind: search field, header row, ten rows a page and the
// page navigator. The page shown is the kind's page data of the shared script.
Item {
    id: panel

    property int kind: 11
    property int tabIndex: 0
    property string idMember: "id"
    property string listFunction: "getRoleList"
    property string pageKey: "roleData"
    property string placeholder: ""
    property Component headerComponent
    property Component rowComponent
    // Bumped whenever a mark changes, so that the rows read the page again.
    property int revision: 0
    readonly property var config: G.root ? G.root.config : null
    readonly property alias searchField: searchField
    readonly property alias rowsView: rowsView
    readonly property alias navigator: navigator
    readonly property alias header: headerLoader.item
    readonly property var qresModel: QresModel.model()

    function principalAt(index) {
        var list = G[pageKey].list
        return list && index < list.length ? list[index] : null
    }

    function query(page) {
        var data = qresModel[listFunction](searchField.text, page)
        if (!data || !Array.isArray(data.list))
            data = { "list": [], "currentPage": page, "totalNumber": 0 }
        for (var i = 0; i < data.list.length; ++i)
            data.list[i].checked = G.isPrincipalTicked(kind, data.list[i][idMember])
        G[pageKey] = data
        show()
    }

    // Shows the page data as it is; the header box follows the rows without ticking them.
    function show() {
        var list = G[pageKey].list || []
        var all = list.length > 0
        for (var i = 0; i < list.length; ++i)
            all = all && list[i].checked === true
        if (header)
            header.checked = all
        rowsView.model = 0
        rowsView.model = list.length
        navigator.pageCurrent = (G[pageKey].currentPage || 0) + 1
        navigator.itemCount = G[pageKey].totalNumber || 0
        revision++
    }

    function setRowChecked(index, checked) {
        var principal = principalAt(index)
        if (!principal)
            return
        principal.checked = checked
        if (checked)
            G.tickPrincipal(kind, principal[idMember], principal.name)
        else
            G.untickPrincipal(kind, principal[idMember], principal.name)
        revision++
    }

    function setPageChecked(checked) {
        var list = G[pageKey].list || []
        for (var i = 0; i < list.length && i < 10; ++i)
            setRowChecked(i, checked)
    }

    function search() {
        query(G[pageKey].currentPage || 0)
    }

    Connections {
        target: G.root
        function onAclUserTabIndexChanged(index) {
            if (index === panel.tabIndex)
                panel.show()
        }
    }

    DialogTextField {
        id: searchField
        objectName: "principalSearch"
        anchors.right: parent.right
        y: 4
        width: parent.width * 0.3
        rightPadding: 30
        maximumLength: 22
        placeholderText: panel.placeholder
        onAccepted: panel.search()

        IconButton {
            objectName: "principalSearchIcon"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            iconType: "search"
            onClicked: panel.search()
        }
    }

    Loader {
        id: headerLoader
        anchors.top: searchField.bottom
        anchors.topMargin: 8
        width: parent.width
        sourceComponent: panel.headerComponent
    }

    Connections {
        target: headerLoader.item
        function onToggled() { panel.setPageChecked(headerLoader.item.checked) }
    }

    ListView {
        id: rowsView
        objectName: "principalRows"
        anchors.top: headerLoader.bottom
        anchors.bottom: navigator.top
        width: parent.width
        clip: true
        model: 0
        delegate: Loader {
            width: rowsView.width
            sourceComponent: panel.rowComponent
            readonly property int rowIndex: index
            readonly property var principal: (panel.revision, panel.principalAt(index))
            onLoaded: item.panel = panel
        }
        ScrollBar.vertical: ScrollBar {}
    }

    QmlPageNavigation {
        id: navigator
        objectName: "principalPages"
        anchors.bottom: parent.bottom
        width: parent.width
        textColor: panel.config ? panel.config.themeTextColor : "#666666"
        onRequestPage: panel.query(page - 1)
    }
}

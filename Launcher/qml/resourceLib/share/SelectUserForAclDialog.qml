import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../../js/global.js" as G
import "../../comps"
import ".."

// Picks the principals to give rights to: roles, users, organisation units and project groups,
// one tab each. The ticks go to the rights dialog's own entries on 确定.
LibraryDialog {
    id: dialog

    property var shareDialog: null
    property bool organizationTabVisited: false
    readonly property alias tabBar: tabBar
    readonly property alias rolePanel: rolePanel
    readonly property alias userPanel: userPanel
    readonly property alias groupPanel: groupPanel
    readonly property alias organizationLoader: organizationLoader

    signal initOrganizationTree()

    // The first page of a kind, with the principals shown ticked marked.
    function firstPage(listFunction, kind, idMember) {
        var page = qresModel[listFunction]("", 0)
        if (!page || !Array.isArray(page.list))
            page = G.emptyPrincipalPage()
        for (var i = 0; i < page.list.length; ++i)
            page.list[i].checked = G.isPrincipalTicked(kind, page.list[i][idMember])
        return page
    }

    function openDialog() {
        qresModel.tryGetOrganizationTree()
        G.roleData = firstPage("getRoleList", 11, "roleid")
        G.userData = firstPage("getUserList", 10, "id")
        G.groupData = firstPage("getGroupList", 13, "id")
        place()
        open()
        if (tabBar.currentIndex === 2) {
            tabBar.currentIndex = 0
            tabBar.currentIndex = 2
        }
        G.root.aclUserTabIndexChanged(0)
    }

    function resetTabViewTabIndex() {
        tabBar.currentIndex = 0
    }

    function confirm() {
        close()
        if (!shareDialog)
            return
        shareDialog.addRoleAcl()
        shareDialog.addUserAcl()
        shareDialog.addOrgAcl()
        shareDialog.addGroupAcl()
        shareDialog.rebuild()
    }

    titleText: "选择用户"
    width: 699
    height: 530

    // The rights dialog under it is still open: the window stays still.
    onClosed: if (G.root && shareDialog && shareDialog.opened) G.root.movable = false

    Connections {
        target: G.root
        function onUpdateOrganizationTree(organizationTree) {
            if (organizationLoader.status === Loader.Ready)
                organizationLoader.item.build()
            else
                organizationLoader.source = "OrganizationPanel.qml"
        }
    }

    TabBar {
        id: tabBar
        x: 20
        y: 6
        width: parent.width - 40
        background: Item {}
        onCurrentIndexChanged: {
            if (G.root)
                G.root.aclUserTabIndexChanged(currentIndex)
            if (currentIndex === 2 && !dialog.organizationTabVisited) {
                dialog.organizationTabVisited = true
                dialog.initOrganizationTree()
            }
        }

        Repeater {
            model: ["角色", "用户", "组织结构", "项目"]
            delegate: DialogTabButton {
                objectName: "aclTab" + index
                text: modelData
            }
        }
    }

    StackLayout {
        id: stack
        anchors.top: tabBar.bottom
        anchors.topMargin: 6
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: buttons.top
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.bottomMargin: 10
        currentIndex: tabBar.currentIndex

        RolePanel { id: rolePanel }
        UserPanel { id: userPanel }
        Loader {
            id: organizationLoader
            onLoaded: item.picker = dialog
        }
        GroupPanel { id: groupPanel }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        spacing: 10

        MyButton {
            objectName: "pickerConfirm"
            width: 72
            height: 30
            text: "确定"
            isComfirmBtn: true
            onClicked: dialog.confirm()
        }

        MyButton {
            objectName: "pickerCancel"
            width: 72
            height: 30
            text: "取消"
            onClicked: dialog.close()
        }
    }
}

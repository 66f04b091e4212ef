import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G
import "../comps"
import "targetfolder.js" as Target

// Chooses the asset-library folder that receives moved resources. The dialog opens at once and
// its tree asks for the folders; 刷新 asks again.
LibraryDialog {
    id: dialog

    property var resList: []
    readonly property alias assertTab: assertTab

    function openDialog(list) {
        resList = list
        assertTab.reset()
        place()
        open()
        assertTab.initTree()
    }

    function confirm() {
        if (Target.send(qresModel, G.root, assertTab.clickedFolderId, true, resList))
            close()
    }

    titleText: "移动到..."
    width: 650
    height: 500
    offsetX: 5
    offsetY: -30
    followWindowState: false
    closePolicy: Popup.CloseOnPressOutside

    TabBar {
        id: tabBar
        x: 20
        y: 6
        width: parent.width - 40
        background: Item {}

        DialogTabButton {
            objectName: "assetMoveTab"
            text: assertTab.title
        }
    }

    AssertDomainTree {
        id: assertTab
        anchors.top: tabBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: buttons.top
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.bottomMargin: 10
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        spacing: 10

        MyButton {
            objectName: "assetMoveRefresh"
            width: 72
            height: 30
            text: "刷新"
            onClicked: assertTab.load()
        }

        MyButton {
            objectName: "assetMoveCancel"
            width: 72
            height: 30
            text: "取消"
            onClicked: dialog.close()
        }

        MyButton {
            objectName: "assetMoveConfirm"
            width: 72
            height: 30
            text: "确定"
            isComfirmBtn: true
            onClicked: dialog.confirm()
        }
    }
}

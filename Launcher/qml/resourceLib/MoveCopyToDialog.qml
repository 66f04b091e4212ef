import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Layouts 1.15
import "../js/global.js" as G
import "../comps"
import "targetfolder.js" as Target

// Chooses the folder that receives moved or copied resources: one tab per domain, the asset
// library's only in that library. The dialog opens at once; each tab asks for its folders when
// it is first shown, and 刷新 asks again for the shown tab's.
LibraryDialog {
    id: dialog

    property bool isMove: false
    property bool isAssetLib: false
    property var resList: []
    readonly property var tabs: [personTab, groupTab, pubTab, assertTab]
    readonly property alias tabBar: tabBar

    function openDialog(assetLib, move, list) {
        isAssetLib = assetLib
        isMove = move
        resList = list
        for (var i = 0; i < tabs.length; ++i)
            tabs[i].reset()
        place()
        open()
        if (tabBar.currentIndex !== 0)
            tabBar.currentIndex = 0 // builds the tab
        else
            personTab.initTree()
    }

    function confirm() {
        if (Target.send(qresModel, G.root, tabs[tabBar.currentIndex].clickedFolderId, isMove, resList))
            close()
    }

    titleText: isMove ? "移动到..." : "复制到..."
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
        onCurrentIndexChanged: if (dialog.visible) dialog.tabs[currentIndex].initTree()

        Repeater {
            model: dialog.tabs
            delegate: DialogTabButton {
                objectName: "moveCopyTab" + index
                text: index === 3 && !dialog.isAssetLib ? "" : modelData.title
                enabled: index !== 3 || dialog.isAssetLib
            }
        }
    }

    StackLayout {
        anchors.top: tabBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: buttons.top
        anchors.leftMargin: 20
        anchors.rightMargin: 20
        anchors.bottomMargin: 10
        currentIndex: tabBar.currentIndex

        PersonDomainTree { id: personTab }
        GroupDomainTree { id: groupTab }
        PubDomainTree { id: pubTab }
        AssertDomainTree { id: assertTab }
    }

    Row {
        id: buttons
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        spacing: 10

        MyButton {
            objectName: "moveCopyRefresh"
            width: 72
            height: 30
            text: "刷新"
            onClicked: dialog.tabs[tabBar.currentIndex].load()
        }

        MyButton {
            objectName: "moveCopyCancel"
            width: 72
            height: 30
            text: "取消"
            onClicked: dialog.close()
        }

        MyButton {
            objectName: "moveCopyConfirm"
            width: 72
            height: 30
            text: "确定"
            isComfirmBtn: true
            onClicked: dialog.confirm()
        }
    }
}

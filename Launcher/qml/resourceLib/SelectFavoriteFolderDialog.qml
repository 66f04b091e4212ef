import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G
import "../comps"
import "../treeView"

// Chooses the favourite folder that receives a resource; the top item "收藏" stands for the
// user's favourites themselves.
LibraryDialog {
    id: dialog

    property string userId: ""
    property string resId: ""
    readonly property alias tree: tree

    function addFolders(folders, parent) {
        if (!Array.isArray(folders))
            return
        for (var i = 0; i < folders.length; ++i) {
            if (parent.indexOfChildItemById(folders[i].id) >= 0)
                continue
            var item = tree.createItemWithId(folders[i].id, folders[i].name, parent)
            if (folders[i].hasChildren === true)
                addFolders(folders[i].children, item)
        }
    }

    function openDialog(id) {
        resId = id
        userId = qresModel.getUserId()
        var folders = qresModel.loadUserFolderList()
        tree.resetListMode()
        var top = tree.createItemWithId(userId + "_MY_FAVORITE", "收藏", tree.rootItem)
        top.setSelectionFlag(tree.selectionCurrent)
        top.setExpanded(true)
        addFolders(folders, top)
        place()
        open()
    }

    function confirm() {
        var item = tree.getCurrentItem()
        if (waiting || !item)
            return
        var done = whileWaiting(function () { return qresModel.resourceLink(String(item.itemID), resId) })
        if (!done) {
            G.root.showToast(failedText("收藏"))
            return
        }
        close()
        refreshPage()
        G.root.showToast("收藏成功")
    }

    titleText: "选择收藏文件夹"
    width: 540
    height: 386
    offsetX: -200
    offsetY: -100

    TreeWidget {
        id: tree
        objectName: "favoriteTree"
        x: 20
        y: 10
        width: parent.width - 40
        height: parent.height - y - 62
        font: Qt.font({ family: "微软雅黑", pixelSize: 14 })
        showDisplayIcon: true
    }

    Row {
        // The window's end takes the row out of the dialog before the dialog goes.
        anchors.right: parent ? parent.right : undefined
        anchors.rightMargin: 20
        anchors.bottom: parent ? parent.bottom : undefined
        anchors.bottomMargin: 16
        spacing: 10

        MyButton {
            objectName: "favoriteCancel"
            width: 72
            height: 30
            text: "取消"
            onClicked: dialog.close()
        }

        MyButton {
            objectName: "favoriteConfirm"
            width: 72
            height: 30
            text: "确定"
            isComfirmBtn: true
            enabled: !dialog.waiting
            onClicked: dialog.confirm()
        }
    }
}

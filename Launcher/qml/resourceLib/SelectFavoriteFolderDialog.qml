import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G
import "../comps"
import "../treeView"

// Chooses the favourite folder that receives a resource; the top item "收藏" stands for the
// user's favourites themselves. The dialog opens at once with that item; the folders below it
// come as the platform answers, and the line under the tree says why when they do not.
LibraryDialog {
    id: dialog

    property string userId: ""
    property string resId: ""
    readonly property alias tree: tree
    readonly property alias listings: listings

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
        load()
        place()
        open()
    }

    // The tree anew with the top item chosen; the folders are asked for.
    function load() {
        tree.resetListMode()
        var top = tree.createItemWithId(userId + "_MY_FAVORITE", "收藏", tree.rootItem)
        top.setSelectionFlag(tree.selectionCurrent)
        top.setExpanded(true)
        listings.forget()
        listings.favourites(function (folders) { addFolders(folders, top) })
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

    FolderListings {
        id: listings
        qresModel: dialog.qresModel
    }

    TreeWidget {
        id: tree
        objectName: "favoriteTree"
        x: 20
        y: 10
        width: parent.width - 40
        height: parent.height - y - 62 - (listingState.visible ? listingState.height + 6 : 0)
        font: Qt.font({ family: "微软雅黑", pixelSize: 14 })
        showDisplayIcon: true
    }

    Text {
        id: listingState
        objectName: "favoriteListingState"
        x: 20
        anchors.top: tree.bottom
        anchors.topMargin: 6
        width: parent.width - 40
        text: listings.text
        visible: text !== ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: "微软雅黑"
        font.pixelSize: 12
        color: dialog.config ? dialog.config.dialogTextColor : "#333333"
    }

    Row {
        // The window's end takes the row out of the dialog before the dialog goes.
        anchors.right: parent ? parent.right : undefined
        anchors.rightMargin: 20
        anchors.bottom: parent ? parent.bottom : undefined
        anchors.bottomMargin: 16
        spacing: 10

        MyButton {
            objectName: "favoriteRefresh"
            width: 72
            height: 30
            text: "刷新"
            onClicked: dialog.load()
        }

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

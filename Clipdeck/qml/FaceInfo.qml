import QtQuick
import QtQuick.Controls.Basic
import "component"
import "js/util.js" as Util

// The faces tab: a filter bar (all, known by group, unknown) over the list of recognised faces.
// The rows edit and delete on their own; the page keeps its list and the window's in step.
Rectangle {
    id: page

    property var mMainWindow
    property var faceInfoList: mMainWindow ? mMainWindow.faceInfoModelList : []
    property string currentRadioButtonText: "全部"
    // The chip drawn as the active filter.
    property string activeChip: "全部"

    color: config.backgroundColor

    function isKnown(item) {
        return [0, 1, 2].indexOf(item.groupType) >= 0
    }

    // The faces of the window's list for a chip and a drop-down index, in the list's order.
    function filtered(chip, menuIndex) {
        var list = mMainWindow ? mMainWindow.faceInfoModelList : []
        return list.filter(function(item) {
            if (chip === "未知")
                return item.groupType === -1
            if (chip === "已知")
                return menuIndex > 0 ? item.groupType === menuIndex - 1 : page.isKnown(item)
            return true
        })
    }

    function showFilter(chip, menuIndex) {
        activeChip = chip
        faceInfoList = filtered(chip, menuIndex)
        currentRadioButtonText = chip
    }

    function showKnownFaces() {
        showFilter("已知", 0)
        combBoxKnonwFacePopMenuId.currentSelectIndex = 0
    }

    function updateFaceInfo(id, faceName, text) {
        var list = mMainWindow.faceInfoModelList
        for (var i = 0; i < list.length; ++i) {
            if (list[i].id === id) {
                list[i].faceName = faceName
                Util.updateFaceStatus(text, list[i])
            }
        }
        faceInfoList = filtered(currentRadioButtonText, 0)
    }

    function removeFaceItem(id) {
        var keep = function(item) { return item.id !== id }
        mMainWindow.faceInfoModelList = mMainWindow.faceInfoModelList.filter(keep)
        faceInfoList = faceInfoList.filter(keep)
    }

    onVisibleChanged: {
        if (visible)
            showKnownFaces()
    }

    // A load that ends while the page shows (its "重试") shows its faces under the chosen filter.
    Connections {
        target: loadNoticeId.load
        function onLoadingChanged() {
            if (page.visible && !loadNoticeId.load.loading)
                page.showFilter(page.activeChip, combBoxKnonwFacePopMenuId.currentSelectIndex)
        }
    }

    Rectangle {
        id: topRowLayoutId
        objectName: "faceFilterBarObjName"
        y: 6
        anchors.horizontalCenter: parent.horizontalCenter
        width: page.width - 60
        height: 34
        radius: 4
        border.width: 1
        border.color: config.themeBorderColor
        color: config.backgroundColor

        FaceChip {
            id: recFaceAllId
            objectName: "recFaceAllObjName"
            anchors.left: parent.left
            anchors.leftMargin: 10
            text: "全部"
            active: page.activeChip === "全部"
            onChipClicked: page.showFilter("全部", combBoxKnonwFacePopMenuId.currentSelectIndex)
        }
        FaceChip {
            id: recFaceKnonwId
            objectName: "recFaceKnonwObjName"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "已知"
            withArrow: true
            active: page.activeChip === "已知"
            onChipClicked: function(x, y) {
                if (x > 80 && x < 100 && y > 0 && y < 28)
                    combBoxKnonwFacePopMenuId.openPopMenu(recFaceKnonwId.x + 30, recFaceKnonwId.y + 38)
                else
                    page.showKnownFaces()
            }
        }
        FaceChip {
            id: recFaceUnKnonwId
            objectName: "recFaceUnKnonwObjName"
            anchors.right: parent.right
            anchors.rightMargin: 10
            text: "未知"
            active: page.activeChip === "未知"
            onChipClicked: page.showFilter("未知", combBoxKnonwFacePopMenuId.currentSelectIndex)
        }
    }

    CombBoxPopMenu {
        id: combBoxKnonwFacePopMenuId
        objectName: "knownFaceMenuObjName"
        width: 125
        menuDelegateHeight: 29
        comboxBoxId: page
        modelList: ["全部", "重要", "敏感", "普通"]
        currentSelectIndex: 0
        onCurrentSelectIndexChanged: page.showFilter("已知", currentSelectIndex)
    }

    Rectangle {
        anchors.top: topRowLayoutId.bottom
        anchors.topMargin: 16
        width: page.width
        height: page.height - 34 - 30
        color: config.backgroundColor
        clip: true

        ListView {
            id: faceListId
            objectName: "faceListObjName"
            anchors.fill: parent
            visible: !loadNoticeId.shown
            // Rows, and their portraits, only while the tab shows.
            model: page.visible ? page.faceInfoList : []
            cacheBuffer: 100
            delegate: FaceItem {
                required property var modelData
                required property int index
                width: faceListId.width
                itemData: modelData
                mIndex: index
                faceInoId: page
            }
            ScrollBar.vertical: ThinScrollBar {}
        }
    }

    // Where the list stands while it loads, or after its load failed.
    ListLoadNotice {
        id: loadNoticeId
        objectName: "faceLoadNoticeObjName"
        anchors.top: topRowLayoutId.bottom
        anchors.topMargin: 60
        anchors.horizontalCenter: parent.horizontalCenter
        width: page.width - 40
        load: page.mMainWindow ? page.mMainWindow.listLoads.face : null
        what: "人物识别"
        onRetry: page.mMainWindow.resModel.loadIntelCatalogdata(false)
    }
}

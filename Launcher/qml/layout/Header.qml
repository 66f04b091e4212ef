import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G
import "../comps"
import "../resourceLib"
import "../transfer/import-dialog"

// The header: logo, tabs, counters, the user with the user menu, and the window buttons. It
// owns the settings, version, import and move dialogs.
Rectangle {
    id: header

    property var config: G.root.config
    property var titleLogoMap: ({ 0: "../assets/images/TiTlelogo.svg", 1: "../assets/images/TiTlelogo-black.svg" })
    property var rectSplieLineColorMap: ({ 0: "#DFDFDF", 1: "#2D3033" })
    property var baseSlotsClass: BaseSlotsClass.model()
    property var qresModel: QresModel.model()
    property var treeModel: QTreeModel.model()
    property var qUploadModel: QUploadModel.model()
    property var qDownloadModel: DownloadManager.model()
    property var tabs: ["生产库", "资产库", "任务"]
    property string activeTab: "生产库"
    property var drogFileUris
    property string currentSelectFolderId: "_PUBLIC_DOMAIN_"
    property bool pointerOnUser: false
    readonly property int theme: config.currentTheme === 1 ? 1 : 0
    readonly property alias uploadBadge: uploadBadge
    readonly property alias downloadBadge: downloadBadge
    readonly property alias userNameText: userNameText
    readonly property alias settingPopMenu: settingPopMenu
    readonly property alias menuCloseTimer: menuCloseTimer
    readonly property alias settingLayout: settingLayout
    readonly property alias checkUpdateDialog: checkUpdateDialog
    readonly property alias tabRow: tabRow

    signal activeChange(string tab)

    function showUserName(userId, userName) {
        G.userId = userId
        userNameText.text = userName
    }

    function setTitleLogo(logo0, logo1) {
        titleLogoMap = { 0: String(logo0), 1: String(logo1) }
    }

    function openSettingLayout() {
        settingLayout.openDialog()
    }

    function chooseTab(name) {
        if (name === "生产库" || name === "资产库") {
            var asset = name === "资产库"
            G.currentTab = asset ? 1 : 0
            baseSlotsClass.updateCurrentTab(G.currentTab)
            activeChange(name)
            qresModel.hasTabToLib()
            if (asset)
                G.root.tabToAssetLib()
            else
                G.root.tabToResLib()
            G.onUploadingTaskUI = false
            qUploadModel.taskInUploadRunning(false)
            qDownloadModel.taskInDownloadRunning(false)
            baseSlotsClass.loadScpInList(asset)
        } else {
            G.currentTab = 2
            baseSlotsClass.updateCurrentTab(2)
            activeChange(name)
            qresModel.hasTabToTask()
        }
    }

    function showBadge(badge, count) {
        badge.text = count >= 1000 ? "999+" : String(count)
        badge.visible = true
    }

    // Counts that arrive before the badge was ever shown (after a restart) show it too.
    function updateBadge(badge, count) {
        badge.text = count >= 1000 ? "999+" : String(count)
        badge.visible = count > 0
    }

    function uploadDroppedFiles(fileUris) {
        var isAssetLib
        if (activeTab === "生产库")
            isAssetLib = false
        else if (activeTab === "资产库")
            isAssetLib = true
        else
            return
        drogFileUris = fileUris
        var selected = isAssetLib ? G.selectedTreeModelJsonDataForAssetLib : G.selectedTreeModelJsonData
        var folderId = selected && selected.folderId ? selected.folderId : "_PUBLIC_DOMAIN_"
        currentSelectFolderId = folderId
        var answer = qresModel.userCanOpearte("new", folderId)
        if (!answer || answer.id !== folderId)
            return
        if (answer.canOperate === true) {
            if (qresModel.isSingleDir(fileUris))
                importFileDialog.importFolderInAllFilesTo(fileUris, -5, isAssetLib)
            else
                importFileDialog.openImportFileDialog(fileUris, -5, isAssetLib)
        } else {
            G.root.showToast("您没有权限上传文件到当前目录下,请联系管理员")
        }
    }

    // The name and the picture, with a margin above and below, open the user menu.
    function inUserArea(px, py) {
        var origin = userNameText.mapToItem(header, 0, 0)
        var left = origin.x
        var right = left + userNameText.width + userPicture.width + 6
        var top = origin.y - 15
        var bottom = top + userPicture.height + 20
        return px > left && px < right && py > top && py < bottom
    }

    // The user menu stays open while the pointer is on the user area or on the menu; it closes
    // shortly after the pointer has left both, so the way from the name onto it keeps it open.
    function pointerMoved(px, py) {
        pointerOnUser = inUserArea(px, py)
        if (pointerOnUser) {
            pointerArea.cursorShape = Qt.PointingHandCursor
            menuCloseTimer.stop()
            if (!settingPopMenu.opened) {
                var origin = userNameText.mapToItem(header, 0, 0)
                settingPopMenu.popup(origin.x, origin.y + 20)
            }
        } else {
            pointerArea.cursorShape = Qt.ArrowCursor
            if (settingPopMenu.opened)
                menuCloseTimer.restart()
        }
    }

    function closeMenuIfLeft() {
        if (!pointerOnUser && !settingPopMenu.pointerInside)
            settingPopMenu.close()
    }

    objectName: "launcherHeaderObjName"
    height: 60
    color: config.themeColor

    Component.onCompleted: {
        G.initLoginUserName(userNameText)
        G.headerId = header
        G.importFileDialog = importFileDialog
        G.moveCopyToDialogId = moveCopyToDialog
        G.assertMoveDialogId = assertMoveDialog
    }

    Connections {
        target: G.root
        function onTaskCountNotice(count) { header.showBadge(uploadBadge, count) }
        function onTaskCountUpdate(count) { header.updateBadge(uploadBadge, count) }
        function onTaskCountFinished() { uploadBadge.visible = false }
        function onDownCountNotice(count) { header.showBadge(downloadBadge, count) }
        function onDownCountUpdate(count) { header.updateBadge(downloadBadge, count) }
        function onDownCountFinished() { downloadBadge.visible = false }
        function onDragUpload(fileUris) { header.uploadDroppedFiles(fileUris) }
    }

    Image {
        id: logo
        x: 20
        width: 122
        height: 20
        anchors.verticalCenter: parent.verticalCenter
        fillMode: Image.PreserveAspectFit
        sourceSize: Qt.size(244, 40)
        source: header.titleLogoMap[header.theme]
    }

    Row {
        id: tabRow
        property string activeTab: header.activeTab
        property var list: header.tabs
        x: logo.x + logo.width + 40
        height: parent.height * 0.8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 18

        MyTabButton {
            objectName: "tabButtonProductLib"
            width: 83
            height: 26
            anchors.verticalCenter: parent.verticalCenter
            modelData: "生产库"
            visible: G.root.showProductLib
            active: tabRow.activeTab === modelData
            onClicked: header.chooseTab(modelData)
        }
        MyTabButton {
            objectName: "tabButtonAssetLib"
            width: 83
            height: 26
            anchors.verticalCenter: parent.verticalCenter
            modelData: "资产库"
            visible: G.root.showAssertLib
            active: tabRow.activeTab === modelData
            onClicked: header.chooseTab(modelData)
        }
        MyTabButton {
            objectName: "tabButtonTask"
            width: 78.6
            height: 26
            anchors.verticalCenter: parent.verticalCenter
            modelData: "任务"
            active: tabRow.activeTab === modelData
            onClicked: header.chooseTab(modelData)
        }
    }

    Badge {
        id: uploadBadge
        x: tabRow.x + tabRow.width - 30
        y: tabRow.y + 6
    }

    // Beside the upload badge when both show, never on top of it.
    Badge {
        id: downloadBadge
        x: uploadBadge.visible ? uploadBadge.x + uploadBadge.width + 2 : uploadBadge.x
        y: uploadBadge.y
    }

    Row {
        id: rightRow
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        height: 26

        Text {
            id: userNameText
            anchors.verticalCenter: parent.verticalCenter
            color: "#555555"
            font.family: "微软雅黑"
            font.pixelSize: 14
        }
        Item { width: 6; height: 1 }
        Image {
            id: userPicture
            width: 26
            height: 26
            sourceSize: Qt.size(52, 52)
            anchors.verticalCenter: parent.verticalCenter
            source: "../assets/images/icons/user-icon.svg"
            onStatusChanged: if (status === Image.Error) source = "../assets/images/icons/user-icon.svg"
        }
        Item { width: 15; height: 1 }
        Rectangle {
            width: 1
            height: 19
            anchors.verticalCenter: parent.verticalCenter
            color: header.rectSplieLineColorMap[header.theme]
        }
        Item { width: 11; height: 1 }
        IconButton {
            objectName: "minimizeButton"
            width: 16.5
            iconHeight: 1.5
            fillMode: Image.TileVertically
            iconType: "min"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: G.root.qmlSignal("minimized")
        }
        Item { width: 10; height: 1 }
        IconButton {
            objectName: "maximizeButton"
            width: 14
            iconType: "max"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: G.root.qmlSignal("maximized")
        }
        Item { width: 12.5; height: 1 }
        IconButton {
            objectName: "closeButton"
            width: 9
            iconType: "close"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: G.root.exit()
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: header.config.backgroundColor
    }

    // Follows the pointer over the whole header and lets every press through.
    MouseArea {
        id: pointerArea
        anchors.fill: parent
        hoverEnabled: true
        onPressed: {
            G.root.topClicked()
            G.root.headerPressed()
            mouse.accepted = false
        }
        onPositionChanged: header.pointerMoved(mouse.x, mouse.y)
        onExited: header.pointerMoved(-1, -1)
    }

    SettingPopMenu {
        id: settingPopMenu
        onOpenSetting: settingLayout.openDialog()
        onOpenVersion: checkUpdateDialog.openDialog()
        onPointerInsideChanged: if (!pointerInside && opened) menuCloseTimer.restart()
    }

    Timer {
        id: menuCloseTimer
        interval: 250
        onTriggered: header.closeMenuIfLeft()
    }

    SettingLayout {
        id: settingLayout
        width: 540
        height: 386
    }

    CheckUpdateDialog {
        id: checkUpdateDialog
        width: 250
        height: 130
    }

    ImportFileDialog {
        id: importFileDialog
        width: 650
        height: 500
    }

    MoveCopyToDialog {
        id: moveCopyToDialog
        width: 650
        height: 500
    }

    AssertMoveDialog {
        id: assertMoveDialog
        width: 650
        height: 500
    }
}

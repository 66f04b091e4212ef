import QtQuick 2.15
import QtQuick.Window 2.15
import an.window 1.0
import "js/global.js" as G
import "js/util.js" as Util
import "js/ajax.js" as Ajax
import "config"
import "comps"
import "layout"
import "widget"

// The root window of Launcher: hidden until a login shows it. The application objects call its
// functions by name; the views of every subsystem meet through its signals.
FramelessWindow {
    id: mainWindow

    visible: false
    x: 30
    y: 60
    width: 1100
    height: 730
    minimumWidth: 900
    minimumHeight: 600

    property var qresModel: QresModel.model()
    property var treeModel: QTreeModel.model()
    property var qUploadModel: QUploadModel.model()
    property var mDownloadManager: DownloadManager.model()
    property alias config: configId
    readonly property alias toastManager: toast_manager
    property string currentDragData: ""
    // The library tabs the platform has, as G.showProductLib, G.showAssertLib and G.tabs hold
    // them; the header and the layout follow these, also when the platform's system type comes
    // after the window was made.
    property bool showProductLib: false
    property bool showAssertLib: false
    property var tabs: []
    // Made once G.root is set, so that their controls find the theme.
    property var loadingOverlay: null
    property var messageDialog: null

    // "minimized", "maximized" or "exit" for the shell.
    signal qmlSignal(string message)
    signal logout()
    signal rebootApp(bool powerAutoLogin)
    signal exit()
    signal tabTo(string tab)
    signal dragUpload(var fileUris)
    signal dragForPicSearch(var fileUris)
    signal minimized()
    signal updateEnvSig(var env)
    signal privilegeUpdateNotify()
    signal updateOrganizationTree(var organizationTree)
    signal notifyUpdateResClassify()
    signal tabToResLib()
    signal tabToAssetLib()
    signal topClicked()
    signal headerPressed()
    signal desktopWidgetClicked()
    signal taskCountNotice(int count)
    signal taskCountUpdate(int count)
    signal taskCountFinished()
    // A library tool bar cleared its selection: the task panels clear theirs.
    signal taskPanelsClearChecked()
    signal downCountNotice(int count)
    signal downCountUpdate(int count)
    signal downCountFinished()
    signal notifyRefreshUpFileList()
    signal notifyCheckedUpFile(var id, var checked, var checkedIds)
    signal openUploadFileDialog()
    signal aclUserTabIndexChanged(int index)
    signal refreshUI()

    // ---- called by name from the application objects

    function show(tab) {
        visible = true
        if (tab !== "init")
            tabTo(tab)
    }

    function initTenantList(twpxUrl, orgCode) {
        Ajax.setSignatureKey(BaseSlotsClass.tenantListSignKey())
        Util.laodTenantList(twpxUrl, orgCode)
    }

    function updateDefaultEnv(env) {
        G.useKnn = env.useKnn
    }

    // Which library tabs show, by the platform's system type.
    function updateSystemTabs() {
        var tabInfo = qresModel.getSystemTabShowInfo()
        G.showProductLib = tabInfo.showProductLib === true
        G.showAssertLib = tabInfo.showAssertLib === true
        var shown = []
        if (G.showProductLib)
            shown.push("生产库")
        if (G.showAssertLib)
            shown.push("资产库")
        shown.push("任务")
        G.tabs = shown
        showProductLib = G.showProductLib
        showAssertLib = G.showAssertLib
        tabs = shown
    }

    function updateEnv(env) {
        updateEnvSig(env)
    }

    function userSecurityName(securityName) {
        G.userSecurityName = securityName
        G.securityMode = 1
    }

    function loadOperationGroup(operationGroupList) {
        var list = operationGroupList || []
        var names = []
        var notes = []
        var acts = []
        for (var i = 0; i < list.length; ++i) {
            names.push(list[i].name)
            notes.push(list[i].operationNameList)
            acts.push(list[i].id)
        }
        // One entry more than the ids: the last one stands for removal.
        names.push("删除")
        notes.push("删除")
        G.operationGroupList = list
        G.aclNames = names
        G.aclNoteListModel = notes
        G.aclActs = acts
    }

    function loadResourceClassify(resourceClassify) {
        var list = resourceClassify || []
        var kept = []
        for (var i = 0; i < list.length; ++i) {
            var rt = list[i].resourceType
            if (list[i].type !== 2 && rt !== 7 && rt !== 14 && rt !== 2)
                kept.push(list[i])
        }
        G.resourceClassify = kept
        G.mapResClassifyToNameList()
        notifyUpdateResClassify()
    }

    function updateLimitedWord(limitedWord) {
        G.limitedWordMap[limitedWord.key] = limitedWord.value
    }

    function loadScpInList(scpInList) {
        G.scpInList = scpInList
        // A list that arrives while the import dialog is open is shown at once, so that the
        // rule shown is always the rule submitted.
        var dialog = G.importFileDialog
        if (dialog && dialog.opened) {
            G.mapScpListToNameList(G.lastSelectScpIndex)
            dialog.catlogPanel.topPanel.scpIn.reload()
        }
    }

    function setApplicationInfo(projectId) {
        G.projectId = projectId
    }

    function setUserPrivilegeList(privilegeJson) {
        console.log("setUserPrivilegeList privilegeJson:", JSON.stringify(privilegeJson))
        G.dragResPower = privilegeJson.globalDragResPower
        G.downloadPower = privilegeJson.downloadPower
        G.resourcesBasicOperation = privilegeJson.resourcesBasicOperation
        G.resourceAdmin = privilegeJson.resourceAdmin
        G.resourcesOperater = privilegeJson.resourcesOperater
        G.resourcesOperaternorPlus = privilegeJson.resourcesOperaternorPlus
        G.resourceCopy = privilegeJson.resourceCopy
        G.resourceMove = privilegeJson.resourceMove
        privilegeUpdateNotify()
    }

    function setOrganizationTree(organizationTree) {
        G.organizationData = organizationTree.children
        updateOrganizationTree(organizationTree)
    }

    function showToast(text) {
        toast_manager.showToast(text)
    }

    // A task failed: a flood of these is summed up in one toast.
    function showFailureToast(text) {
        toast_manager.showFailure(text)
    }

    function resetToResLibHome() {
        G.needResetToResLibHome = true
    }

    // Logs the task models out and restarts with the same user logged in again.
    function powerReboot() {
        toLogoutTask()
        hideLoading()
        rebootApp(true)
    }

    // ---- called by the views

    function showLoading() {
        if (loadingOverlay)
            loadingOverlay.showInMainWindow()
    }

    function hideLoading() {
        if (loadingOverlay && !loadingHeld)
            loadingOverlay.hide()
    }

    // A wait that outlasts the listings (a folder download waiting for the folder's files):
    // the wait sign stays until it is released.
    property bool loadingHeld: false

    function holdLoading() {
        loadingHeld = true
        showLoading()
    }

    function releaseLoading() {
        loadingHeld = false
        hideLoading()
    }

    function hasRunningTask() {
        return qUploadModel.getRunningTaskCount() > 0 || mDownloadManager.getRunningTaskCount() > 0
    }

    // The 注销 item of the user menu: asks only while a task runs.
    function toLogoutAndReboot() {
        if (hasRunningTask()) {
            messageDialog.width = 340
            messageDialog.height = 146
            messageDialog.openDialog("toLogoutAndReboot", "有任务正在执行,确定停止所有任务才能执行该操作")
            return
        }
        logout()
        rebootApp(false)
    }

    function toLogoutTask() {
        qresModel.logout()
        mDownloadManager.logout()
        qUploadModel.logout()
        treeModel.logout()
    }

    function toExitAndRecycleRes() {
        Util.hideDesktopWidget()
        qmlSignal("minimized")
        toLogoutTask()
        qmlSignal("exit")
    }

    function confirmDialog() {
        switch (messageDialog.dialogId) {
        case "toExitAndRecycleRes":
            showLoading()
            exitTaskTimer.start()
            messageDialog.close()
            break
        case "toLogoutAndReboot":
            showLoading()
            logoutTaskTimer.start()
            messageDialog.close()
            break
        default:
            break
        }
    }

    // ---- drops on the window

    function dragEntered(text) {
        currentDragData = text
    }

    // The program's own resource drags and drops without URLs are taken and ignored.
    function dropUrls(urls) {
        if (currentDragData.indexOf("VUNResourceId=") >= 0 || !urls || urls.length === 0)
            return
        if (G.pictureSearchPopOpened)
            dragForPicSearch(urls)
        else
            dragUpload(urls)
    }

    function dragLeft() {
        if (currentDragData.indexOf("notDown") >= 0)
            showToast("下载后才能拖拽出去哟!")
    }

    onExit: {
        if (hasRunningTask()) {
            messageDialog.width = 350
            messageDialog.height = 156
            messageDialog.openDialog("toExitAndRecycleRes", "有任务正在执行,确定停止所有任务才能执行该操作")
        } else {
            messageDialog.width = 200
            messageDialog.height = 160
            messageDialog.openDialog("toExitAndRecycleRes", "确定退出吗")
        }
    }

    // Runs before the shell's own logout slot, which is connected later.
    onLogout: toLogoutTask()

    onWidthChanged: minimized()

    onVisibleChanged: {
        if (visible)
            Util.openDesktopWidget()
    }

    Component.onCompleted: {
        updateSystemTabs()
        G.isWindowOs = Qt.platform.os === "windows"
        G.initMain(mainWindow)
        loadingOverlay = loadingComponent.createObject(mainWindow.contentItem)
        messageDialog = messageDialogComponent.createObject(mainWindow.contentItem)
        layoutLoader.sourceComponent = layoutComponent
    }

    Component.onDestruction: Util.releaseDesktopWidget()

    ToastManager {
        id: toast_manager
    }

    Config {
        id: configId
    }

    DropArea {
        anchors.fill: parent

        onEntered: mainWindow.dragEntered(drag.hasText ? drag.text : "")
        onDropped: {
            mainWindow.dropUrls(drop.hasUrls ? drop.urls : [])
            drop.accept()
        }
        onExited: mainWindow.dragLeft()
    }

    Rectangle {
        anchors.fill: parent
        color: configId.themeColor
        border.width: 0.6
        border.color: configId.currentTheme === 1 ? "#151517" : "#C0C0C0"
    }

    Loader {
        id: layoutLoader
        width: parent.width - 1.5
        height: parent.height - 1.5
        anchors.centerIn: parent
        focus: true
    }

    Component {
        id: layoutComponent
        Layout {
            objectName: "launcherLayout"
        }
    }

    Component {
        id: loadingComponent
        Loading {
            attachWindowId: mainWindow
        }
    }

    Timer {
        id: exitTaskTimer
        interval: 10
        onTriggered: mainWindow.toExitAndRecycleRes()
    }

    Timer {
        id: logoutTaskTimer
        interval: 10
        onTriggered: {
            mainWindow.logout()
            mainWindow.hideLoading()
            mainWindow.rebootApp(false)
        }
    }

    Timer {
        id: rebootAppTaskTimer
        interval: 10
        onTriggered: {
            mainWindow.hideLoading()
            mainWindow.rebootApp(false)
        }
    }

    Component {
        id: messageDialogComponent
        MyMessageDialog {
            width: 350
            height: 156
            onConfirm: mainWindow.confirmDialog()
        }
    }
}

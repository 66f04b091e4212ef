import an.window 1.0

// The root window of Launcher. It stays hidden until a login shows it.
FramelessWindow {
    id: mainWindow

    visible: false
    x: 30
    y: 60
    width: 1100
    height: 730
    minimumWidth: 900
    minimumHeight: 600

    // Values the shell hands over at start-up.
    property string tenantListUrl: ""
    property string tenantOrgCode: ""
    property bool useKnn: false
    property string projectId: ""
    // Values the shell and the library hand over after the login.
    property string currentTab: ""
    property bool resetToHome: false
    property string securityName: ""
    property int securityMode: 0
    property var limitedWordMap: ({})
    property var scpInList: []
    property var operationGroupList: []
    property var resourceClassify: []
    property var toasts: []

    // "minimized", "maximized" or "exit" for the shell.
    signal qmlSignal(string message)
    signal logout()
    signal rebootApp(bool powerAutoLogin)
    signal tabTo(string tab)
    signal updateEnvSig(var env)

    // Login mode 1: where the tenant list is asked for, and for which organisation.
    function initTenantList(twpxUrl, orgCode) {
        tenantListUrl = twpxUrl
        tenantOrgCode = orgCode
    }

    function updateDefaultEnv(env) {
        useKnn = env.useKnn === true
    }

    function setApplicationInfo(appProjectId) {
        projectId = appProjectId
    }

    // The end of a login: "init" keeps the current tab, the others open the tasks tab.
    function show(tab) {
        visible = true
        if (tab !== "init") {
            currentTab = tab
            tabTo(tab)
        }
    }

    function showToast(text) {
        toasts = toasts.concat([String(text)])
    }

    function resetToResLibHome() {
        resetToHome = true
    }

    function updateEnv(env) {
        updateEnvSig(env)
    }

    function userSecurityName(name) {
        securityName = name
        securityMode = 1
    }

    function updateLimitedWord(limitedWord) {
        var map = limitedWordMap
        map[limitedWord.key] = limitedWord.value
        limitedWordMap = map
    }

    function loadScpInList(list) {
        scpInList = list
    }

    function loadOperationGroup(list) {
        operationGroupList = list
    }

    function loadResourceClassify(list) {
        resourceClassify = list
    }

    function powerReboot() {
        rebootApp(true)
    }
}

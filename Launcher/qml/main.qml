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

    // "minimized", "maximized" or "exit" for the shell.
    signal qmlSignal(string message)
    signal logout()
    signal rebootApp(bool powerAutoLogin)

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
}

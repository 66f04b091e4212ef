import QtQuick 2.15
import QtTest 1.15

// The root document of the main window, loaded from the program's resources.
TestCase {
    name: "MainWindow"

    property var window: null

    function initTestCase() {
        var component = Qt.createComponent("qrc:/qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window !== null)
    }

    function cleanupTestCase() {
        if (window)
            window.destroy()
    }

    function test_startsHiddenWithItsMinimumSize() {
        compare(window.visible, false)
        compare(window.minimumWidth, 900)
        compare(window.minimumHeight, 600)
    }

    function test_startUpValuesAreKept() {
        window.initTenantList("http://127.0.0.1/twpx", "org-1")
        compare(window.tenantListUrl, "http://127.0.0.1/twpx")
        compare(window.tenantOrgCode, "org-1")
        window.setApplicationInfo("project-7")
        compare(window.projectId, "project-7")
    }

    function test_updateDefaultEnv_data() {
        return [
            { tag: "knn on", env: { "useKnn": true }, expected: true },
            { tag: "knn off", env: { "useKnn": false }, expected: false },
            { tag: "key missing", env: {}, expected: false },
            { tag: "not a boolean", env: { "useKnn": "true" }, expected: false },
        ]
    }

    function test_updateDefaultEnv(data) {
        window.updateDefaultEnv(data.env)
        compare(window.useKnn, data.expected)
    }
}

import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/js/global.js" as G

// The tabs of the main window by the platform's system type.
TestCase {
    name: "Tabs"

    function test_tabsBySystemType_data() {
        return [
            { tag: "asset library shown", asset: true, tabs: ["生产库", "资产库", "任务"], taskIndex: 2, views: 3 },
            { tag: "asset library hidden", asset: false, tabs: ["生产库", "任务"], taskIndex: 1, views: 2 },
        ]
    }

    function test_tabsBySystemType(data) {
        var fake = { getSystemTabShowInfo: function () { return { showProductLib: true, showAssertLib: data.asset } } }
        var component = Qt.createComponent("qrc:/qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        var window = component.createObject(null, { qresModel: fake })
        verify(window)
        compare(G.tabs, data.tabs)
        compare(G.showAssertLib, data.asset)
        var layout = findChild(window.contentItem, "launcherLayout")
        compare(layout.tabs.indexOf("任务"), data.taskIndex)
        var shown = 0
        for (var i = 0; i < layout.viewRow.children.length; ++i) {
            if (layout.viewRow.children[i].visible)
                ++shown
        }
        compare(shown, data.views)
        layout.activeTab = "任务"
        compare(layout.viewRow.x, -(layout.width + layout.viewRow.spacing) * data.taskIndex)
        compare(findChild(window.contentItem, "tabButtonAssetLib").visible, data.asset)
        window.destroy()
    }
}

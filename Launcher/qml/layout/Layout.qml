import QtQuick 2.15
import "../js/global.js" as G
import "../resourceLib"
import "../transfer"

// The header on top and, under it, one viewport that shows one tab view at a time.
Item {
    id: layout

    property var tabsMap: ({ "生产库": panView, "资产库": assetLibView, "任务": transferView })
    property var tabs: G.root.tabs
    property string activeTab: "生产库"
    property string tabContent: "resourceLib"
    readonly property alias header: header
    readonly property alias viewRow: viewRow

    function notifyActiveView() {
        var view = tabsMap[activeTab]
        if (view)
            view.active(tabContent)
    }

    onActiveTabChanged: notifyActiveView()
    Component.onCompleted: notifyActiveView()

    Connections {
        target: G.root
        function onTabTo(tab) {
            if (tab === "download" || tab === "transfer" || tab === "import") {
                layout.tabContent = tab
                layout.activeTab = "任务"
            } else {
                layout.tabContent = "resourceLib"
                layout.activeTab = "生产库"
            }
            layout.notifyActiveView()
        }
    }

    Header {
        id: header
        width: parent.width
        tabs: layout.tabs
        activeTab: layout.activeTab
        onActiveChange: layout.activeTab = tab
    }

    Rectangle {
        id: viewport
        y: header.height
        width: parent.width
        height: parent.height - header.height
        clip: true
        color: G.root.config.themeColor

        Row {
            id: viewRow
            spacing: viewport.width * 0.2
            x: -(viewport.width + spacing) * Math.max(0, layout.tabs.indexOf(layout.activeTab))

            Pan {
                id: panView
                width: viewport.width
                height: viewport.height
                visible: G.root.showProductLib
            }

            AssetLib {
                id: assetLibView
                width: viewport.width
                height: viewport.height
                visible: G.root.showAssertLib
            }

            Transfer {
                id: transferView
                width: viewport.width
                height: viewport.height
            }
        }
    }
}

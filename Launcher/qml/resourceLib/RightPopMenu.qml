import QtQuick 2.15
import QtQuick.Controls 2.15
import "../comps"
import "../js/global.js" as G

// The item menu of the file list; its entries are chosen for the item when it opens.
Menu {
    id: menu

    property var fileList: null
    property var resource: ({})
    property var entries: []
    property var censorRules: []

    function entryAt(i) {
        return itemAt(i)
    }

    topPadding: 6
    bottomPadding: 6
    background: MenuBg { implicitWidth: 120 }
    delegate: MenuDelegate {}

    onOpened: if (G.root) G.root.movable = false
    onClosed: movableTimer.restart()

    Instantiator {
        model: menu.entries
        delegate: MenuDelegate {
            text: modelData
            enabled: modelData !== "分享" || menu.fileList.shareEnabled(menu.resource)
            onTriggered: {
                movableTimer.stop()
                menu.fileList.menuChosen(modelData, menu.resource)
            }
        }
        onObjectAdded: menu.insertItem(index, object)
        onObjectRemoved: menu.removeItem(object)
    }

    Menu {
        id: censorMenu
        title: "提交审核"
        background: MenuBg { implicitWidth: 120 }
        delegate: MenuDelegate {}
        Instantiator {
            model: menu.censorRules
            delegate: MenuDelegate {
                text: String(modelData.rulecode)
                onTriggered: {
                    movableTimer.stop()
                    if (G.root)
                        G.root.movable = true
                    QTreeModel.submitCensor(modelData.rulecode, modelData.columncode, modelData.columnname,
                                            menu.resource.id)
                }
            }
            onObjectAdded: censorMenu.insertItem(index, object)
            onObjectRemoved: censorMenu.removeItem(object)
        }
    }

    // The censor submenu is shown only for videos when rules exist.
    onCensorRulesChanged: {
        var at = -1
        for (var i = 0; i < count; ++i) {
            if (menuAt(i) === censorMenu)
                at = i
        }
        if (censorRules.length > 0 && at < 0)
            addMenu(censorMenu)
        else if (censorRules.length === 0 && at >= 0)
            takeMenu(at)
    }

    Timer {
        id: movableTimer
        interval: 1900
        onTriggered: if (G.root) G.root.movable = true
    }
}

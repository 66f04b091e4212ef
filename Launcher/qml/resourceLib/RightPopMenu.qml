import QtQuick 2.15
import QtQuick.Controls 2.15
import "../comps"
import "../js/global.js" as G

// The item menu of the file list; its entries are chosen for the item when it opens.
Menu {
    id: popMenu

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
        model: popMenu.entries
        delegate: MenuDelegate {
            text: modelData
            enabled: modelData !== "分享" || popMenu.fileList.shareEnabled(popMenu.resource)
            onTriggered: {
                movableTimer.stop()
                popMenu.fileList.menuChosen(modelData, popMenu.resource)
            }
        }
        onObjectAdded: popMenu.insertItem(index, object)
        onObjectRemoved: popMenu.removeItem(object)
    }

    Menu {
        id: censorMenu
        title: "提交审核"
        background: MenuBg { implicitWidth: 120 }
        delegate: MenuDelegate {}
        Instantiator {
            model: popMenu.censorRules
            delegate: MenuDelegate {
                text: String(modelData.rulecode)
                onTriggered: {
                    movableTimer.stop()
                    if (G.root)
                        G.root.movable = true
                    QTreeModel.submitCensor(modelData.rulecode, modelData.columncode, modelData.columnname,
                                            popMenu.resource.id)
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

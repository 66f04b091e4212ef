import QtQuick 2.15
import QtQuick.Controls 2.15
import "../comps"
import "../js/global.js" as G

// The background menu of the file list.
Menu {
    id: menu

    signal chosen(string entry)

    topPadding: 6
    bottomPadding: 6
    background: MenuBg { implicitWidth: 120 }

    onOpened: if (G.root) G.root.movable = false
    onClosed: movableTimer.restart()

    function choose(entry) {
        movableTimer.stop()
        chosen(entry)
    }

    MenuDelegate { text: "刷新"; onTriggered: menu.choose(text) }
    MenuDelegate { text: "上传"; onTriggered: menu.choose(text) }
    MenuDelegate { text: "新建文件夹"; onTriggered: menu.choose(text) }

    Timer {
        id: movableTimer
        interval: 1900
        onTriggered: if (G.root) G.root.movable = true
    }
}

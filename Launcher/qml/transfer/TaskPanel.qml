import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// What the six right panels of the tasks tab share: the list of task items with their checked
// flags, the selection by click, Ctrl and Shift, the live progress and status the managers
// report, and the queue footer. Progress and reload requests are gathered and applied a few
// times per second, so a burst of signals costs one pass over the visible rows.
Rectangle {
    id: panel

    // Set by the tab frame.
    property var frame: null
    property bool running: false
    // The key of an item's id: the row's "id", which the managers take and report.
    property string idKey: "id"
    // The rows the manager gave (TaskListRows) and the list of their items: an item is made
    // when first read, so a finished list of many thousand tasks is shown at the cost of the
    // rows on screen.
    property var rows: null
    property var items: []
    property int checkedRevision: 0
    property var live: ({})
    property int liveRevision: 0
    property string rangeStartId: ""
    property int runningCount: 0
    property int finishedCount: 0
    property bool footerShown: false
    property Component rowDelegate
    property Component listHeader
    property real listHeaderHeight: 36
    property real listBottomMargin: 16
    readonly property alias listView: list
    readonly property alias updatePending: liveTimer.running
    readonly property alias headerLoader: headerLoader
    readonly property var header: headerLoader.item
    readonly property var config: G.root.config

    property var pendingLive: ({})
    property bool reloadPending: false

    signal clearChecked()

    function isRunning() { return running }

    // The panel is the one on screen: it follows its rows.
    function shown() { return frame !== null && frame.currentPanel === panel }

    // A new list (rows from the manager, or nothing). The list read again keeps the rows the
    // user checked, by their ids, and the place the user scrolled to: the row at the top stays
    // where it was while it is listed.
    function setItems(source) {
        var next = source && !Array.isArray(source) ? source : null
        var checkedIds = rows && next ? rows.checkedIds() : []
        var keptY = rows && next ? list.contentY - list.originY : 0
        var topIndex = keptY > 0 ? list.indexAt(0, list.contentY) : -1
        var topRow = topIndex >= 0 ? list.itemAtIndex(topIndex) : null
        var topId = topRow && topRow.item ? String(topRow.item[idKey]) : ""
        var topOffset = topRow ? list.contentY - topRow.y : 0
        live = ({})
        pendingLive = ({})
        rows = next
        if (rows && checkedIds.length > 0)
            rows.checkIds(checkedIds)
        if (!rows || rows.indexOfId(rangeStartId) < 0)
            rangeStartId = ""
        items = rows ? rowList(rows) : []
        ++checkedRevision
        if (keptY > 0) {
            list.forceLayout()
            var index = topId !== "" ? indexOfId(topId) : -1
            if (index >= 0) {
                list.positionViewAtIndex(index, ListView.Beginning)
                keptY = list.contentY - list.originY + topOffset
            }
            list.contentY = list.originY + Math.max(0, Math.min(keptY, list.contentHeight - list.height))
        }
    }

    // An array over the rows whose items are made when first read: the array starts with holes,
    // and its prototype makes the item of a hole and stores it in place. The checked flag of an
    // item is its row's.
    function rowList(source) {
        var count = source.count
        function rowIndex(key) {
            if (typeof key !== "string")
                return -1
            var index = Number(key)
            return String(index) === key && index >= 0 && index < count && index % 1 === 0 ? index : -1
        }
        function makeItem(index) {
            var item = source.at(index)
            Object.defineProperty(item, "checked", {
                enumerable: true,
                get: function () { return source.isChecked(index) },
                set: function (value) { source.setChecked(index, value === true) }
            })
            return item
        }
        var list = new Array(count)
        Object.setPrototypeOf(list, new Proxy(Array.prototype, {
            get: function (prototype, key, receiver) {
                var index = rowIndex(key)
                if (index < 0 || receiver !== list)
                    return prototype[key]
                var item = makeItem(index)
                list[index] = item
                return item
            },
            has: function (prototype, key) { return rowIndex(key) >= 0 || key in prototype }
        }))
        return list
    }

    function indexOfId(id) {
        return rows && id !== undefined && id !== null ? rows.indexOfId(String(id)) : -1
    }

    function itemAt(index) { return index >= 0 && index < items.length ? items[index] : null }

    function getCheckedIdList() { return rows ? rows.checkedIds() : [] }

    function getCheckedIds() { return getCheckedIdList().join(",") }

    function onItemNodeClicked(id, checked) {
        var index = indexOfId(id)
        if (index >= 0)
            rows.setChecked(index, checked)
    }

    function setAllChecked(checked) {
        if (rows)
            rows.setAllChecked(checked)
        ++checkedRevision
    }

    // Plain click: only this row; Ctrl: toggle; Shift: the rows from the range start to this one.
    function rowClicked(index, modifiers) {
        var item = itemAt(index)
        if (!item)
            return
        var id = item[idKey]
        if (modifiers & Qt.ControlModifier) {
            var checked = !rows.isChecked(index)
            rows.setChecked(index, checked)
            if (checked)
                rangeStartId = id
        } else if ((modifiers & Qt.ShiftModifier) && indexOfId(rangeStartId) >= 0) {
            var start = indexOfId(rangeStartId)
            rows.checkRange(Math.min(start, index), Math.max(start, index))
        } else {
            rows.checkRange(index, index)
            rangeStartId = id
        }
        ++checkedRevision
    }

    // The frame's notice stands in for an empty list while this panel is current.
    function showListOrNotice() {
        if (frame && frame.currentPanel === panel) {
            panel.visible = items.length > 0
            frame.noticeVisible = items.length === 0
        }
    }

    function noteLive(id, values) {
        if (id === undefined || id === null || id === "" || indexOfId(id) < 0)
            return
        var entry = pendingLive[id] || {}
        for (var key in values)
            entry[key] = values[key]
        pendingLive[id] = entry
        if (!liveTimer.running)
            liveTimer.start()
    }

    function liveOf(id) { return live[id] }

    function scheduleReload() {
        reloadPending = true
        if (!liveTimer.running)
            liveTimer.start()
    }

    function flush() {
        var pending = pendingLive
        pendingLive = ({})
        // A reload starts the rows afresh from the table; progress that came meanwhile is newer
        // than the table and is kept, the status is the table's.
        var reloaded = reloadPending
        if (reloadPending) {
            reloadPending = false
            panel.refresh()
        }
        var changed = false
        for (var id in pending) {
            if (reloaded && indexOfId(id) < 0)
                continue
            var entry = live[id] || {}
            for (var key in pending[id]) {
                if (!reloaded || key !== "status")
                    entry[key] = pending[id][key]
            }
            live[id] = entry
            changed = true
        }
        if (changed)
            ++liveRevision
    }

    // Whether the list is scrolled to its end. The wheel stops on whole pixels, so with a list of
    // fractional height it ends up to a pixel short of the end that atYEnd wants.
    function listAtEnd() {
        return list.contentY + list.height >= list.originY + list.contentHeight - 1
    }

    // The queue footer shows when a scroll ends at the bottom while more than 500 tasks run.
    function checkFooter() {
        if (listAtEnd() && runningCount > 500 && !footerShown) {
            footerShown = true
            // The footer grows below the last row: bring it on screen at once.
            Qt.callLater(function () { list.contentY = list.originY + list.contentHeight - list.height })
        }
    }

    function dropFooterUnlessQueued() {
        if (runningCount <= 500)
            footerShown = false
    }

    radius: 6
    color: config.themeColor
    visible: false

    onClearChecked: setAllChecked(false)

    // Either library's tool bar, whichever was made first.
    Connections {
        target: G.root
        function onTaskPanelsClearChecked() { panel.setAllChecked(false) }
    }

    Timer {
        id: liveTimer
        interval: 250
        onTriggered: panel.flush()
    }

    Loader {
        id: headerLoader
        width: parent.width
        height: panel.listHeaderHeight
        sourceComponent: panel.listHeader
    }

    ListView {
        id: list
        objectName: "taskList"
        y: headerLoader.height
        width: parent.width
        height: parent.height - headerLoader.height - panel.listBottomMargin
        clip: true
        // A count, not the array: the rows read their items from the panel, so the list is
        // never copied into a model.
        model: panel.items.length
        cacheBuffer: 1000
        boundsBehavior: Flickable.StopAtBounds
        delegate: panel.rowDelegate
        onMovementEnded: panel.checkFooter()
        ScrollBar.vertical: ScrollBar {
            policy: list.contentHeight > list.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            contentItem: Rectangle {
                implicitWidth: 8
                radius: 4
                color: panel.config.srollBarHandlerColor
            }
        }
        footer: Item {
            width: list.width
            height: panel.footerShown ? 50 : 0
            visible: panel.footerShown
            Text {
                objectName: "queueFooter"
                y: 20
                width: parent.width
                height: 30
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "更多任务正在排队中"
                font.family: "微软雅黑"
                font.pixelSize: 18
                color: panel.config.itemTextColor
            }
        }
    }
}

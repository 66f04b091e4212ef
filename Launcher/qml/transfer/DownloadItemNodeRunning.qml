import QtQuick 2.15
import "../js/util.js" as Util

// A row of the running download list. Progress and status come from the item and from what the
// manager reported since the list was loaded.
RunningTaskRow {
    id: row

    status: live && live.status !== undefined ? live.status : (item && item.status !== undefined ? item.status : -1)
    name: item && item.name !== undefined ? item.name : ""
    // A failed task is not done, whatever percent its last progress notice gave.
    percent: {
        var shown = live && live.percent !== undefined ? live.percent : (item ? item.percent : 0)
        return failed ? Math.min(99, Util.clampPercent(shown)) : shown
    }
    // Only a task that downloads has a speed, and only while bytes come.
    speed: status !== 3 ? "" : live && live.speed !== undefined ? live.speed : (item && item.speed ? item.speed : "")
    // Until the file list is known the size is a stand-in (1 byte); a known size may be 0. A
    // task waiting for the platform is not fetching it.
    sizeText: item && item.sizeKnown ? Util.formatFileSize(item.fileSize) : (waitText !== "" ? "" : "文件信息获取中...")
    created: item && item.created !== undefined ? item.created : ""
    failed: status === 4
    tipText: failed && item && item.errorInfo ? "失败原因:" + item.errorInfo : ""
    statusIcon: Component { DownloadStatusIcon {} }

    // A clip waiting for the platform to answer (its download targets, its application) says
    // so, in the speed column, until its status changes.
    readonly property string waitText: item && item.waitText && !(live && live.status !== undefined)
                                       ? item.waitText : ""
    RowText {
        objectName: "downloadWaitText"
        x: row.listHeader ? row.listHeader.speedX : 340
        width: 90
        text: row.waitText
        visible: text !== ""
    }
}

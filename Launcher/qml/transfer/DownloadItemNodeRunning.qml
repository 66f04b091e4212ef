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
    // Until the file list is known the size is a stand-in (1 byte); a known size may be 0.
    sizeText: item && item.sizeKnown ? Util.formatFileSize(item.fileSize) : "文件信息获取中..."
    created: item && item.created !== undefined ? item.created : ""
    failed: status === 4
    tipText: failed && item && item.errorInfo ? "失败原因:" + item.errorInfo : ""
    statusIcon: Component { DownloadStatusIcon {} }
}

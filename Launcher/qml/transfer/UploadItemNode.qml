import QtQuick 2.15
import "../js/util.js" as Util

// A row of a running upload list.
RunningTaskRow {
    id: row

    status: live && live.status !== undefined ? live.status : (item && item.status !== undefined ? item.status : -1)
    name: item && item.resourceName !== undefined ? item.resourceName : ""
    percent: live && live.percent !== undefined ? live.percent
                                                 : (item ? Math.round(item.uploadedSize / item.fileSize * 100) : 0)
    // Only a task that is uploading has a speed; a paused or waiting one has none.
    speed: status !== 4 ? "" : live && live.speed !== undefined ? live.speed : (item && item.speed ? item.speed : "")
    sizeText: item ? Util.formatFileSize(item.fileSize) : ""
    created: item && item.created !== undefined ? item.created : ""
    failed: status === 1
    // The reason read with the list is that of the failure it showed; a later one comes with the
    // next reload.
    tipText: failed && item && item.errorDesc && !(live && live.status !== undefined) ? "失败原因:" + item.errorDesc : ""
    statusIcon: Component { UploadStatusIcon {} }

    // A waiting task whose storage reservation waits for the platform's answer says so, in the
    // speed column, until its status changes.
    readonly property string waitText: status === 2 && item && item.waitText && !(live && live.status !== undefined)
                                       ? item.waitText : ""
    RowText {
        objectName: "uploadWaitText"
        x: row.listHeader ? row.listHeader.speedX : 340
        width: 90
        text: row.waitText
        visible: text !== ""
    }
}

import QtQuick 2.15
import "../js/util.js" as Util

// A row of a running upload list.
RunningTaskRow {
    id: row

    status: live && live.status !== undefined ? live.status : (item ? item.status : -1)
    name: item ? item.resourceName : ""
    percent: live && live.percent !== undefined ? live.percent
                                                 : (item ? Math.round(item.uploadedSize / item.fileSize * 100) : 0)
    speed: live && live.speed !== undefined ? live.speed : (item && item.speed ? item.speed : "")
    sizeText: item ? Util.formatFileSize(item.fileSize) : ""
    created: item ? item.created : ""
    failed: status === 1
    tipText: failed && item && item.errorDesc ? "失败原因:" + item.errorDesc : ""
    statusIcon: Component { UploadStatusIcon {} }
}

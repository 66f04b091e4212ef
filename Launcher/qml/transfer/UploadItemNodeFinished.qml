import QtQuick 2.15
import "../js/util.js" as Util

// A row of a finished upload list; the name's tool tip tells where the resource went.
FinishedTaskRow {
    status: item && item.status !== undefined ? item.status : -1
    name: item && item.resourceName !== undefined ? item.resourceName : ""
    tipText: item ? Util.generateUploadTipsInfo(item) : ""
    statusIcon: Component { UploadStatusIcon {} }
}

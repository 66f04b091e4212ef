import QtQuick 2.15

// A row of the finished download list.
FinishedTaskRow {
    status: item && item.status !== undefined ? item.status : -1
    name: item && item.name !== undefined ? item.name : ""
    statusIcon: Component { DownloadStatusIcon {} }
}

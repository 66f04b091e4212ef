import QtQuick 2.15
import "../js/global.js" as G

// Header of the running lists: 名称, 进度, 速度, 文件大小, 创建时间 with draggable dividers. The
// rows place their columns at progressX, speedX, sizeX and createdX.
Rectangle {
    id: header

    readonly property real offset: width * 0.04 - 16
    readonly property real progressX: sep1.x + offset
    readonly property real speedX: sep2.x + offset
    readonly property real sizeX: sep3.x + offset
    readonly property real createdX: sep4.x + offset

    height: 36
    color: G.root.config.listHeaderBarBackColor

    HeaderTitle { x: 30; text: "名称" }
    HeaderTitle { x: header.progressX; text: "进度" }
    HeaderTitle { x: header.speedX; text: "速度" }
    HeaderTitle { x: header.sizeX; text: "文件大小" }
    HeaderTitle { x: header.createdX; text: "创建时间" }

    ColumnSeparator {
        id: sep1
        x: header.width * 0.25
        minimumX: 100
        maximumX: header.width * 0.8
    }
    ColumnSeparator {
        id: sep2
        x: sep1.x + header.width * 0.2 + 10
        minimumX: header.progressX + 136
        maximumX: header.width * 0.8
    }
    ColumnSeparator {
        id: sep3
        x: sep2.x + header.width * 0.13
        minimumX: header.speedX + 80
        maximumX: header.width * 0.8
    }
    ColumnSeparator {
        id: sep4
        x: sep3.x + header.width * 0.13
        minimumX: header.sizeX + 90
        maximumX: header.width * 0.8
    }
}

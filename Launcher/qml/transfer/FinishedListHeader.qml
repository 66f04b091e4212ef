import QtQuick 2.15
import "../js/global.js" as G

// Header of the finished lists: 名称, 文件大小, 创建时间, 完成时间 with draggable dividers. The
// rows place their columns at sizeX, createdX and finishedX.
Rectangle {
    id: header

    readonly property real sizeX: sep1.x + width * 0.03 - 10
    readonly property real createdX: sep2.x + width * 0.03 - 8
    readonly property real finishedX: sep3.x + width * 0.036 - 13

    height: 36
    color: G.root.config.listHeaderBarBackColor

    HeaderTitle { x: 30; text: "名称" }
    HeaderTitle { x: header.sizeX; text: "文件大小" }
    HeaderTitle { x: header.createdX; text: "创建时间" }
    HeaderTitle { x: header.finishedX; text: "完成时间" }

    ColumnSeparator {
        id: sep1
        x: header.width * 0.36 + 16
        minimumX: 100
        maximumX: header.width * 0.8
    }
    ColumnSeparator {
        id: sep2
        x: sep1.x + header.width * 0.13 + 16
        minimumX: header.sizeX + 60
        maximumX: header.width * 0.65
    }
    ColumnSeparator {
        id: sep3
        x: sep2.x + header.width * 0.2
        minimumX: header.createdX + 116
        maximumX: header.width * 0.9 - 80
    }
}

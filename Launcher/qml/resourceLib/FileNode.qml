import QtQuick 2.15
import "../comps"
import "../js/global.js" as G
import "../js/util.js" as Util

// A row of the list view.
Rectangle {
    id: node

    property var owner: null
    // The page's own object, so that check states written there are seen here.
    readonly property var resource: owner && owner.resourceFileList[index] ? owner.resourceFileList[index] : ({})
    readonly property bool isFolder: resource.type === 7
    readonly property bool horizontally: resource.horizontally === true
    readonly property bool checked: owner.checkRevision >= 0 && resource.itemChecked === true
    readonly property int downStatus: owner.downloadRevision >= 0 ? owner.downStatusOf(resource) : 0
    readonly property var config: G.root ? G.root.config : null
    readonly property color textColor: config ? config.itemTextColor : "#333333"

    function detailLine() {
        var parts = []
        if (resource.extName)
            parts.push("格式:  " + resource.extName)
        if (!isFolder)
            parts.push("资源大小:  " + Util.formatFileSize(resource.fileSize))
        if (resource.creatorName)
            parts.push("创建者:  " + resource.creatorName)
        parts.push("创建时间:  " + (resource.created === undefined ? "" : resource.created))
        return parts.join("    ")
    }

    height: 80
    radius: 6
    color: checked ? (config ? config.itemCheckedColor : "#DAF5FF")
                   : index % 2 === 0 ? (config ? config.listItemBackColor0 : "#FFFFFF")
                                     : (config ? config.listItemBackColor1 : "#F2F2F2")

    ItemMouseArea {
        id: area
        anchors.fill: parent
        fileList: node.owner
        itemIndex: index
        resource: node.resource
        checked: node.checked
        downStatus: node.downStatus
        checkZone: Qt.rect(picture.x + picture.width - 26, picture.y, 20, 20)
        downloadZone: Qt.rect(picture.x + picture.width - 26, picture.y + 46, 20, 17)
    }

    ResourcePicture {
        id: picture
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 121
        height: 70
        resource: node.resource
    }

    ResourceBadges {
        anchors.fill: picture
        resource: node.resource
        checked: node.checked
        downStatus: node.downStatus
        markSize: 16
        checkMarkRight: 6
        checkMarkTop: 2
    }

    Row {
        x: picture.x + picture.width + 14
        y: 10
        spacing: 8

        Text {
            width: Math.min(Util.getStrRealLength(node.resource.name) + 30, node.width * 0.6)
            elide: Text.ElideMiddle
            textFormat: Text.PlainText
            text: String(node.resource.name)
            font.family: "微软雅黑"
            font.pixelSize: 13
            color: node.config ? node.config.itemTextTitleColor : "#222222"
        }

        ScoreBadge {
            resource: node.resource
        }
    }

    Text {
        x: picture.x + picture.width + 14
        y: 34
        width: node.width - x - 10
        elide: Text.ElideRight
        textFormat: Text.PlainText
        text: node.detailLine()
        font.family: "微软雅黑"
        font.pixelSize: 12
        color: node.textColor
    }

    Text {
        x: picture.x + picture.width + 14
        y: 54
        width: node.width - x - 10
        elide: Text.ElideRight
        textFormat: Text.PlainText
        visible: !!node.resource.fullPathName
        text: "所属位置:  " + (node.resource.fullPathName || "")
        font.family: "微软雅黑"
        font.pixelSize: 12
        color: node.textColor
    }
}

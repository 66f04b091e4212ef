import QtQuick 2.15
import "../comps"
import "../js/global.js" as G
import "../js/util.js" as Util

// A cell of the thumbnail grid.
Item {
    id: node

    property var owner: null
    // The page's own object, so that check states written there are seen here.
    readonly property var resource: owner && owner.resourceFileList[index] ? owner.resourceFileList[index] : ({})
    readonly property bool isFolder: resource.type === 7
    readonly property bool horizontally: resource.horizontally === true
    readonly property bool checked: owner.checkRevision >= 0 && resource.itemChecked === true
    readonly property int downStatus: owner.downloadRevision >= 0 ? owner.downStatusOf(resource) : 0
    readonly property var config: G.root ? G.root.config : null
    readonly property int theme: config && config.currentTheme === 1 ? 1 : 0

    width: 180
    height: 150

    Rectangle {
        id: card
        objectName: "thumbCard"
        x: 10
        y: 7
        width: 158.3
        height: 135.04
        radius: 6
        color: node.checked ? (node.config ? node.config.itemCheckedColor : "#DAF5FF")
                            : (node.config ? node.config.backgroundColor : "#F7F7F7")
        border.width: 1
        border.color: node.checked ? (node.config ? node.config.itemCheckedBorderColor : "#2D7FF0")
                                   : area.containsMouse && !node.isFolder
                                     ? (node.config ? node.config.itemHoveredBorderColor : "#284C80")
                                     : (node.config ? node.config.itemDefaultBorderColor : "#D9D9D9")

        ResourcePicture {
            id: picture
            x: 1
            y: 1
            width: parent.width - 2
            height: 89.04
            resource: node.resource
        }

        ResourceBadges {
            anchors.fill: picture
            resource: node.resource
            checked: node.checked
            downStatus: node.downStatus
            markSize: 24
            checkMarkRight: 6
            checkMarkTop: 4
        }

        Text {
            id: nameText
            x: 8
            y: picture.height + 8
            width: parent.width - 16
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: String(node.resource.name)
            font.family: "微软雅黑"
            font.pixelSize: 13
            color: node.config ? node.config.itemTextTitleColor : "#222222"
            MouseArea {
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.NoButton
                onEntered: {
                    var at = node.mapToItem(null, node.width, 0)
                    node.owner.showTips(at.x, at.y, Util.generateTipsInfo(node.resource))
                }
                onExited: node.owner.hideTips()
            }
        }

        Text {
            x: 8
            y: nameText.y + nameText.height + 4
            width: parent.width - 16
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: node.resource.created === undefined ? "" : String(node.resource.created)
            font.family: "微软雅黑"
            font.pixelSize: 12
            color: "#999999"
        }

        ItemMouseArea {
            id: area
            anchors.fill: parent
            z: -1
            fileList: node.owner
            itemIndex: index
            resource: node.resource
            checked: node.checked
            downStatus: node.downStatus
            checkZone: Qt.rect(card.width - 36, 0, 30, 20)
            downloadZone: Qt.rect(card.width - 43, 53, 37, 28)
        }
    }
}

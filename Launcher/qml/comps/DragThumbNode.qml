import QtQuick 2.15
import QtGraphicalEffects 1.15
import "../js/global.js" as G

// Thumbnail item of a drag preview.
Item {
    id: node

    property var modelData: ({})
    readonly property string typeIcon: Qt.resolvedUrl("../assets/images/icons/file/"
                                                      + (G.fileTypeMap[modelData.type] || G.fileTypeMap[100]))

    width: 180
    height: 140

    Rectangle {
        id: frame
        anchors.centerIn: parent
        width: 160
        height: 89.04
        radius: 6
        border.width: 1
        border.color: G.root && G.root.config ? G.root.config.backgroundColor : "#F7F7F7"
        color: "transparent"

        Item {
            id: content
            anchors.fill: parent
            anchors.margins: 1
            layer.enabled: true
            layer.effect: OpacityMask {
                maskSource: Rectangle {
                    width: content.width
                    height: content.height
                    radius: frame.radius
                }
            }

            Image {
                id: backdrop
                anchors.fill: parent
                source: image.source
                fillMode: Image.PreserveAspectCrop
                visible: false
            }

            FastBlur {
                anchors.fill: parent
                source: backdrop
                radius: 64
                visible: node.modelData.horizontally !== true
            }

            Image {
                id: image
                anchors.fill: parent
                source: node.modelData.iconUrl ? node.modelData.iconUrl : node.typeIcon
                fillMode: node.modelData.horizontally === true ? Image.PreserveAspectCrop : Image.PreserveAspectFit
                onStatusChanged: if (status === Image.Error) source = node.typeIcon
            }
        }
    }
}

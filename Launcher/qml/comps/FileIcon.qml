import QtQuick 2.15
import QtGraphicalEffects 1.15
import "../js/global.js" as G

// Icon of a resource in the lists: its key frame when the owner sets one, else the type icon.
// isFolder and horizontally are read from the enclosing item.
Rectangle {
    id: fileIcon

    property int type: 100
    property string defaultIconUrl: ""
    property string source: ""
    readonly property int theme: G.root && G.root.config && G.root.config.currentTheme === 1 ? 1 : 0
    readonly property var typeIcons: ({
        0: ["video-type.svg", "video-type-black.svg"],
        1: ["audio-type.svg", "audio-type-black.svg"],
        3: ["picture-type.svg", "picture-type-black.svg"],
        4: ["other-type.svg", "other-type-black.svg"],
        7: ["folder-type.svg", "folder-type-black.svg"],
        100: ["other-type.svg", "other-type-black.svg"]
    })
    readonly property bool folderItem: typeof isFolder !== "undefined" && isFolder === true
    readonly property bool horizontalItem: typeof horizontally !== "undefined" && horizontally === true
    readonly property string shownSource: image.source.toString()

    function typeIconUrl() {
        var names = typeIcons[type] || typeIcons[100]
        return Qt.resolvedUrl("../assets/images/icons/file/" + names[theme])
    }

    function isTypeIcon(url) {
        var text = String(url)
        return text.indexOf("/assets/images/icons/file/") >= 0
    }

    function pickSource() {
        return source !== "" ? source : typeIconUrl()
    }

    objectName: "fileIcon"
    color: "transparent"
    border.width: 1
    border.color: G.root && G.root.config ? G.root.config.backgroundColor : "#F7F7F7"
    radius: 6

    onThemeChanged: if (isTypeIcon(image.source)) image.source = typeIconUrl()
    onTypeChanged: image.source = pickSource()
    onSourceChanged: image.source = pickSource()
    Component.onCompleted: image.source = pickSource()

    Item {
        id: content
        anchors.fill: parent
        anchors.margins: 1
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle {
                width: content.width
                height: content.height
                radius: fileIcon.radius
            }
        }

        FastBlur {
            anchors.fill: parent
            source: backdrop
            radius: 64
            visible: !fileIcon.isTypeIcon(image.source) && !fileIcon.folderItem && !fileIcon.horizontalItem
        }

        Image {
            id: backdrop
            anchors.fill: parent
            source: image.source
            fillMode: Image.PreserveAspectCrop
            visible: false
        }

        Image {
            id: image
            anchors.fill: parent
            asynchronous: true
            fillMode: fileIcon.folderItem || fileIcon.horizontalItem ? Image.PreserveAspectCrop : Image.PreserveAspectFit
            onStatusChanged: {
                if (status !== Image.Error)
                    return
                if (fileIcon.defaultIconUrl !== "" && String(source) !== fileIcon.defaultIconUrl)
                    source = fileIcon.defaultIconUrl
                else
                    source = fileIcon.typeIconUrl()
            }
        }
    }
}

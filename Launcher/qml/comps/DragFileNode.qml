import QtQuick 2.15

// List item of a drag preview.
Rectangle {
    id: node

    property var resourceFile: ({})
    readonly property bool isFolder: resourceFile.type === 7
    readonly property bool horizontally: resourceFile.horizontally === true

    width: 121
    height: 70
    color: "transparent"

    FileIcon {
        anchors.fill: parent
        type: node.resourceFile.type !== undefined ? node.resourceFile.type : 100
        source: node.resourceFile.iconUrl ? node.resourceFile.iconUrl : ""
    }
}

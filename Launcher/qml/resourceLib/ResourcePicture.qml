import QtQuick 2.15
import "../comps"

// The picture of a resource: its search key frame, else its icon, else its type icon; a
// picture that fails falls back along the same line.
Item {
    id: picture

    property var resource: ({})
    readonly property bool isFolder: resource.type === 7
    readonly property bool horizontally: resource.horizontally === true

    FileIcon {
        anchors.fill: parent
        type: picture.resource.type !== undefined && picture.resource.type !== null ? picture.resource.type : 100
        source: picture.resource.scoreIconUrl ? picture.resource.scoreIconUrl
                                             : (picture.resource.iconUrl ? picture.resource.iconUrl : "")
        defaultIconUrl: picture.resource.iconUrl ? picture.resource.iconUrl : ""
    }
}

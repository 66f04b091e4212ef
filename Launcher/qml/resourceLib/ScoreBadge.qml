import QtQuick 2.15

// The relevance of a search hit: the score itself for a text-vector search, else a percentage.
Rectangle {
    id: badge

    property var resource: ({})
    readonly property real score: Number(resource.score) || 0

    visible: score > 0
    width: label.implicitWidth + 10
    height: 16
    radius: 3
    color: "#D08ADD"

    Text {
        id: label
        anchors.centerIn: parent
        text: badge.resource.isQueryVectorTextSearch === true ? String(badge.resource.score)
                                                              : Math.round(badge.score * 100) + "%"
        font.pixelSize: 10
        color: "#FFFFFF"
    }
}

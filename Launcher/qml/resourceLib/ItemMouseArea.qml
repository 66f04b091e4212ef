import QtQuick 2.15

// Pointer handling of a file-list item: checking, its check and download marks, opening,
// the item menu, drag-out, and drops onto a folder of the personal space.
MouseArea {
    id: area

    property var fileList: null
    property int itemIndex: -1
    property var resource: ({})
    property bool checked: false
    property int downStatus: 0
    // The marks' areas in this area's coordinates.
    property rect checkZone: Qt.rect(0, 0, 0, 0)
    property rect downloadZone: Qt.rect(0, 0, 0, 0)
    property point pressPoint: Qt.point(0, 0)
    property bool dragStarted: false
    property string dropText: ""
    readonly property bool isFolder: resource.type === 7

    function inside(zone, x, y) {
        return x >= zone.x && x <= zone.x + zone.width && y >= zone.y && y <= zone.y + zone.height
    }

    acceptedButtons: Qt.LeftButton | Qt.RightButton
    hoverEnabled: true
    cursorShape: Qt.PointingHandCursor

    onPressed: {
        dragStarted = false
        if (mouse.button !== Qt.LeftButton)
            return
        pressPoint = Qt.point(mouse.x, mouse.y)
        fileList.pressItem(itemIndex, mouse.modifiers)
    }

    onPositionChanged: {
        if (!pressed || dragStarted || isFolder || !(mouse.buttons & Qt.LeftButton))
            return
        if (Math.abs(mouse.x - pressPoint.x) + Math.abs(mouse.y - pressPoint.y) < 10)
            return
        dragStarted = true
        // The drag runs its own event loop; it starts once this handler has returned.
        Qt.callLater(fileList.dragOut)
    }

    onClicked: {
        if (dragStarted)
            return
        if (mouse.button === Qt.RightButton) {
            var at = mapToItem(fileList, mouse.x, mouse.y)
            fileList.openItemMenu(itemIndex, at.x, at.y)
            return
        }
        if (checked && inside(checkZone, mouse.x, mouse.y)) {
            fileList.uncheckItem(itemIndex)
            return
        }
        if (downStatus === 0 && !isFolder && inside(downloadZone, mouse.x, mouse.y)) {
            fileList.downloadOne(resource)
            return
        }
        fileList.clickItem(itemIndex, mouse.modifiers)
    }

    onDoubleClicked: {
        if (mouse.button === Qt.LeftButton)
            fileList.onItemDoubleClicked(resource)
    }

    // Only the program's own drag is taken.
    DropArea {
        anchors.fill: parent
        enabled: area.fileList.canDropOn(area.resource)
        keys: [QresModel.dragMimeType()]
        onEntered: area.dropText = drag.hasText ? drag.text : ""
        onDropped: {
            if (area.fileList.dropOnFolder(area.resource, drop.hasText ? drop.text : area.dropText))
                drop.accept()
        }
    }
}

import QtQuick
import QtQuick.Controls.Basic
import "../VideoButton"
import "../js/util.js" as Util

// One OCR item: for a video its time-code range, which seeks the player, and its type; then its
// texts one below the other. In edit mode each text can be changed or deleted; both are queued
// in the main window until edit mode ends. A text whose deletion is queued or being sent is
// hidden, not dropped: refused, it shows again; an item with all its texts hidden takes no room.
Rectangle {
    id: root

    property var itemData
    property int mIndex: -1
    // The texts shown: the item's texts but those whose deletion is queued.
    property var ocrDetails: []

    readonly property var mainWindow: mMainWindow
    readonly property var removalQueue: mainWindow ? mainWindow.shouldRemovedOcrIdList : []
    readonly property bool isVideo: mainWindow && mainWindow.mResInfo ? mainWindow.mResInfo.type === 0 : false
    readonly property real fieldGap: mainWindow && mainWindow.isProductLib ? 6 : 18

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    color: config.backgroundColor
    visible: height > 0

    onItemDataChanged: showDetails()
    onRemovalQueueChanged: showDetails()

    function showDetails() {
        var all = itemData && itemData.ocrDetails ? itemData.ocrDetails : []
        var queue = removalQueue
        var id = itemData ? itemData.id : undefined
        var shown = !mainWindow ? all : all.filter(function(detail) {
            return !mainWindow.ocrRemovalQueued(queue, id, detail.index)
        })
        if (shown.length !== ocrDetails.length || shown.some(function(detail, i) { return detail !== ocrDetails[i] }))
            ocrDetails = shown
        cumputeItemHeight()
    }

    function storedText(detail) {
        return detail && detail.content !== undefined && detail.content !== null ? String(detail.content) : ""
    }

    // What a line shows: the edit queued for the detail, else its stored text.
    function shownText(detail, queue) {
        var queued = mainWindow && itemData && detail ? mainWindow.queuedOcrText(queue, itemData.id, detail.index)
                                                      : undefined
        return queued !== undefined ? String(queued) : storedText(detail)
    }

    // A line is as high as the text it shows.
    function lineHeight(detail, queue) {
        var text = shownText(detail, queue)
        console.log("OcrItem content:" + text + " l:" + text.length)
        return text.length <= 11 ? 30 : text.length / 11 * 30
    }

    function cumputeItemHeight() {
        var queue = mainWindow ? mainWindow.shouldEditOcrList : []
        if (ocrDetails.length === 0 && itemData && itemData.ocrDetails && itemData.ocrDetails.length > 0) {
            root.height = 0
            return
        }
        var total = 10
        for (var i = 0; i < ocrDetails.length; ++i)
            total += lineHeight(ocrDetails[i], queue)
        root.height = total
    }

    // A queued or dropped edit changes the heights of the lines.
    Connections {
        target: root.mainWindow
        function onShouldEditOcrListChanged() {
            root.cumputeItemHeight()
        }
    }

    TextField {
        id: timeCodeId
        objectName: "ocrTimeCodeObjName"
        visible: root.isVideo
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        height: 30
        width: root.isVideo ? implicitWidth : 0
        readOnly: true
        selectByMouse: true
        hoverEnabled: true
        // No text once the model is gone, as the program ends.
        text: root.isVideo && root.itemData && root.mainWindow.resModel
              ? root.mainWindow.msToTimeCode(Number(root.itemData.inPoint) || 0) + "-"
                + root.mainWindow.msToTimeCode(Number(root.itemData.outPoint) || 0)
              : ""
        font.family: "微软雅黑"
        font.pixelSize: 13
        color: hovered ? "#5598F3" : config.themeTextColor
        selectionColor: "#1890FF"
        selectedTextColor: "#FFFFFF"
        background: Rectangle { color: config.backgroundColor; radius: 4 }
        onPressed: root.mainWindow.seekTo(root.itemData.inPoint)
    }

    TextField {
        id: typeId
        objectName: "ocrTypeObjName"
        visible: root.isVideo
        anchors.left: timeCodeId.right
        anchors.leftMargin: root.fieldGap
        anchors.verticalCenter: parent.verticalCenter
        height: 30
        width: root.isVideo ? implicitWidth : 0
        readOnly: true
        selectByMouse: true
        hoverEnabled: true
        text: root.ocrDetails.length > 0 ? String(Util.formateOcrType(root.ocrDetails[0].type)) : ""
        font.family: "微软雅黑"
        font.pixelSize: 13
        color: hovered ? "#5598F3" : config.themeTextColor
        selectionColor: "#1890FF"
        selectedTextColor: "#FFFFFF"
        background: Rectangle { color: config.backgroundColor; radius: 4 }
    }

    Column {
        id: textColumnId
        x: root.isVideo ? typeId.x + typeId.width + root.fieldGap : 30
        width: root.isVideo ? root.width - 10 - timeCodeId.width - typeId.width : root.width - 30
        height: root.height

        Repeater {
            model: root.ocrDetails
            delegate: Item {
                id: lineId
                required property var modelData
                property bool inEditContent: false
                readonly property string shownContent: root.shownText(modelData, root.mainWindow
                                                                      ? root.mainWindow.shouldEditOcrList : [])
                readonly property bool editOpen: mInEditMode && inEditContent
                // The line's queued text is being sent, or the platform refused it: the line
                // shows the stored text, and the next edit mode offers the refused one again.
                readonly property bool savingText: root.mainWindow !== null && root.mainWindow.committingEdits
                                                   && root.mainWindow.queuedOcrText(root.mainWindow.shouldEditOcrList,
                                                                                    root.itemData.id, modelData.index) !== undefined
                readonly property bool unsavedText: !mInEditMode && root.mainWindow !== null
                                                    && root.mainWindow.queuedOcrText(root.mainWindow.unsavedOcrList,
                                                                                     root.itemData.id, modelData.index) !== undefined

                objectName: "ocrLineObjName"
                width: textColumnId.width
                height: root.lineHeight(modelData, root.mainWindow ? root.mainWindow.shouldEditOcrList : [])

                Connections {
                    target: root.mainWindow
                    function onInEditModeChanged() {
                        if (root.mainWindow.inEditMode)
                            lineId.inEditContent = false
                    }
                }

                TextArea {
                    objectName: "ocrTextObjName"
                    width: 180
                    height: parent.height
                    visible: !lineId.editOpen
                    readOnly: true
                    selectByMouse: true
                    hoverEnabled: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: lineId.shownContent
                    font.family: "微软雅黑"
                    font.pixelSize: 13
                    color: hovered ? "#5598F3" : config.themeTextColor
                    selectionColor: "#1890FF"
                    selectedTextColor: "#FFFFFF"
                    background: Rectangle { color: config.backgroundColor; radius: 4 }
                }

                TextField {
                    id: editFieldId
                    objectName: "ocrEditObjName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: root.isVideo ? 160 : 360
                    height: 30
                    visible: lineId.editOpen
                    selectByMouse: true
                    text: lineId.shownContent
                    font.family: "微软雅黑"
                    font.pixelSize: 13
                    color: config.themeTextColor
                    selectionColor: "#1890FF"
                    selectedTextColor: "#FFFFFF"
                    background: Rectangle { color: config.backgroundColor; radius: 4; border.color: "#2D7FF0" }
                }

                Text {
                    objectName: "ocrSaveNoteObjName"
                    anchors.right: parent.right
                    // Clear of the list's scroll bar, which stands over the row's right edge where
                    // the text column reaches past it.
                    anchors.rightMargin: 8 + Math.max(0, textColumnId.x + textColumnId.width - (root.width - 6))
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !mInEditMode && (lineId.savingText || lineId.unsavedText)
                    text: lineId.savingText ? "保存中..." : "未保存"
                    textFormat: Text.PlainText
                    font.family: "微软雅黑"
                    font.pixelSize: 11
                    color: lineId.savingText ? "#2D7FF0" : "#FF172A"
                }

                IconButton {
                    objectName: "ocrModifyObjName"
                    anchors.right: deleteId.left
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    visible: mInEditMode
                    iconType: !lineId.inEditContent ? "icon_edit_btn"
                              : config.currentTheme === 0 ? "edit_confirm" : "edit_confirm_back"
                    onClicked: {
                        if (lineId.inEditContent) {
                            // Back to the stored text: no edit is left to save.
                            if (editFieldId.text === root.storedText(lineId.modelData))
                                root.mainWindow.takeBackEditOcrItem(root.itemData.id, lineId.modelData.index)
                            else if (editFieldId.text !== lineId.shownContent)
                                root.mainWindow.putEditOcrItem(root.itemData.id, root.itemData.inPoint,
                                                               root.itemData.outPoint, lineId.modelData.index,
                                                               editFieldId.text)
                        } else {
                            // The field opens on what the line shows, not on text once typed and
                            // never confirmed.
                            editFieldId.text = lineId.shownContent
                        }
                        lineId.inEditContent = !lineId.inEditContent
                        if (lineId.inEditContent) {
                            editFieldId.forceActiveFocus()
                            editFieldId.cursorPosition = editFieldId.length
                        }
                    }
                }

                IconButton {
                    id: deleteId
                    objectName: "ocrDeleteObjName"
                    anchors.right: parent.right
                    anchors.rightMargin: 20
                    anchors.verticalCenter: parent.verticalCenter
                    width: 11
                    height: 16
                    visible: mInEditMode
                    iconType: "icon_recycle-btn"
                    onClicked: root.mainWindow.confirmDeletVoice("删除OCR数据",
                                   {"itemIndex": root.mIndex, "id": root.itemData.id, "index": lineId.modelData.index},
                                   "确认删除", "确定删除该条OCR数据?")
                }
            }
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 30
        height: 0.5
        color: config.themeColor
    }
}

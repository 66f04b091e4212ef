import QtQuick
import QtQuick.Controls.Basic
import "../VideoButton"
import "../js/util.js" as Util

// One recognised face: portrait, name, group and the time-code segments it appears in, each
// seeking the player. Users who may edit a production-library resource rename and regroup the
// face (saved at once) and delete a segment or the whole face after a confirmation.
Rectangle {
    id: root

    property var itemData
    property var faceInoId
    property int mIndex: -1
    property bool inModifyMode: false
    property var faceAndGroupTypeMap: ({"重要": 0, "敏感": 1, "普通": 2, "未知": -1})
    // The segment lines, a copy of the item's segments.
    property var details: itemData && itemData.faceDetails ? itemData.faceDetails : []

    readonly property var mainWindow: faceInoId ? faceInoId.mMainWindow : null
    // This face's save while it waits for the platform or after the platform refused it; the
    // window keeps it, so that a row built again (another tab and back) shows it too.
    readonly property var saveState: mainWindow && itemData && mainWindow.faceSaves[itemData.id]
                                     ? mainWindow.faceSaves[itemData.id] : null
    readonly property bool saving: saveState !== null && saveState.waiting
    readonly property bool notSaved: saveState !== null && saveState.failed
    readonly property bool productLib: mainWindow ? mainWindow.isProductLib : false
    readonly property bool mayEdit: productLib && mainWindow.userCanEdit

    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    color: config.backgroundColor

    onMIndexChanged: computeHeight()

    function computeHeight() {
        root.height = 30 * details.length + 30
    }

    function getFaceName() {
        var name = itemData && itemData.faceName !== undefined && itemData.faceName !== null
                   ? String(itemData.faceName) : ""
        if (inModifyMode)
            return name
        if (name === "")
            return "未命名"
        return name.length > 4 ? name.substring(0, 4) + "..." : name
    }

    function statusColor(groupType) {
        return groupType === 0 ? "#005AD7" : groupType === 1 ? "#FF172A" : "#68718C"
    }

    function statusText() {
        var label = itemData ? Util.transeFaceStatus(itemData) : undefined
        return label === undefined ? "" : label
    }

    // Editing starts from what the platform holds: the face's name and group.
    function startEdit() {
        inModifyMode = true
        faceNameId.text = getFaceName()
        editFaceStatusId.currentIndex = Util.getComboBoxIndexByGroupType(itemData ? itemData.groupType : undefined)
    }

    // Back to what the platform holds; a refused save is given up.
    function cancelEdit() {
        if (notSaved)
            mainWindow.forgetFaceSave(itemData.id)
        inModifyMode = false
        faceNameId.text = getFaceName()
    }

    // Sent without waiting here: the window keeps the save and its outcome.
    function save() {
        var label = editFaceStatusId.currentText
        mainWindow.saveFace(itemData, faceNameId.text, label, faceAndGroupTypeMap[label])
    }

    // A save that waits or was refused shows with what the user typed and chose; a saved one
    // ends the editing.
    function showSaveState() {
        if (saveState) {
            inModifyMode = true
            faceNameId.text = saveState.faceName
            editFaceStatusId.currentIndex = Math.max(0, editFaceStatusId.model.indexOf(saveState.groupLabel))
        } else if (inModifyMode) {
            inModifyMode = false
            faceNameId.text = getFaceName()
        }
    }

    onSaveStateChanged: showSaveState()
    Component.onCompleted: {
        if (saveState)
            showSaveState()
    }

    Connections {
        target: root.mainWindow
        // Only the face whose segment the confirmation named drops it.
        function onRemoveFaceCodeSuccess(startFrame) {
            var asked = myMessageDialog.data
            if (!asked || !asked.itemData || asked.itemData.id !== root.itemData.id)
                return
            console.log("onRemoveFaceCodeSuccess startFrame:" + startFrame)
            var rest = root.details.filter(function(detail) { return detail.startFrame !== startFrame })
            root.itemData.faceDetails = rest
            // The row's item is the view's copy: the window's face keeps the segments left too.
            var faces = root.mainWindow.faceInfoModelList
            for (var i = 0; i < faces.length; ++i) {
                if (faces[i].id === root.itemData.id)
                    faces[i].faceDetails = rest
            }
            if (rest.length === 0) {
                root.faceInoId.removeFaceItem(root.itemData.id)
                return
            }
            root.details = rest
            root.computeHeight()
        }
    }

    Rectangle {
        id: iconRootId
        objectName: "faceIconObjName"
        anchors.left: parent.left
        anchors.leftMargin: root.productLib ? 19 : 30
        anchors.verticalCenter: parent.verticalCenter
        width: 53
        height: 53
        radius: 30
        color: "transparent"
        // An opacity mask of the same rounded shape, once the window has loaded its masks.
        readonly property QtObject masks: root.mainWindow ? root.mainWindow.masks : null
        layer.enabled: masks !== null && GraphicsInfo.api !== GraphicsInfo.Software
                       && GraphicsInfo.api !== GraphicsInfo.Unknown
        layer.effect: masks ? masks.portrait : null
        Component.onCompleted: {
            if (root.mainWindow)
                root.mainWindow.loadMasks()
        }

        Image {
            id: imgIconId
            objectName: "faceImageObjName"
            anchors.fill: parent
            fillMode: Image.PreserveAspectCrop
            source: root.itemData && root.itemData.imageUrl ? root.itemData.imageUrl : "qrc:/images/face-icon.png"
            onStatusChanged: {
                if (status === Image.Error) {
                    console.log("Icon onStatusChanged status Error")
                    source = "qrc:/images/face-icon.png"
                }
            }
        }
        // The same circle until then, and on a renderer without shader effects.
        RoundedCorners {
            visible: !iconRootId.layer.enabled
            radius: iconRootId.width / 2
            outerColor: root.color
        }
    }

    TextField {
        id: faceNameId
        objectName: "faceNameObjName"
        anchors.left: iconRootId.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 80
        height: 30
        topPadding: 5
        readOnly: !root.inModifyMode || root.saving
        selectByMouse: true
        text: root.getFaceName()
        color: config.themeTextColor
        font.family: "微软雅黑"
        font.pixelSize: 13
        selectionColor: "#1890FF"
        selectedTextColor: "#FFFFFF"
        background: Rectangle {
            radius: 4
            color: config.backgroundColor
            border.color: root.notSaved ? "#FF172A" : root.inModifyMode ? "#2D7FF0" : "transparent"
        }
    }

    // Under the name while editing: the save waits, or the platform did not take it.
    Text {
        id: saveNoteId
        objectName: "faceSaveNoteObjName"
        anchors.top: faceNameId.bottom
        anchors.left: faceNameId.left
        anchors.leftMargin: 4
        visible: root.inModifyMode && text !== ""
        text: root.saving ? "保存中..." : root.notSaved ? "未保存" : ""
        textFormat: Text.PlainText
        font.family: "微软雅黑"
        font.pixelSize: 11
        color: root.notSaved ? "#FF172A" : "#2D7FF0"
    }

    Text {
        id: statusId
        objectName: "faceStatusObjName"
        anchors.left: faceNameId.right
        anchors.leftMargin: root.productLib ? 10 : 20
        anchors.verticalCenter: parent.verticalCenter
        width: 50
        height: 13
        leftPadding: 1
        visible: !root.inModifyMode
        text: root.statusText()
        textFormat: Text.PlainText
        verticalAlignment: Text.AlignVCenter
        font.family: "微软雅黑"
        font.pixelSize: 12
        color: root.statusColor(root.itemData ? root.itemData.groupType : undefined)
    }

    ComboBoxPlus {
        id: editFaceStatusId
        objectName: "faceGroupComboObjName"
        anchors.left: faceNameId.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 70
        height: 30
        visible: root.inModifyMode
        model: ["重要", "敏感", "普通", "未知"]
        currentIndex: Util.getComboBoxIndexByGroupType(root.itemData ? root.itemData.groupType : undefined)
    }

    Column {
        id: timeCodeId
        objectName: "faceSegmentsObjName"
        anchors.left: statusId.right
        anchors.leftMargin: root.productLib ? 28 : 38
        anchors.verticalCenter: parent.verticalCenter
        width: 160
        height: 30 * root.details.length
        // The room a segment line may take: up to the edit buttons, whose labels and clicks
        // stay theirs, or else to the row's right edge.
        readonly property real room: (columnForEditId.visible ? columnForEditId.x - 6 : root.width - 10) - x

        Repeater {
            model: root.details
            delegate: Rectangle {
                id: segmentId
                required property var modelData
                objectName: "faceSegmentObjName"
                // As wide as its time code, within the room up to the edit buttons.
                width: Math.max(0, Math.min(timeCodeId.room, Math.max(160, segmentTextId.implicitWidth)))
                height: 30
                color: root.color

                Text {
                    id: segmentTextId
                    objectName: "faceSegmentTextObjName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, segmentId.width)
                    height: 13
                    elide: Text.ElideRight
                    verticalAlignment: Text.AlignVCenter
                    // No text once the model is gone, as the program ends.
                    text: !root.mainWindow.resModel ? ""
                          : root.mainWindow.frameToTimeCode(segmentId.modelData.startFrame) + "-"
                            + root.mainWindow.frameToTimeCode(segmentId.modelData.endFrame)
                    font.family: "微软雅黑"
                    font.pixelSize: 12
                    color: "#68718C"
                }

                IconButton {
                    id: segmentDeleteId
                    objectName: "faceSegmentDeleteObjName"
                    // In the gap before the time code, which it never covers: right of it, the
                    // row has no room for it beside the longest time codes.
                    x: -width - 6
                    anchors.top: segmentTextId.top
                    anchors.topMargin: 2
                    width: 13
                    height: 13
                    iconType: "hover-delete"
                    visible: segmentAreaId.containsMouse && root.mayEdit
                    onClicked: root.mainWindow.confirmDelTimeCode("删除时码段",
                                   {"itemData": root.itemData, "faceDetail": segmentId.modelData},
                                   "确认删除", "确定删除该时码段?")
                }

                // Seeks on any button, then lets a left click go on to the delete button beneath;
                // the line's delete button counts as part of the line.
                MouseArea {
                    id: segmentAreaId
                    anchors.fill: parent
                    anchors.leftMargin: segmentDeleteId.x
                    acceptedButtons: Qt.AllButtons
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: function(mouse) {
                        root.mainWindow.seekToForFrame(segmentId.modelData.startFrame)
                        var at = mapToItem(segmentDeleteId, mouse.x, mouse.y)
                        if (mouse.button === Qt.LeftButton && segmentDeleteId.visible && segmentDeleteId.contains(at))
                            segmentDeleteId.clicked()
                    }
                }
            }
        }
    }

    Column {
        id: columnForEditId
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        visible: root.mayEdit
        spacing: 2

        FaceTextButton {
            id: delBtnId
            objectName: "faceDelBtnObjName"
            text: root.saving ? "保存中" : root.inModifyMode ? "保存" : "删除"
            sizeText: "保存"
            opacity: root.saving ? 0.5 : 1
            onClicked: {
                if (root.saving)
                    return
                if (root.inModifyMode)
                    root.save()
                else
                    root.mainWindow.confirmDelTimeCode("删除人脸数据", {"itemData": root.itemData},
                                                       "确认删除", "确定删除该条人脸数据?")
            }
        }
        FaceTextButton {
            id: editBtnId
            objectName: "faceEditBtnObjName"
            text: root.inModifyMode ? "取消" : "修订"
            sizeText: "保存"
            opacity: root.saving ? 0.5 : 1
            onClicked: {
                if (root.saving)
                    return
                if (root.inModifyMode)
                    root.cancelEdit()
                else
                    root.startEdit()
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

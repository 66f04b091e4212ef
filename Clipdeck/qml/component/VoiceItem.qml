import QtQuick
import QtQuick.Controls.Basic
import "../VideoButton"

// One speech segment: its time-code range, which seeks the player, and its text with the
// search marks; in edit mode the text can be changed and the segment deleted, both queued in
// the main window until edit mode ends.
Rectangle {
    id: root

    property var voiceInoId
    property int mIndex: 0
    property var itemData
    property bool isInEdit: false
    property bool inEditContent: false
    readonly property var mainWindow: voiceInoId ? voiceInoId.mMainWindow : null

    // What the content display shows: the item's content until a repaint. Marked content comes
    // from the model with the text escaped; anything else is plain text.
    property string shownText: itemData ? itemData.content ?? "" : ""
    property bool shownRich: itemData ? itemData.matchCount > 0 : false

    readonly property bool hovering: timeCodeId.hovered
    // The edit queued for this item, undefined when none: it stands in the row until the save.
    readonly property var queuedText: mainWindow && itemData
                                      ? mainWindow.queuedVoiceText(mainWindow.shouldEditVoiceList, itemData.id)
                                      : undefined
    // Taken over once the editor closes: the row keeps its height while the user types.
    readonly property bool showsQueued: queuedText !== undefined && !(isInEdit && inEditContent)
    // The queued text is being sent; or the platform refused the last one, which the next edit
    // mode offers again while the row shows the stored text.
    readonly property bool savingText: queuedText !== undefined && mainWindow.committingEdits
    readonly property bool unsavedText: queuedText === undefined && mainWindow && itemData
                                        && mainWindow.queuedVoiceText(mainWindow.unsavedVoiceList, itemData.id) !== undefined

    height: conetenId.contentHeight * 1.1 + 10
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    color: config.backgroundColor

    onIsInEditChanged: inEditContent = false

    function showMatch(curNum, keyword) {
        if (itemData.startMatchIndex <= curNum && curNum <= itemData.endMatchIndex) {
            shownText = mainWindow.resModel.hightLightCurVoiceContentByCurNum(curNum, keyword, itemData)
            shownRich = true
        } else {
            shownText = itemData.content ?? ""
            shownRich = itemData.matchCount > 0
        }
    }

    // A row built while a match is current (scrolled into view later) shows it too.
    Component.onCompleted: {
        if (voiceInoId && voiceInoId.searching && voiceInoId.matchedCurNum > 0)
            showMatch(voiceInoId.matchedCurNum, voiceInoId.mKeyword)
    }

    Connections {
        target: root.voiceInoId
        function onChangeMatchedCurNum(curNum, keyword) {
            root.showMatch(curNum, keyword)
        }
        function onUpdateVoiceItemContent(index, content) {
            if (index === root.mIndex) {
                root.shownText = content
                root.shownRich = false
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: root.mIndex % 2 === 0 ? config.listItemBackColor0 : config.listItemBackColor1
    }

    Image {
        id: imgTimeAxis
        objectName: "timeAxisObjName"
        anchors.left: parent.left
        anchors.leftMargin: root.hovering ? 6 : 10
        anchors.verticalCenter: parent.verticalCenter
        width: root.hovering ? 26 : 16
        height: width
        source: config.currentTheme === 0 ? "qrc:/images/timeaxis-normal.svg" : "qrc:/images/timeaxis-back.svg"
    }
    Rectangle {
        x: 18
        anchors.bottom: imgTimeAxis.top
        width: 0.6
        height: (root.height - 15) / 2
        color: config.inputBorderColor
    }
    Rectangle {
        x: 18
        anchors.top: imgTimeAxis.bottom
        width: 0.6
        height: (root.height - 15) / 2
        color: config.inputBorderColor
    }

    TextField {
        id: timeCodeId
        objectName: "timeCodeObjName"
        anchors.left: imgTimeAxis.right
        anchors.leftMargin: 9
        anchors.verticalCenter: parent.verticalCenter
        width: 180
        height: 28
        readOnly: true
        selectByMouse: true
        hoverEnabled: true
        text: root.itemData ? root.itemData.timeCodeRange ?? "" : ""
        font.family: "微软雅黑"
        font.pixelSize: 13
        topPadding: 6
        color: root.hovering ? "#5598F3" : config.themeTextColor
        selectionColor: "#1890FF"
        selectedTextColor: "#FFFFFF"
        background: Rectangle {
            color: "transparent"
            radius: 4
            border.color: "transparent"
        }
        onPressed: root.mainWindow.seekTo(root.itemData.inPoint)
    }

    TextEdit {
        id: conetenId
        objectName: "contentObjName"
        anchors.left: timeCodeId.right
        anchors.leftMargin: 15
        anchors.verticalCenter: parent.verticalCenter
        width: root.width - timeCodeId.width - (root.isInEdit ? 120 : 70)
        height: root.height - 0.5
        visible: !(root.isInEdit && root.inEditContent)
        readOnly: true
        selectByMouse: true
        wrapMode: TextEdit.Wrap
        textFormat: root.shownRich && !root.showsQueued ? TextEdit.RichText : TextEdit.PlainText
        text: root.showsQueued ? root.queuedText : root.shownText
        font.family: "微软雅黑"
        font.pixelSize: 12
        topPadding: 9
        color: root.hovering ? "#5598F3" : config.themeTextColor
        selectionColor: "#1890FF"
        selectedTextColor: "#FFFFFF"
    }

    TextField {
        id: contentEditTextId
        objectName: "contentEditObjName"
        anchors.left: timeCodeId.right
        anchors.leftMargin: 18
        anchors.verticalCenter: parent.verticalCenter
        width: root.width - timeCodeId.width - 120
        height: 32
        visible: root.isInEdit && root.inEditContent
        selectByMouse: true
        text: root.queuedText !== undefined ? root.queuedText : root.itemData ? root.itemData.rawcontent ?? "" : ""
        font.family: "微软雅黑"
        font.pixelSize: 12
        leftPadding: 10
        topPadding: 6
        color: config.themeTextColor
        selectionColor: "#1890FF"
        selectedTextColor: "#FFFFFF"
        background: Rectangle {
            color: config.backgroundColor
            radius: 4
            border.color: "#2D7FF0"
        }
        onTextChanged: {
            if (!root.itemData || text === root.queuedText)
                return
            if (text !== (root.itemData.rawcontent ?? ""))
                root.mainWindow.putEditVoiceItem(root.itemData, text)
            else
                root.mainWindow.takeBackEditVoiceItem(root.itemData.id)
        }
    }

    Text {
        objectName: "voiceSaveNoteObjName"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: !root.isInEdit && (root.savingText || root.unsavedText)
        text: root.savingText ? "保存中..." : "未保存"
        textFormat: Text.PlainText
        font.family: "微软雅黑"
        font.pixelSize: 11
        color: root.savingText ? "#2D7FF0" : "#FF172A"
    }

    IconButton {
        id: modifyBtnId
        objectName: "modifyBtnObjName"
        anchors.left: conetenId.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        visible: root.isInEdit
        iconType: !root.inEditContent ? "icon_edit_btn"
                  : config.currentTheme === 0 ? "edit_confirm" : "edit_confirm_back"
        onClicked: {
            root.inEditContent = !root.inEditContent
            // Typing goes on in the opened editor, not in the field that had the keys before.
            if (root.inEditContent) {
                contentEditTextId.forceActiveFocus()
                contentEditTextId.cursorPosition = contentEditTextId.length
            }
        }
    }

    IconButton {
        id: deleteBtnId
        objectName: "deleteBtnObjName"
        anchors.left: modifyBtnId.right
        anchors.leftMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 11
        height: 16
        visible: root.isInEdit
        iconType: "icon_recycle-btn"
        onClicked: root.mainWindow.confirmDeletVoice("删除语音数据", {"itemData": root.itemData, "index": root.mIndex},
                                     "确认删除", "确定删除该条语音数据?")
    }
}

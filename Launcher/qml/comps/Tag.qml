import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// Tag input of one tag category in the import dialog's catalogue panel. The panel provides
// loadTagListModel(), tagListModel and the signals initTag, resetTagInput, catlogPanelPressed.
Rectangle {
    id: tag

    property var catlogPanel: null
    property var config: G.root ? G.root.config : null
    readonly property bool dark: config !== null && config.currentTheme === 1
    readonly property color textColor: config ? config.dialogTextColor : "#333333"
    readonly property color fieldColor: config ? config.inputFlatColor : "#FFFFFF"
    readonly property color hintColor: dark ? "#9AA1A9" : "#6E6E6E"
    property var tagData: ({ "name": "", "tags": [] })
    property int mIndex: -1
    property int fontSize: 10
    property int maxInputTagLength: 15
    property real itemHeight: 22
    property real flowWidth: 200
    readonly property alias chips: chipModel
    readonly property alias input: input
    readonly property alias label: nameText

    signal tagAdded(var tagModel, string tag)
    signal tagUpdate(var tagModel, int index, string tag)
    signal tagDeled(var tagModel, int index, string tag)

    function rebuild() {
        chipModel.clear()
        if (mIndex >= 0 && catlogPanel && catlogPanel.tagListModel)
            tagData = catlogPanel.tagListModel[mIndex]
        var tags = tagData && tagData.tags ? tagData.tags : []
        for (var i = 0; i < tags.length; ++i)
            chipModel.append({ "text": String(tags[i]) })
    }

    function commitInput() {
        var text = input.text
        if (text === "")
            return
        chipModel.append({ "text": text })
        tagAdded(tagData, text)
        input.text = ""
    }

    function removeChip(index) {
        var text = chipModel.get(index).text
        tagDeled(tagData, index, text)
        chipModel.remove(index)
    }

    color: "transparent"
    width: nameText.width + 12 + flowWidth
    height: flow.height + 10

    Component.onCompleted: {
        if (catlogPanel && catlogPanel.loadTagListModel)
            catlogPanel.loadTagListModel()
        rebuild()
    }

    Connections {
        target: tag.catlogPanel
        ignoreUnknownSignals: true
        function onInitTag() { tag.rebuild() }
        function onResetTagInput() { chipModel.clear() }
        function onCatlogPanelPressed() { input.focus = false }
    }

    ListModel {
        id: chipModel
    }

    Text {
        id: nameText
        width: 100
        horizontalAlignment: Text.AlignRight
        wrapMode: Text.Wrap
        text: tag.tagData ? tag.tagData.name : ""
        textFormat: Text.PlainText
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: tag.textColor
    }

    Flow {
        id: flow
        x: nameText.width + 12
        width: tag.flowWidth
        height: (Math.floor(inputBox.y / (tag.itemHeight + 1)) + 1) * tag.itemHeight + 16
        spacing: 4

        Repeater {
            model: chipModel
            delegate: Rectangle {
                id: chip
                height: tag.itemHeight
                width: chipText.implicitWidth + 30
                radius: 10
                color: tag.fieldColor
                border.width: 1
                border.color: "#77c7ff"

                TextInput {
                    id: chipText
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: model.text
                    color: tag.textColor
                    font.pixelSize: tag.fontSize
                    maximumLength: tag.maxInputTagLength
                    onAccepted: {
                        chipModel.setProperty(index, "text", text)
                        tag.tagUpdate(tag.tagData, index, text)
                    }
                }

                Rectangle {
                    width: 15
                    height: 15
                    radius: 7.5
                    anchors.right: parent.right
                    anchors.rightMargin: 3
                    anchors.verticalCenter: parent.verticalCenter
                    color: closeArea.pressed ? "#BBBBBB" : (closeArea.containsMouse ? "#FF4747" : "transparent")

                    Text {
                        anchors.centerIn: parent
                        text: "×"
                        font.pixelSize: 12
                        color: closeArea.containsMouse ? "#FFFFFF" : tag.hintColor
                    }

                    MouseArea {
                        id: closeArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: tag.removeChip(index)
                    }
                }
            }
        }

        Rectangle {
            id: inputBox
            width: 36
            height: 22
            radius: 10
            color: tag.fieldColor
            border.width: 1
            border.color: tag.config ? tag.config.inputBorderColor : "#CDCDCD"

            // What the empty input is for.
            Text {
                objectName: "tagInputHint"
                anchors.centerIn: parent
                visible: input.text === "" && !input.activeFocus
                text: "添加"
                font.family: "微软雅黑"
                font.pixelSize: 10
                color: tag.hintColor
            }

            TextInput {
                id: input
                anchors.fill: parent
                anchors.leftMargin: 6
                anchors.rightMargin: 6
                verticalAlignment: TextInput.AlignVCenter
                clip: true
                color: tag.textColor
                font.pixelSize: 10
                maximumLength: tag.maxInputTagLength
                Keys.onReturnPressed: tag.commitInput()
                Keys.onEnterPressed: tag.commitInput()
                Keys.onPressed: {
                    if (event.key === Qt.Key_Backspace && text === "" && chipModel.count > 0) {
                        tag.removeChip(chipModel.count - 1)
                        event.accepted = true
                    }
                }
                onActiveFocusChanged: if (!activeFocus) tag.commitInput()
            }
        }
    }
}

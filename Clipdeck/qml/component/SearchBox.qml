import QtQuick
import "../VideoButton"

// The keyword field with its match counter and the previous and next buttons. It searches
// nothing itself: Return hands the keyword to the owner, which sets the counters.
Rectangle {
    id: root

    signal search(var keyword)
    signal markVoiceToUp()
    signal markVoiceToDown()

    function setMatchedCount(matchedCount) {
        totalId.text = matchedCount
    }

    function setMatchedCurNum(curNum) {
        currentId.text = curNum
    }

    color: config.inputFlatColor
    border.width: 1
    border.color: "#2D7FF0"
    radius: 3

    TextInput {
        id: searchInputId
        objectName: "searchInputObjName"
        anchors.fill: parent
        verticalAlignment: TextInput.AlignVCenter
        leftPadding: 5
        color: config.themeTextColor
        clip: true
        maximumLength: 22
        selectByMouse: true
        focus: true
        onAccepted: {
            console.log("SearchBox searchInputId:", text)
            root.search(text)
        }
        Component.onCompleted: forceActiveFocus()
    }

    IconButton {
        id: downBtnId
        objectName: "searchDownObjName"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 13
        height: 13
        iconType: "searchVoiceDown"
        onClicked: root.markVoiceToDown()
    }

    IconButton {
        id: upBtnId
        objectName: "searchUpObjName"
        anchors.right: downBtnId.right
        anchors.rightMargin: 23
        anchors.verticalCenter: parent.verticalCenter
        width: 13
        height: 13
        iconType: "searchVoiceUp"
        onClicked: root.markVoiceToUp()
    }

    Rectangle {
        id: separatorId
        anchors.right: upBtnId.right
        anchors.rightMargin: 26
        anchors.verticalCenter: parent.verticalCenter
        width: 1
        height: parent.height - 10
        color: "#DCDFE6"
    }

    Text {
        id: totalId
        objectName: "searchTotalObjName"
        anchors.right: separatorId.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: "0"
        textFormat: Text.PlainText
        color: "#99A6C4"
    }

    Text {
        id: slashId
        anchors.right: totalId.right
        anchors.rightMargin: 13
        anchors.verticalCenter: parent.verticalCenter
        width: 10
        text: "/"
        color: "#99A6C4"
    }

    Text {
        id: currentId
        objectName: "searchCurrentObjName"
        anchors.right: slashId.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        text: "0"
        textFormat: Text.PlainText
        color: "#2D7FF0"
    }
}

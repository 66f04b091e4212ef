import QtQuick
import QtQuick.Controls.Basic
import "component"

// The speech tab: the language, a time-coded list with keyword search and match-by-match
// navigation, a text-only list, and the exports. The list belongs to the main window.
Rectangle {
    id: page

    property var mMainWindow
    property string mKeyword: ""
    property int matchedCount: 0
    property int matchedCurNum: 0
    property bool mInEditMode: false
    property var markVoiceContentResult: ({"items": []})
    // A keyword search is on: panel 1 shows the marked copy of the list.
    property bool searching: false
    // Counts the saves taken into the list, whose items change in place: the text-only rows
    // read their text again on each.
    property int savedRevision: 0

    signal changeMatchedCurNum(var curNum, var keyword)
    signal updateVoiceItemContent(var index, var content)

    color: config.backgroundColor

    readonly property var voiceList: mMainWindow ? mMainWindow.voiceInfoModelList : []

    function markSearchKeyword(keyword) {
        mKeyword = keyword
        if (keyword === "") {
            searching = false
            matchedCurNum = 0
            matchedCount = 0
            searchContentId.setMatchedCurNum(0)
            searchContentId.setMatchedCount(0)
            return
        }
        markVoiceContentResult = mMainWindow.resModel.markVoiceContentByKeyword(keyword, voiceList)
        searching = true
        matchedCount = markVoiceContentResult.matchedCount
        if (matchedCount > 0) {
            matchedCurNum = 1
            updateMatchedCurNum(1)
        } else {
            matchedCurNum = 0
            searchContentId.setMatchedCurNum(0)
        }
        searchContentId.setMatchedCount(matchedCount)
    }

    function updateMatchedCurNum(curNum) {
        searchContentId.setMatchedCurNum(curNum)
        var curIndex = mMainWindow.resModel.findCurIndexByCurNum(curNum, markVoiceContentResult.items)
        console.log("updateMatchedCurNum curIndex:" + curIndex)
        listView.positionViewAtIndex(curIndex, ListView.Center)
        changeMatchedCurNum(curNum, mKeyword)
    }

    // The list changed under a search (a removal, saved texts, a new resource): mark the new
    // list again, so that the rows, their positions and the numbering agree with it, and stay
    // on the current match where it still exists.
    function refreshSearch() {
        markVoiceContentResult = mMainWindow.resModel.markVoiceContentByKeyword(mKeyword, voiceList)
        matchedCount = markVoiceContentResult.matchedCount
        matchedCurNum = Math.min(Math.max(matchedCurNum, matchedCount > 0 ? 1 : 0), matchedCount)
        searchContentId.setMatchedCount(matchedCount)
        searchContentId.setMatchedCurNum(matchedCurNum)
        if (matchedCurNum > 0)
            changeMatchedCurNum(matchedCurNum, mKeyword)
    }

    function runExport(index) {
        if (index === 0)
            return
        if (voiceList.length === 0) {
            myComboBox.currentIndex = 0
            mMainWindow.alert("没数据,不能导出")
            return
        }
        var model = mMainWindow.resModel
        var ok
        switch (myComboBox.model[index]) {
        case "纯文字导出":
            ok = model.exportContentToDestop("voiceContent.txt", voiceList)
            break
        case "带时码文字导出":
            ok = model.exportContentWithTimeCodeToDestop("voiceContent.txt", voiceList)
            break
        case "SRT字幕导出":
            ok = model.exportVoiceContentToSrt(voiceList)
            break
        }
        mMainWindow.alert(ok ? "导出到了您的桌面上" : "导出失败")
        myComboBox.currentIndex = 0
    }

    onVoiceListChanged: {
        if (searching)
            refreshSearch()
    }

    Connections {
        target: page.mMainWindow
        function onInEditModeChanged() {
            console.log("VoiceInfo onInEditModeChanged:" + page.mMainWindow.inEditMode)
            page.mInEditMode = page.mMainWindow.inEditMode
        }
        // The index is the row's position in the list it shows; the row is taken out by its id,
        // so that a removal under a search never drops another row.
        function onRemoveVoiceItem(index) {
            var shown = listView.model
            if (index < 0 || index >= shown.length)
                return
            var id = shown[index].id
            page.mMainWindow.voiceInfoModelList = page.voiceList.filter(function(item) { return item.id !== id })
            listView.positionViewAtIndex(index, ListView.Center)
        }
        function onUpdateVoiceItem(shouldEditVoiceList) {
            var list = page.voiceList
            var changed = []
            for (var i = 0; i < list.length; ++i) {
                for (var j = 0; j < shouldEditVoiceList.length; ++j) {
                    if (shouldEditVoiceList[j].id === list[i].id) {
                        list[i].content = shouldEditVoiceList[j].contentChange
                        list[i].rawcontent = shouldEditVoiceList[j].contentChange
                        changed.push(i)
                        break
                    }
                }
            }
            for (var k = 0; k < changed.length; ++k)
                page.updateVoiceItemContent(changed[k], list[changed[k]].content)
            if (changed.length > 0)
                page.savedRevision += 1
            if (page.searching && changed.length > 0) {
                // The marked copy is built again; the list stays where the user left it.
                var top = listView.indexAt(listView.width / 2, listView.contentY + 1)
                page.refreshSearch()
                if (top >= 0) {
                    listView.forceLayout()
                    listView.positionViewAtIndex(top, ListView.Beginning)
                }
            }
        }
    }

    Item {
        id: topColumnLayoutId
        width: page.width * 0.95
        height: 26

        Text {
            id: textLanguageId
            objectName: "textLanguageObjName"
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            text: page.mMainWindow ? page.mMainWindow.language : ""
            textFormat: Text.PlainText
            font.family: "微软雅黑"
            font.pixelSize: 13
            color: config.themeTextColor
        }
        MyRadioButton {
            id: radioBtn1Id
            objectName: "radioTimeCodeObjName"
            anchors.left: textLanguageId.right
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(60, implicitWidth)
            text: "时码+文本"
            checked: true
        }
        MyRadioButton {
            id: radioBtn2Id
            objectName: "radioTextObjName"
            anchors.left: radioBtn1Id.right
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(60, implicitWidth)
            text: "文本"
        }
        ComboBoxPlus {
            id: myComboBox
            objectName: "exportComboObjName"
            anchors.right: parent.right
            anchors.rightMargin: -10
            anchors.verticalCenter: parent.verticalCenter
            width: 130
            height: 26
            model: ["导出", "纯文字导出", "带时码文字导出", "SRT字幕导出"]
            onCurrentIndexChanged: page.runExport(currentIndex)
        }
    }

    Rectangle {
        id: rectVoice1PanleId
        objectName: "voicePanel1ObjName"
        anchors.top: topColumnLayoutId.bottom
        anchors.topMargin: 6
        width: page.width
        height: page.height - 26
        color: config.backgroundColor
        visible: radioBtn1Id.checked

        SearchBox {
            id: searchContentId
            objectName: "searchBoxObjName"
            width: parent.width * 0.95
            height: 26
            anchors.horizontalCenter: parent.horizontalCenter
            onSearch: function(keyword) { page.markSearchKeyword(keyword) }
            onMarkVoiceToUp: {
                if (page.matchedCurNum > 1) {
                    page.matchedCurNum -= 1
                    page.updateMatchedCurNum(page.matchedCurNum)
                }
            }
            onMarkVoiceToDown: {
                if (page.matchedCurNum < page.matchedCount) {
                    page.matchedCurNum += 1
                    page.updateMatchedCurNum(page.matchedCurNum)
                }
            }
        }

        Rectangle {
            anchors.top: searchContentId.bottom
            anchors.topMargin: 16
            width: parent.width
            height: parent.height - searchContentId.height - 28
            color: config.backgroundColor
            clip: true

            ListView {
                id: listView
                objectName: "voiceListObjName"
                width: parent.width
                height: parent.height - 10
                visible: !loadNoticeId.shown
                model: page.searching ? page.markVoiceContentResult.items : page.voiceList
                delegate: VoiceItem {
                    required property var modelData
                    required property int index
                    width: listView.width
                    voiceInoId: page
                    mIndex: index
                    itemData: modelData
                    isInEdit: page.mInEditMode
                }
                ScrollBar.vertical: ThinScrollBar {}
            }
        }
    }

    Rectangle {
        id: rectVoice2PanleId
        objectName: "voicePanel2ObjName"
        anchors.top: topColumnLayoutId.bottom
        anchors.topMargin: 16
        width: page.width
        height: page.height - 26
        color: config.backgroundColor
        visible: radioBtn2Id.checked

        ListView {
            id: textListId
            objectName: "voiceTextListObjName"
            width: parent.width
            height: parent.height - 10
            visible: !loadNoticeId.shown
            clip: true
            model: page.voiceList
            delegate: Text {
                required property var modelData
                required property int index
                width: textListId.width
                // As high as its wrapped text.
                topPadding: 6
                bottomPadding: 6
                wrapMode: Text.Wrap
                leftPadding: 40
                rightPadding: 10
                text: {
                    page.savedRevision
                    var item = page.voiceList[index]
                    return (item ? item.rawcontent : modelData.rawcontent) ?? ""
                }
                textFormat: Text.PlainText
                font.family: "微软雅黑"
                font.pixelSize: 13
                color: config.themeTextColor
            }
            ScrollBar.vertical: ThinScrollBar {}
        }
    }

    // Where the lists stand while they load, or after their load failed.
    ListLoadNotice {
        id: loadNoticeId
        objectName: "voiceLoadNoticeObjName"
        anchors.top: topColumnLayoutId.bottom
        anchors.topMargin: 70
        anchors.horizontalCenter: parent.horizontalCenter
        width: page.width - 40
        load: page.mMainWindow ? page.mMainWindow.listLoads.voice : null
        what: "语音内容"
        onRetry: page.mMainWindow.resModel.loadIntelCatalogdata(false)
    }
}

import QtQuick
import QtQuick.Controls.Basic
import QtTest
import "warnings.js" as Warnings

// The information pages in the real window with a real model against the fake platform: the
// basic pages' save and reload, the speech search, exports and edits, the OCR lists and the
// faces, driven by the pointer and the keyboard.
TestCase {
    id: testCase
    name: "Panels"
    when: windowShown

    property var viewer

    readonly property string launch: "pos=40|50&height=730&tenantId=t1&userId=u1&userName=Ann&resourceId=v1"
                                     + "&isProductLib=1&theme=0"

    function initTestCase() {
        failOnWarning(Warnings.unexpected)
        viewer = TestSupport.openViewer(launch)
        verify(viewer)
        verify(viewer.resModel)
    }

    function cleanupTestCase() {
        PanelSupport.setCatalogue({})
        TestSupport.closeViewer()
    }

    function init() {
        failOnWarning(Warnings.unexpected)
        TestSupport.clearFaults()
        TestSupport.setRequestTimeout(0)
        reply("metadata", '{"results":[{"success":true}]}')
        reply("remove", '{"success":true}')
        reply("update", '{"success":true}')
        viewer.setUserCanEdit(true)
        viewer.init()
        // A search left by an earlier case ends.
        var voicePage = findChild(viewer.contentItem, "voiceInfoObjName")
        if (voicePage)
            voicePage.markSearchKeyword("")
        load(describedVideo("晚间新闻"))
        // A case that left edit mode refused ends it now that the resource has a name.
        if (viewer.inEditMode) {
            viewer.inEditMode = false
            alertDialog().close()
            TestSupport.clearRequests()
        }
        mouseMove(viewer.contentItem, 5, 5)
    }

    function cleanup() {
        // What a case left waiting ends: the platform answers again and the sent edits end.
        TestSupport.clearFaults()
        tryVerify(function() { return !viewer.committingEdits && Object.keys(viewer.faceSaves).every(function(id) {
            return !viewer.faceSaves[id].waiting }) }, comesWithin, "edits still wait")
        backToTheFirstResource()
        var dialog = confirmDialog()
        if (dialog && dialog.opened)
            dialog.close()
        var notice = alertDialog()
        if (notice && notice.opened)
            notice.close()
    }

    // The platform's answer to the metadata save, the removals or the catalogue updates.
    function reply(kind, json) {
        var routes = {"metadata": ["POST", "/resourcemanagerservice/api/metadata/value"],
                      "remove": ["POST", "/resourcemanagerservice/api/resource/intelcatalogdata/remove"],
                      "update": ["PUT", "/resourcemanagerservice/api/resource/intelcatalogdata/updateIntelMetadataBatch"]}
        TestSupport.routeJson(routes[kind][0], routes[kind][1], json)
    }

    // A fixture as the platform describes it, without its stream.
    function resource(name) {
        var made = TestSupport.fixture(name)
        made.files = made.files.filter(function(file) { return file.fileType !== 2 })
        return made
    }

    // The resource and its catalogue, loaded by the model as at start.
    function load(info) {
        TestSupport.setPlatformResource(info)
        TestSupport.loadResourceDetail()
        PanelSupport.setCatalogue(TestSupport.fixture("catalogue"))
        viewer.resModel.loadIntelCatalogdata(false)
        TestSupport.clearRequests()
    }

    function item(name, root) {
        var found = findChild(root || viewer.contentItem, name)
        verify(found, name)
        return found
    }

    function alertDialog() { return findChild(viewer, "alertObjName") }
    function confirmDialog() { return findChild(viewer, "messageDialogObjName") }

    function expectAlert(text) {
        var notice = alertDialog()
        verify(notice, "the window's notice")
        tryCompare(notice, "opened", true, comesWithin)
        compare(notice.message, text)
        notice.close()
        tryCompare(notice, "opened", false, comesWithin)
    }

    // The visual item under root whose text is text and that reports clicks.
    function buttonWithText(root, text) {
        if (!root)
            return null
        if (root.text === text && (root.click !== undefined || root.clicked !== undefined))
            return root
        var children = root.children || []
        for (var i = 0; i < children.length; ++i) {
            var found = buttonWithText(children[i], text)
            if (found)
                return found
        }
        return null
    }

    function confirm() {
        var dialog = confirmDialog()
        tryCompare(dialog, "opened", true, comesWithin)
        var ok = buttonWithText(dialog.contentItem, "确定")
        verify(ok, "确定")
        mouseClick(ok)
        tryCompare(dialog, "opened", false, comesWithin)
    }

    function showTab(name) {
        mouseClick(item(name))
    }

    // Clicks the edit button; leaving edit mode, waits until the platform has answered the
    // changes it sends.
    function toggleEditMode() {
        mouseClick(item("editBtnObjName"))
        tryVerify(function() { return !viewer.committingEdits }, comesWithin, "the changes still wait")
    }

    function rows(listName) {
        var view = item(listName)
        view.forceLayout()
        var result = []
        for (var i = 0; i < view.count; ++i) {
            var row = view.itemAtIndex(i)
            if (row)
                result.push(row)
        }
        return result
    }

    readonly property string removePath: "/resourcemanagerservice/api/resource/intelcatalogdata/remove"
    readonly property string updatePath: "/resourcemanagerservice/api/resource/intelcatalogdata/updateIntelMetadataBatch"

    // Runs an action once the platform holds a request of the path, while its answer waits:
    // for the user who goes on working while a save waits.
    Timer {
        id: onceSent
        property string path
        property var action
        interval: 10
        repeat: true
        onTriggered: {
            if (TestSupport.requests(path).length === 0)
                return
            stop()
            action()
        }
    }

    function whenSent(path, action) {
        onceSent.path = path
        onceSent.action = action
        onceSent.start()
    }

    // The platform's failures, each with its reason as the user reads it.
    function faultRows() {
        return [{tag: "no answer", fault: "stall", reason: "平台无应答"},
                {tag: "error page", fault: "error", reason: "平台返回错误(HTTP 500)"},
                {tag: "not JSON", fault: "page", reason: "平台的应答无法读取"}]
    }

    function faceRow(id) {
        var list = rows("faceListObjName")
        for (var i = 0; i < list.length; ++i) {
            if (list[i].itemData.id === id)
                return list[i]
        }
        return null
    }

    function typeText(text) {
        for (var i = 0; i < text.length; ++i)
            keyClick(text.charAt(i))
    }

    function requestBodies(path) {
        return TestSupport.requests(path).map(function(request) { return request.body })
    }

    // ---- Basic information ----

    function test_basicFields_data() {
        var longTitle = "一二三四五六七八九十一二三四五六七八九十一二三四"
        return [
            {tag: "video", fixture: "video", page: "basicInfoObjName",
             extra: {"hdFlag": 3, "ccid": "节目", "usedSpace": 1536, "created": "2026-01-02 03:04:05",
                     "metadata": [{"attributeId": "正题名", "value": longTitle},
                                  {"attributeId": "文件格式", "value": "MXF"}]},
             fields: {"nameFieldObjName": longTitle.substring(0, 23) + "...", "hdFieldObjName": "8K",
                      "ccidFieldObjName": "节目", "sizeFieldObjName": "1.50K", "formatFieldObjName": "MXF",
                      "createdFieldObjName": "2026-01-02 03:04:05", "durationFieldObjName": "00:01:40:00"}},
            {tag: "video without quality", fixture: "video", page: "basicInfoObjName",
             extra: {"hdFlag": 4, "metadata": [{"attributeId": "正题名", "value": longTitle.substring(0, 23)}]},
             fields: {"nameFieldObjName": longTitle.substring(0, 23), "hdFieldObjName": "标清", "sizeFieldObjName": "0k"}},
            {tag: "audio", fixture: "audio", page: "basicAudioInfoObjName",
             extra: {"metadata": [{"attributeId": "音频编码格式", "value": "AAC"}, {"attributeId": "文件格式", "value": "MXF"}]},
             fields: {"formatFieldObjName": "AAC", "nameFieldObjName": ""}},
            {tag: "picture", fixture: "picture", page: "basicInfoImageObjName",
             extra: {"width": 0, "height": 0, "sourceName": "<b>外来</b>", "creatorName": "Ann",
                     "metadata": [{"attributeId": "图片格式", "value": "PNG"}]},
             fields: {"ratioFieldObjName": "0*0", "sourceFieldObjName": "<b>外来</b>", "creatorFieldObjName": "Ann",
                      "formatFieldObjName": "PNG"}},
            // Without the format attribute: the extension of the main file's name.
            {tag: "video, format from the main file", fixture: "video", page: "basicInfoObjName",
             extra: {"files": [{"isMain": 0, "fileType": 1, "fileTypeId": "ICON", "fileName": "icon.png"},
                               {"isMain": 1, "fileType": 0, "fileName": "D:/素材/news.final.MXF"}]},
             fields: {"formatFieldObjName": "MXF"}},
            {tag: "video, main file without extension", fixture: "video", page: "basicInfoObjName",
             extra: {"files": [{"isMain": 1, "fileType": 0, "fileName": "news"}]},
             fields: {"formatFieldObjName": ""}},
            {tag: "audio, format from the main file", fixture: "audio", page: "basicAudioInfoObjName",
             extra: {"files": [{"isMain": 1, "fileType": 0, "fileName": "song.wav"}]},
             fields: {"formatFieldObjName": "wav"}},
            {tag: "picture, format from the main file", fixture: "picture", page: "basicInfoImageObjName",
             extra: {"files": [{"isMain": 1, "fileType": 0, "fileName": "poster.png"}]},
             fields: {"formatFieldObjName": "png"}}
        ]
    }
    function test_basicFields(data) {
        var info = resource(data.fixture)
        for (var key in data.extra)
            info[key] = data.extra[key]
        viewer.setResoureInfo(info)
        var page = item(data.page)
        verify(page.visible)
        for (var name in data.fields)
            compare(item("valueObjName", item(name, page)).text, data.fields[name], name)
        if (data.fixture === "audio")
            compare(findChild(page, "hdFieldObjName"), null)
    }

    function test_basicEmptyBeforeTheFirstResource_data() {
        return faultRows()
    }
    // Until the first resource has come, while it loads and after its load failed, the basic
    // page shows no value at all; once it comes, every field shows it.
    function test_basicEmptyBeforeTheFirstResource(data) {
        var getPath = "/resourcemanagerservice/api/resource/get"
        viewer = TestSupport.openViewer(launch)
        verify(viewer)
        TestSupport.setRequestTimeout(data.fault === "stall" ? 1500 : 0)
        TestSupport.setFault(getPath, data.fault, 1)
        if (data.fault === "stall")
            ignoreWarning(/^request timed out:/)
        ignoreWarning("loadResourceDetail failed: " + data.reason)
        var page = item("basicInfoObjName")
        var fields = ["nameFieldObjName", "ccidFieldObjName", "hdFieldObjName", "sizeFieldObjName",
                      "formatFieldObjName", "createdFieldObjName", "durationFieldObjName"]
        function shown() {
            var values = {}
            fields.forEach(function(name) { values[name] = item("valueObjName", item(name, page)).text })
            values.description = item("descriptionObjName", page).text
            return values
        }
        var empty = shown()
        for (var name in empty)
            compare(empty[name], "", name)

        var whileLoading = null
        if (data.fault === "stall")
            whenSent(getPath, function() { whileLoading = shown() })
        TestSupport.loadResourceDetail()
        compare(viewer.loadFailure, data.reason)
        if (data.fault === "stall")
            compare(whileLoading, empty)
        compare(shown(), empty)

        var info = describedVideo("晚间新闻")
        info.hdFlag = 1
        info.usedSpace = 1536
        info.ccid = "节目"
        info.created = "2026-01-02 03:04:05"
        info.metadata.push({"attributeId": "文件格式", "value": "MXF"})
        TestSupport.setPlatformResource(info)
        mouseClick(item("loadRetryObjName"))
        tryVerify(function() { return viewer.resourceShown }, comesWithin, "the resource did not load")
        compare(shown(), {"nameFieldObjName": "晚间新闻", "ccidFieldObjName": "节目", "hdFieldObjName": "高清",
                          "sizeFieldObjName": "1.50K", "formatFieldObjName": "MXF",
                          "createdFieldObjName": "2026-01-02 03:04:05", "durationFieldObjName": "00:01:40:00",
                          "description": "desc"})
    }

    function describedVideo(title) {
        var info = resource("video")
        info.metadata = [{"attributeId": "正题名", "value": title}, {"attributeId": "描述", "value": "desc"}]
        return info
    }

    function typeDescription(page, text) {
        var area = item("descriptionObjName", page)
        mouseClick(area, area.width - 5, 10)
        keyClick(Qt.Key_End, Qt.ControlModifier)
        typeText(text)
        return area
    }

    function test_basicSaveAndReload() {
        load(describedVideo("晚间新闻"))
        var page = item("basicInfoObjName")
        var area = item("descriptionObjName", page)
        compare(area.text, "desc")
        compare(area.readOnly, true)
        toggleEditMode()
        compare(area.readOnly, false)
        compare(String(area.background.border.color), "#2d7ff0")
        typeDescription(page, " more")
        compare(area.text, "desc more")

        // The platform keeps the new description; leaving edit mode saves and reloads it.
        var saved = describedVideo("晚间新闻")
        saved.metadata[1].value = "desc more"
        TestSupport.setPlatformResource(saved)
        toggleEditMode()
        expectAlert("保存成功")
        var body = requestBodies("/resourcemanagerservice/api/metadata/value")
        compare(body.length, 1)
        compare(body[0].resourceDynamicDataList[0].resourceIdList, ["v1"])
        compare(body[0].resourceDynamicDataList[0].dynamicData, {"描述": "desc more"})
        compare(TestSupport.requests("/resourcemanagerservice/api/resource/get").length, 1)
        compare(viewer.getAttributeValue("描述"), "desc more")
        compare(area.text, "desc more")
        compare(area.readOnly, true)

        // A refused save says why, shows the stored description marked as not saved, reloads
        // nothing, and the next edit mode offers the typed text again.
        TestSupport.clearRequests()
        reply("metadata", '{"results":[]}')
        toggleEditMode()
        typeDescription(page, "!")
        TestSupport.clearLog()
        toggleEditMode()
        expectAlert("保存失败:平台未接受该修改")
        verify(TestSupport.logLines().indexOf("updateMetaData fail") >= 0)
        compare(area.text, "desc more")
        compare(area.readOnly, true)
        var note = item("descSaveNoteObjName", page)
        verify(note.visible)
        compare(note.text, "未保存")
        compare(TestSupport.requests("/resourcemanagerservice/api/resource/get").length, 0)
        toggleEditMode()
        compare(area.text, "desc more!")
        verify(!note.visible)
        toggleEditMode()
        expectAlert("保存失败:平台未接受该修改")
    }

    // Edit mode left on another tab: the typed description is saved all the same.
    function test_basicSavedFromAnotherTab() {
        load(describedVideo("晚间新闻"))
        var page = item("basicInfoObjName")
        toggleEditMode()
        var area = typeDescription(page, " more")
        showTab("tabBtnVoiceObjName")
        var saved = describedVideo("晚间新闻")
        saved.metadata[1].value = "desc more"
        TestSupport.setPlatformResource(saved)
        toggleEditMode()
        compare(viewer.inEditMode, false)
        expectAlert("保存成功")
        var body = requestBodies("/resourcemanagerservice/api/metadata/value")
        compare(body.length, 1)
        compare(body[0].resourceDynamicDataList[0].dynamicData, {"描述": "desc more"})
        showTab("tabBtnInfoObjName")
        compare(area.text, "desc more")
        compare(area.readOnly, true)
    }

    function test_basicNameRequired() {
        load(describedVideo(""))
        toggleEditMode()
        toggleEditMode()
        expectAlert("请输入素材名称")
        compare(viewer.inEditMode, true)
        compare(item("descriptionObjName", item("basicInfoObjName")).readOnly, false)
        compare(TestSupport.requests("/resourcemanagerservice/api/metadata/value").length, 0)
    }

    function test_basicHiddenPageSavesNothing() {
        load(describedVideo("晚间新闻"))
        toggleEditMode()
        showTab("tabBtnVoiceObjName")
        toggleEditMode()
        compare(viewer.inEditMode, false)
        compare(TestSupport.requests("/resourcemanagerservice/api/metadata/value").length, 0)
    }

    // The pages a resource may not show are built when first needed, in the state the window is
    // in then: a catalogue that comes in edit mode brings rows that edit, and the audio page
    // shows the stored description of the resource it was built for.
    function test_pagesBuiltWhenNeeded() {
        viewer = TestSupport.openViewer(launch)
        verify(viewer)
        viewer.setUserCanEdit(true)
        TestSupport.setPlatformResource(describedVideo("晚间新闻"))
        TestSupport.loadResourceDetail()
        var pages = ["basicAudioInfoObjName", "basicInfoImageObjName", "voiceInfoObjName", "faceInfoObjName",
                     "ocrInfoObjName"]
        for (var i = 0; i < pages.length; ++i)
            compare(findChild(viewer.contentItem, pages[i]), null, pages[i])

        toggleEditMode()
        verify(viewer.inEditMode)
        PanelSupport.setCatalogue(TestSupport.fixture("catalogue"))
        viewer.resModel.loadIntelCatalogdata(false)
        showTab("tabBtnVoiceObjName")
        var speech = voiceRow("s1")
        verify(speech)
        verify(item("modifyBtnObjName", speech).visible)
        showTab("tabBtnOcrObjName")
        var ocrRows = rows("ocrTitlesListObjName")
        verify(ocrRows.length > 0)
        verify(ocrEditButton(ocrRows[0]).visible)
        toggleEditMode()
        verify(!viewer.inEditMode)
        showTab("tabBtnVoiceObjName")
        verify(voiceRow("s1").visible)
        verify(!item("modifyBtnObjName", voiceRow("s1")).visible)

        showTab("tabBtnInfoObjName")
        var audio = resource("audio")
        audio.metadata = [{"attributeId": "描述", "value": "旁白"}]
        viewer.setResoureInfo(audio)
        var audioPage = item("basicAudioInfoObjName")
        verify(audioPage.visible)
        compare(item("descriptionObjName", audioPage).text, "旁白")
    }

    function test_picturePageDoesNotReload() {
        var info = resource("picture")
        info.metadata = [{"attributeId": "正题名", "value": "海报"}, {"attributeId": "描述", "value": "old"}]
        load(info)
        var page = item("basicInfoImageObjName")
        toggleEditMode()
        typeDescription(page, "x")
        toggleEditMode()
        expectAlert("保存成功")
        compare(requestBodies("/resourcemanagerservice/api/metadata/value")[0].resourceDynamicDataList[0].dynamicData,
                {"描述": "oldx"})
        compare(TestSupport.requests("/resourcemanagerservice/api/resource/get").length, 0)
        compare(item("descriptionObjName", page).text, "oldx")
    }

    // ---- Speech ----

    function search(keyword) {
        var input = item("searchInputObjName")
        mouseClick(input, 10, 10)
        keyClick(Qt.Key_A, Qt.ControlModifier)
        keyClick(Qt.Key_Delete)
        typeText(keyword)
        keyClick(Qt.Key_Return)
    }

    function counters() {
        return item("searchCurrentObjName").text + "/" + item("searchTotalObjName").text
    }

    function voiceRow(id) {
        var list = rows("voiceListObjName")
        for (var i = 0; i < list.length; ++i) {
            if (list[i].itemData.id === id)
                return list[i]
        }
        return null
    }

    function plainContent(row) {
        var content = item("contentObjName", row)
        return content.getText(0, content.length)
    }

    function test_speechSearch() {
        showTab("tabBtnVoiceObjName")
        compare(item("textLanguageObjName").text, "英语")
        tryCompare(item("voiceListObjName"), "count", 5, comesWithin)
        // Platform texts show as plain text.
        var marked = voiceRow("s4")
        compare(item("contentObjName", marked).textFormat, TextEdit.PlainText)
        compare(plainContent(marked), "<b>news</b>")

        search("news")
        compare(counters(), "1/4")
        var first = voiceRow("s1")
        verify(first.shownText.indexOf("<font color='red'>news</font>") >= 0, first.shownText)
        // The marked copy escapes the platform's text: its markup stays visible text.
        marked = voiceRow("s4")
        compare(item("contentObjName", marked).textFormat, TextEdit.RichText)
        compare(plainContent(marked), "<b>news</b>")
        compare(plainContent(voiceRow("s5")), "<i>end</i>")

        var down = item("searchDownObjName")
        var up = item("searchUpObjName")
        mouseClick(down)
        compare(counters(), "2/4")
        var third = voiceRow("s3")
        compare(third.shownText.split("color='red'").length, 2)
        verify(third.shownText.indexOf("color='red'") < third.shownText.indexOf("#A4A406"), third.shownText)
        verify(first.shownText.indexOf("red") < 0)
        mouseClick(down)
        mouseClick(down)
        compare(counters(), "4/4")
        mouseClick(down)
        compare(counters(), "4/4")
        for (var i = 0; i < 4; ++i)
            mouseClick(up)
        compare(counters(), "1/4")

        search("none")
        compare(counters(), "0/0")
        mouseClick(down)
        compare(counters(), "0/0")
        search("")
        compare(counters(), "0/0")
        compare(voiceRow("s1").shownText, "today news")

        // The text-only view shows the unmarked texts.
        search("news")
        mouseClick(item("radioTextObjName"))
        verify(item("voicePanel2ObjName").visible)
        verify(!item("voicePanel1ObjName").visible)
        var texts = item("voiceTextListObjName")
        compare(texts.itemAtIndex(0).text, "today news")
        mouseClick(item("radioTimeCodeObjName"))
        search("")
    }

    // Opens the menu of a drop-down box and clicks an entry.
    function chooseIn(box, entry) {
        mouseClick(box)
        var menu = null
        for (var i = 0; i < box.data.length; ++i) {
            if (box.data[i] instanceof Menu)
                menu = box.data[i]
        }
        tryCompare(menu, "opened", true, comesWithin)
        tryVerify(function() { return menu.itemAt(1).y > 0 }, comesWithin)
        mouseClick(menu.itemAt(entry))
        tryCompare(menu, "opened", false, comesWithin)
    }

    function exportVia(entry) {
        var box = item("exportComboObjName")
        chooseIn(box, entry)
        return box
    }

    function test_speechExports() {
        PanelSupport.useOwnDesktop(true)
        showTab("tabBtnVoiceObjName")
        search("news")
        var box = exportVia(1)
        expectAlert("导出到了您的桌面上")
        compare(box.currentIndex, 0)
        compare(box.currentText, "导出")
        exportVia(2)
        expectAlert("导出到了您的桌面上")
        exportVia(3)
        expectAlert("导出到了您的桌面上")
        compare(PanelSupport.desktopFiles(), ["voiceContent(1).txt", "voiceContent.srt", "voiceContent.txt"])
        // No marks of the search in the files.
        compare(PanelSupport.desktopFile("voiceContent.txt"), "today newssunnynews and news<b>news</b><i>end</i>")
        verify(PanelSupport.desktopFile("voiceContent(1).txt").indexOf("00:00:00:00-00:00:02:00\ntoday news\n") >= 0)
        verify(PanelSupport.desktopFile("voiceContent.srt").indexOf("1\n00:00:00,000 --> 00:00:02,000\ntoday news\n") >= 0)
        search("")

        PanelSupport.useOwnDesktop(false)
        ignoreWarning(/^export open fail: /)
        exportVia(1)
        expectAlert("导出失败")
        compare(box.currentIndex, 0)

        viewer.setVoiceInfo([], "普通话")
        exportVia(3)
        expectAlert("没数据,不能导出")
        compare(box.currentIndex, 0)
        PanelSupport.useOwnDesktop(true)
    }

    function test_speechEdits() {
        showTab("tabBtnVoiceObjName")
        tryCompare(item("voiceListObjName"), "count", 5, comesWithin)
        toggleEditMode()
        // Opening and closing an editor without typing queues nothing.
        var untouched = voiceRow("s1")
        mouseClick(item("modifyBtnObjName", untouched))
        verify(item("contentEditObjName", untouched).visible)
        mouseClick(item("modifyBtnObjName", untouched))
        compare(viewer.shouldEditVoiceList, [])
        var row = voiceRow("s2")
        mouseClick(item("modifyBtnObjName", row))
        var editor = item("contentEditObjName", row)
        verify(editor.visible)
        compare(editor.text, "sunny")
        mouseClick(editor, editor.width - 5, 10)
        keyClick(Qt.Key_End)
        typeText("!")
        compare(viewer.shouldEditVoiceList, [{"id": "s2", "inPointChange": 2000, "outPointChange": 4000,
                                              "contentChange": "sunny!"}])

        // Deletions under a search take out the rows the user chose, also the second time.
        search("news")
        mouseClick(item("deleteBtnObjName", voiceRow("s3")))
        confirm()
        compare(viewer.voiceInfoModelList.map(function(v) { return v.id }), ["s1", "s2", "s4", "s5"])
        compare(counters(), "1/2")
        mouseClick(item("deleteBtnObjName", voiceRow("s4")))
        confirm()
        compare(viewer.voiceInfoModelList.map(function(v) { return v.id }), ["s1", "s2", "s5"])
        compare(rows("voiceListObjName").map(function(r) { return r.itemData.id }), ["s1", "s2", "s5"])
        compare(counters(), "1/1")
        // A cancelled deletion changes nothing.
        mouseClick(item("deleteBtnObjName", voiceRow("s5")))
        var dialog = confirmDialog()
        tryCompare(dialog, "opened", true, comesWithin)
        mouseClick(buttonWithText(dialog.contentItem, "取消"))
        tryCompare(dialog, "opened", false, comesWithin)
        compare(viewer.voiceInfoModelList.length, 3)

        toggleEditMode()
        var removal = requestBodies("/resourcemanagerservice/api/resource/intelcatalogdata/remove")
        compare(removal.length, 1)
        compare(removal[0].datalist, [{"type": "ResourceInfoVoice", "datalist": [{"id": "s3"}, {"id": "s4"}]}])
        var update = requestBodies("/resourcemanagerservice/api/resource/intelcatalogdata/updateIntelMetadataBatch")
        compare(update[0].datalist, [{"type": "ResourceInfoVoice", "datalist": [
                    {"id": "s2", "inPointChange": 2000, "outPointChange": 4000, "contentChange": "sunny!"}]}])
        expectAlert("保存成功")
        // The saved text stands in the list and in the row, unmarked.
        compare(viewer.voiceInfoModelList[1].rawcontent, "sunny!")
        compare(plainContent(voiceRow("s2")), "sunny!")
        search("")
    }

    function openVoiceEditor(id) {
        var row = voiceRow(id)
        mouseClick(item("modifyBtnObjName", row))
        var editor = item("contentEditObjName", row)
        verify(editor.visible)
        mouseClick(editor, editor.width - 5, 10)
        keyClick(Qt.Key_End)
        return row
    }

    // The OCR line's edit button: opens the line, or confirms what its field holds.
    function ocrEditButton(row) {
        return item("ocrModifyObjName", row)
    }

    function test_editTakenBack_data() {
        return [{tag: "speech"}, {tag: "ocr"}]
    }

    // A text typed and deleted again, or edited back to the stored text, is no edit: nothing is
    // saved and the row shows the stored text.
    function test_editTakenBack(data) {
        var speech = data.tag === "speech"
        showTab(speech ? "tabBtnVoiceObjName" : "tabBtnOcrObjName")
        tryCompare(item(speech ? "voiceListObjName" : "ocrTitlesListObjName"), "count", speech ? 5 : 2, comesWithin)
        toggleEditMode()
        if (speech) {
            var row = openVoiceEditor("s2")
            typeText("Z")
            compare(viewer.shouldEditVoiceList.length, 1)
            keyClick(Qt.Key_Backspace)
            compare(item("contentEditObjName", row).text, "sunny")
            compare(viewer.shouldEditVoiceList, [])
            mouseClick(item("modifyBtnObjName", row))
        } else {
            var first = rows("ocrTitlesListObjName")[0]
            var field = item("ocrEditObjName", first)
            mouseClick(ocrEditButton(first))
            mouseClick(field, field.width - 5, 10)
            keyClick(Qt.Key_End)
            typeText("Z")
            mouseClick(ocrEditButton(first))
            compare(viewer.shouldEditOcrList.length, 1)
            compare(item("ocrTextObjName", first).text, "晚间新闻Z")
            // Opened again, the field holds the queued text; back to the stored one, confirmed.
            mouseClick(ocrEditButton(first))
            compare(field.text, "晚间新闻Z")
            mouseClick(field, field.width - 5, 10)
            keyClick(Qt.Key_End)
            keyClick(Qt.Key_Backspace)
            mouseClick(ocrEditButton(first))
            compare(viewer.shouldEditOcrList, [])
            compare(item("ocrTextObjName", first).text, "晚间新闻")
        }
        toggleEditMode()
        compare(viewer.inEditMode, false)
        compare(TestSupport.requests("/resourcemanagerservice/api/resource/intelcatalogdata/updateIntelMetadataBatch")
                .length, 0)
        compare(alertDialog().visible, false)
        if (speech)
            compare(plainContent(voiceRow("s2")), "sunny")
    }

    function test_openedEditorTakesTheKeys_data() {
        return [{tag: "speech"}, {tag: "ocr"}]
    }

    // The edit button opens the editor ready for typing: the keys go to it, at the end of its
    // text, not to the field that had them before.
    function test_openedEditorTakesTheKeys(data) {
        var speech = data.tag === "speech"
        showTab(speech ? "tabBtnVoiceObjName" : "tabBtnOcrObjName")
        tryCompare(item(speech ? "voiceListObjName" : "ocrTitlesListObjName"), "count", speech ? 5 : 2, comesWithin)
        // The speech search field holds the keys, as after a search.
        var searchInput = item("searchInputObjName", item("voiceInfoObjName"))
        if (speech) {
            mouseClick(searchInput, 10, 10)
            verify(searchInput.activeFocus)
        }
        toggleEditMode()
        if (speech) {
            var row = voiceRow("s2")
            mouseClick(item("modifyBtnObjName", row))
            typeText("!")
            compare(item("contentEditObjName", row).text, "sunny!")
            compare(viewer.shouldEditVoiceList.length, 1)
        } else {
            var first = rows("ocrTitlesListObjName")[0]
            mouseClick(ocrEditButton(first))
            typeText("Z")
            compare(item("ocrEditObjName", first).text, "晚间新闻Z")
            mouseClick(ocrEditButton(first))
            compare(viewer.shouldEditOcrList.length, 1)
        }
        compare(searchInput.text, "")
        toggleEditMode()
        expectAlert("保存成功")
    }

    // A queued speech edit stands in its row once the editor closes, until it is saved or edit
    // mode ends without a save.
    function test_speechEditShownUntilSaved() {
        showTab("tabBtnVoiceObjName")
        tryCompare(item("voiceListObjName"), "count", 5, comesWithin)
        toggleEditMode()
        var row = openVoiceEditor("s2")
        typeText("!")
        mouseClick(item("modifyBtnObjName", row))
        verify(!item("contentEditObjName", row).visible)
        compare(plainContent(row), "sunny!")
        // Closed and opened again, the editor goes on from the queued text.
        mouseClick(item("modifyBtnObjName", row))
        compare(item("contentEditObjName", row).text, "sunny!")
        mouseClick(item("modifyBtnObjName", row))

        // The resource loaded again ends edit mode without a save: the stored text is back.
        TestSupport.loadResourceDetail()
        compare(viewer.inEditMode, false)
        compare(viewer.shouldEditVoiceList, [])
        compare(plainContent(voiceRow("s2")), "sunny")
    }

    // A confirmed OCR edit stays in its line when other texts or items are deleted, and the line
    // is as high as the edited text.
    function test_ocrEditShownUntilSaved() {
        showTab("tabBtnOcrObjName")
        tryCompare(item("ocrTitlesListObjName"), "count", 2, comesWithin)
        toggleEditMode()
        var first = rows("ocrTitlesListObjName")[0]
        var field = item("ocrEditObjName", first)
        mouseClick(ocrEditButton(first))
        mouseClick(field, field.width - 5, 10)
        keyClick(Qt.Key_End)
        typeText("ABCDEFGHIJKLMNOP")
        mouseClick(ocrEditButton(first))
        var edited = "晚间新闻ABCDEFGHIJKLMNOP"
        var lineHeight = edited.length / 11 * 30
        compare(item("ocrTextObjName", first).text, edited)
        compare(item("ocrLineObjName", first).height, lineHeight)
        compare(first.height, 10 + lineHeight + 30)

        // The item's other text goes: the line is built again.
        var column = item("ocrLineObjName", first).parent
        var lines = []
        for (var i = 0; i < column.children.length; ++i) {
            if (column.children[i].objectName === "ocrLineObjName")
                lines.push(column.children[i])
        }
        compare(lines.length, 2)
        mouseClick(item("ocrDeleteObjName", lines[1]))
        confirm()
        compare(first.height, 10 + lineHeight)
        compare(item("ocrTextObjName", first).text, edited)
        // Another item's last text goes: the item takes no room until the platform has it no more.
        mouseClick(item("ocrDeleteObjName", rows("ocrTitlesListObjName")[1]))
        confirm()
        compare(rows("ocrTitlesListObjName")[1].height, 0)
        verify(!rows("ocrTitlesListObjName")[1].visible)
        first = rows("ocrTitlesListObjName")[0]
        compare(item("ocrTextObjName", first).text, edited)
        compare(first.height, 10 + lineHeight)

        toggleEditMode()
        var update = requestBodies("/resourcemanagerservice/api/resource/intelcatalogdata/updateIntelMetadataBatch")
        compare(update.length, 1)
        compare(update[0].datalist[0].datalist, [{"id": "o1", "inPointChange": 4000, "outPointChange": 6000,
                                                  "index": 0, "contentChange": edited}])
        expectAlert("保存成功")
    }

    // A catalogue whose speech list is that of the fixture with more items after it.
    function speechCatalogue(extra) {
        var catalogue = TestSupport.fixture("catalogue")
        catalogue.voiceInfo = catalogue.voiceInfo.concat(extra)
        PanelSupport.setCatalogue(catalogue)
        viewer.resModel.loadIntelCatalogdata(false)
    }

    // The text-only view takes over saved texts, and each of its rows is as high as its text.
    function test_speechTextView() {
        var longText = "a long line of speech that wraps over more than one line of the text view, "
                   + "and then some more words\nand a second line"
        speechCatalogue([{"id": "s6", "inPoint": 10000, "outPoint": 12000, "content": longText}])
        showTab("tabBtnVoiceObjName")
        tryCompare(item("voiceListObjName"), "count", 6, comesWithin)
        toggleEditMode()
        var row = openVoiceEditor("s2")
        typeText("!")
        mouseClick(item("modifyBtnObjName", row))
        toggleEditMode()
        expectAlert("保存成功")

        mouseClick(item("radioTextObjName"))
        verify(item("voicePanel2ObjName").visible)
        var texts = rows("voiceTextListObjName")
        compare(texts.length, 6)
        compare(texts[1].text, "sunny!")
        compare(texts[5].text, longText)
        for (var i = 0; i < texts.length; ++i) {
            verify(texts[i].height >= texts[i].contentHeight, "row " + i + " is lower than its text")
            if (i > 0)
                verify(texts[i].y >= texts[i - 1].y + texts[i - 1].height, "row " + i + " overlaps the one above")
        }
        verify(texts[5].lineCount > 2)
        mouseClick(item("radioTimeCodeObjName"))
    }

    // A save during a search keeps the list where the user scrolled it.
    function test_speechSaveKeepsPosition() {
        var extra = []
        for (var i = 6; i <= 40; ++i)
            extra.push({"id": "s" + i, "inPoint": i * 2000, "outPoint": i * 2000 + 2000, "content": "news item " + i})
        speechCatalogue(extra)
        showTab("tabBtnVoiceObjName")
        var list = item("voiceListObjName")
        tryCompare(list, "count", 40, comesWithin)
        search("news")
        mouseMove(list, list.width / 2, list.height / 2)
        for (var k = 0; k < 8; ++k)
            mouseWheel(list, list.width / 2, list.height / 2, 0, -120)
        tryVerify(function() { return !list.moving && list.contentY > 300 }, comesWithin)
        var before = list.contentY
        toggleEditMode()
        // The rows scrolled to are made while the window draws: on a busy machine, a while later.
        var shown = null
        tryVerify(function() {
            shown = list.itemAt(list.width / 2, list.contentY + list.height / 2)
            return shown !== null
        }, comesWithin, "no row in the middle of the list")
        var row = openVoiceEditor(shown.itemData.id)
        typeText("!")
        mouseClick(item("modifyBtnObjName", row))
        toggleEditMode()
        expectAlert("保存成功")
        verify(Math.abs(list.contentY - before) < 60, "the list moved from " + before + " to " + list.contentY)
        search("")
    }

    // ---- OCR ----

    function test_ocrLogoAndExport() {
        PanelSupport.useOwnDesktop(true)
        showTab("tabBtnOcrObjName")
        tryCompare(item("ocrTitlesListObjName"), "count", 2, comesWithin)
        // Platform texts are plain text.
        compare(item("ocrTextObjName", rows("ocrTitlesListObjName")[1]).text, "<i>字幕</i>")
        mouseClick(item("radioLogoObjName"))
        mouseClick(item("radioLogoObjName"))
        var loads = TestSupport.requests("/resourcemanagerservice/api/resource/intelcatalogdata/")
        compare(loads.length, 2)
        verify(loads[0].query.indexOf("type=tv_logos,logos") >= 0, loads[0].query)
        verify(item("ocrLogoPanelObjName").visible)
        tryCompare(item("ocrLogoListObjName"), "count", 1, comesWithin)

        mouseClick(item("ocrExportObjName"))
        expectAlert("导出到了您的桌面上")
        compare(PanelSupport.desktopFile("OCRContent.txt"), "时码：00:00:00:00-00:00:08:00\n类型：频道\n内容：台标\n")

        viewer.setOcrLogoInfo([])
        mouseClick(item("ocrExportObjName"))
        expectAlert("没数据,不能导出")
        mouseClick(item("radioTitlesObjName"))
        verify(item("ocrTitlesPanelObjName").visible)
    }

    function test_ocrEditAndDelete() {
        showTab("tabBtnOcrObjName")
        tryCompare(item("ocrTitlesListObjName"), "count", 2, comesWithin)
        var first = rows("ocrTitlesListObjName")[0]
        compare(first.height, 10 + 30 + 30)
        toggleEditMode()
        var edit = findChild(first, "ocrModifyObjName")
        mouseClick(edit)
        var field = item("ocrEditObjName", first)
        tryCompare(field, "visible", true, comesWithin)
        mouseClick(field, field.width - 5, 10)
        keyClick(Qt.Key_End)
        typeText("A")
        mouseClick(edit)
        compare(viewer.shouldEditOcrList, [{"id": "o1", "inPointChange": 4000, "outPointChange": 6000, "index": 0,
                                            "contentChange": "晚间新闻A"}])
        compare(item("ocrTextObjName", first).text, "晚间新闻A")

        // One of two details: the row gets shorter; the last detail: the item goes.
        mouseClick(findChild(first, "ocrDeleteObjName"))
        confirm()
        compare(viewer.ocrInfoModelList.length, 2)
        compare(first.height, 10 + 30)
        var second = rows("ocrTitlesListObjName")[1]
        mouseClick(item("ocrDeleteObjName", second))
        confirm()
        compare(second.height, 0)
        verify(!second.visible)
        compare(viewer.shouldRemovedOcrIdList.length, 2)
        toggleEditMode()
        var removal = requestBodies("/resourcemanagerservice/api/resource/intelcatalogdata/remove")
        compare(removal[0].datalist[0].type, "ResourceInfoOcr")
        compare(removal[0].datalist[0].datalist.map(function(d) { return d.id + ":" + d.index }), ["o1:0", "o2:0"])
        expectAlert("保存成功")
    }

    // ---- Faces ----

    function faceIds() {
        return rows("faceListObjName").map(function(row) { return row.itemData.id })
    }

    function test_faceFilters() {
        showTab("tabBtnFaceObjName")
        compare(faceIds(), ["f1", "f2", "f3"])
        var names = rows("faceListObjName").map(function(row) { return item("faceNameObjName", row).text })
        compare(names, ["张三", "李四五六...", "未命名"])
        mouseClick(item("recFaceAllObjName"))
        compare(faceIds(), ["f1", "f2", "f3", "f4", "f5"])
        compare(item("faceStatusObjName", rows("faceListObjName")[4]).text, "")
        mouseClick(item("recFaceUnKnonwObjName"))
        compare(faceIds(), ["f4"])
        compare(item("faceNameObjName", rows("faceListObjName")[0]).text, "<b>路...")
        compare(item("faceStatusObjName", rows("faceListObjName")[0]).text, "未知")

        // The arrow zone of the known chip opens the group menu; elsewhere it shows the known.
        var known = item("recFaceKnonwObjName")
        mouseClick(known, 90, 13)
        var menu = findChild(viewer, "knownFaceMenuObjName")
        tryCompare(menu, "opened", true, comesWithin)
        tryVerify(function() { return menu.itemAt(1).y > 0 }, comesWithin)
        mouseClick(menu.itemAt(2))
        tryCompare(menu, "opened", false, comesWithin)
        compare(faceIds(), ["f2"])
        mouseClick(item("recFaceUnKnonwObjName"))
        mouseClick(known, 100, 13)
        compare(menu.opened, false)
        compare(faceIds(), ["f1", "f2", "f3"])
        compare(menu.currentSelectIndex, 0)
    }

    function test_faceSave() {
        showTab("tabBtnFaceObjName")
        var row = rows("faceListObjName")[1]
        compare(row.itemData.id, "f2")
        mouseClick(item("faceEditBtnObjName", row))
        var name = item("faceNameObjName", row)
        compare(name.text, "李四五六七")
        mouseClick(name, name.width - 3, 15)
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_Backspace)
        var combo = item("faceGroupComboObjName", row)
        compare(combo.currentText, "敏感")
        chooseIn(combo, 2)
        mouseClick(item("faceDelBtnObjName", row))
        expectAlert("操作成功")
        var body = requestBodies("/resourcemanagerservice/api/resource/intelcatalogdata/updateIntelMetadataBatch")
        compare(body.length, 1)
        var face = body[0].datalist[0].datalist[0]
        compare(face.faceName, "李四五六")
        compare(face.groupType, 2)
        compare(face.version, 1)
        compare(viewer.faceInfoModelList[1].faceName, "李四五六")
        compare(viewer.faceInfoModelList[1].groupType, 2)

        // A refused save keeps the face as it was; the row stays in editing, marked as not
        // saved, until the user gives up.
        reply("update", "{}")
        row = rows("faceListObjName")[0]
        mouseClick(item("faceEditBtnObjName", row))
        mouseClick(item("faceDelBtnObjName", row))
        expectAlert("操作失败:平台未接受该修改")
        compare(viewer.faceInfoModelList[0].version, 0)
        verify(row.inModifyMode)
        compare(item("faceSaveNoteObjName", row).text, "未保存")
        mouseClick(item("faceEditBtnObjName", row))
        verify(!row.inModifyMode)
        compare(item("faceStatusObjName", row).text, "重要")
    }

    function test_faceSegmentDeletion() {
        showTab("tabBtnFaceObjName")
        var row = rows("faceListObjName")[0]
        compare(row.height, 30 * 2 + 30)
        var segments = item("faceSegmentsObjName", row)
        var second = segments.children[1]
        mouseMove(second, 20, 15)
        var remove = item("faceSegmentDeleteObjName", second)
        tryCompare(remove, "visible", true, comesWithin)
        mouseMove(remove)
        mouseClick(remove)
        confirm()
        var body = requestBodies("/resourcemanagerservice/api/resource/intelcatalogdata/remove")
        compare(body[0].rootId, "root1")
        compare(body[0].datalist, [{"type": "ResourceInfoFace", "datalist": [
                    {"id": "f1", "faceName": "张三", "faceId": "p1", "index": 175}]}])
        expectAlert("删除成功")
        compare(viewer.faceInfoModelList[0].faceDetails.length, 1)
        // Another face starting at a frame of its own keeps its segments.
        compare(viewer.faceInfoModelList[2].faceDetails.length, 1)
    }

    // The edit buttons of a face row stay clear of its segments: a click on a label acts on it.
    function test_faceRowButtonsClear() {
        showTab("tabBtnFaceObjName")
        var row = rows("faceListObjName")[0]
        var remove = item("faceDelBtnObjName", row)
        var segments = item("faceSegmentsObjName", row)
        var left = remove.mapToItem(row, 0, 0).x
        for (var i = 0; i < segments.children.length; ++i) {
            var line = segments.children[i]
            if (line.objectName === "faceSegmentObjName")
                verify(line.mapToItem(row, line.width, 0).x <= left, "segment " + i + " reaches the edit buttons")
        }
        mouseClick(remove, 2, remove.height / 2)
        var dialog = confirmDialog()
        tryCompare(dialog, "opened", true, comesWithin)
        compare(dialog.operationId, "删除人脸数据")
        mouseClick(buttonWithText(dialog.contentItem, "取消"))
        tryCompare(dialog, "opened", false, comesWithin)
        var revise = item("faceEditBtnObjName", row)
        mouseClick(revise, 2, revise.height / 2)
        verify(row.inModifyMode)
        mouseClick(revise, revise.width / 2, revise.height / 2)
        verify(!row.inModifyMode)
    }

    // A picture: no radio buttons, the titles list alone, texts 30 from the left, wide editors.
    function test_ocrPicture() {
        var info = resource("picture")
        info.metadata = [{"attributeId": "正题名", "value": "海报"}]
        load(info)
        showTab("tabBtnOcrObjName")
        compare(item("radioLogoObjName").visible, false)
        compare(item("radioTitlesObjName").visible, false)
        verify(item("ocrExportObjName").visible)
        verify(item("ocrTitlesPanelObjName").visible)
        var row = rows("ocrTitlesListObjName")[0]
        compare(item("ocrTimeCodeObjName", row).visible, false)
        toggleEditMode()
        mouseClick(item("ocrModifyObjName", row))
        compare(item("ocrEditObjName", row).width, 360)
        toggleEditMode()
    }

    // The portrait shows in a circle on the row's colour; the video area's corners are rounded
    // on the window's.
    function test_roundedPortraitAndVideoArea() {
        showTab("tabBtnFaceObjName")
        var row = rows("faceListObjName")[0]
        tryCompare(item("faceImageObjName", row), "status", Image.Ready, comesWithin)
        // Pixels of an item, from a shot of the whole window.
        var shot = grabImage(viewer.contentItem)
        var pixelOf = function(target, x, y) {
            var at = target.mapToItem(viewer.contentItem, x, y)
            return shot.pixel(Math.floor(at.x), Math.floor(at.y))
        }
        var icon = item("faceIconObjName", row)
        var face = Qt.rgba(200 / 255, 160 / 255, 120 / 255, 1)
        for (var corner of [[1, 1], [51, 1], [1, 51], [51, 51]])
            verify(Qt.colorEqual(pixelOf(icon, corner[0], corner[1]), row.color), "corner " + corner)
        for (var inside of [[26, 26], [26, 1], [1, 26], [51, 26], [26, 51]])
            verify(Qt.colorEqual(pixelOf(icon, inside[0], inside[1]), face), "inside " + inside)

        var area = item("recVideoObjName")
        verify(Qt.colorEqual(pixelOf(area, 0, 0), viewer.config.themeColor))
        verify(Qt.colorEqual(pixelOf(area, area.width - 1, area.height - 1), viewer.config.themeColor))
        verify(Qt.colorEqual(pixelOf(area, 4, 0), "black"))
    }

    function test_faceWithoutEditRight_data() {
        return [
            {tag: "may edit", canEdit: true, productLib: true, margins: [19, 10, 28]},
            {tag: "no edit right", canEdit: false, productLib: true, margins: [19, 10, 28]},
            {tag: "asset library", canEdit: true, productLib: false, margins: [30, 20, 38]}
        ]
    }
    function test_faceWithoutEditRight(data) {
        viewer.setUserCanEdit(data.canEdit)
        viewer.isProductLib = data.productLib
        showTab("tabBtnFaceObjName")
        var row = rows("faceListObjName")[0]
        var editable = data.canEdit && data.productLib
        compare(item("faceDelBtnObjName", row).parent.visible, editable)
        var icon = item("faceIconObjName", row)
        var name = item("faceNameObjName", row)
        var status = item("faceStatusObjName", row)
        var segments = item("faceSegmentsObjName", row)
        compare([icon.x, status.x - name.x - name.width, segments.x - status.x - status.width], data.margins)
        var segment = segments.children[0]
        mouseMove(segment, 20, 15)
        compare(item("faceSegmentDeleteObjName", segment).visible, editable)
        viewer.setUserCanEdit(true)
    }

    function test_faceCancel() {
        showTab("tabBtnFaceObjName")
        var row = rows("faceListObjName")[1]
        mouseClick(item("faceEditBtnObjName", row))
        var name = item("faceNameObjName", row)
        compare(name.readOnly, false)
        mouseClick(name, name.width - 3, 15)
        keyClick(Qt.Key_End)
        typeText("x")
        keyClick(Qt.Key_Return)
        mouseClick(item("faceEditBtnObjName", row))
        compare(name.text, "李四五六...")
        compare(name.readOnly, true)
        compare(TestSupport.requests("/resourcemanagerservice/api/resource/intelcatalogdata/updateIntelMetadataBatch").length, 0)
    }

    // A portrait that does not load gives way to the built-in one.
    function test_facePortraitFallback() {
        var faces = TestSupport.fixture("catalogue").faceInfo
        faces[0].imageUrl = TestSupport.serverUrl() + "/media/missing.png"
        viewer.setFaceInfo(faces)
        TestSupport.clearLog()
        ignoreWarning(/missing\.png/)
        showTab("tabBtnFaceObjName")
        var image = item("faceImageObjName", rows("faceListObjName")[0])
        tryCompare(image, "source", "qrc:/images/face-icon.png", comesWithin)
        tryCompare(image, "status", Image.Ready, comesWithin)
        verify(TestSupport.logLines().indexOf("Icon onStatusChanged status Error") >= 0)
    }

    // ---- Edits the platform does not answer or refuses ----

    // A face save waits while the user goes to another tab, which destroys the face rows: the
    // viewer lives on, the row built again shows the wait, and the time-out ends it as not saved.
    function test_faceSaveWaitsAcrossTabs() {
        TestSupport.setRequestTimeout(4000)
        TestSupport.setFault(updatePath, "stall")
        ignoreWarning(/^request timed out:/)
        showTab("tabBtnFaceObjName")
        var row = faceRow("f2")
        mouseClick(item("faceEditBtnObjName", row))
        var name = item("faceNameObjName", row)
        mouseClick(name, name.width - 3, 15)
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_Backspace)
        whenSent(updatePath, function() { showTab("tabBtnVoiceObjName") })
        mouseClick(item("faceDelBtnObjName", row))
        tryVerify(function() { return !onceSent.running }, comesWithin, "the save was not sent")
        verify(item("voiceInfoObjName").visible)
        showTab("tabBtnFaceObjName")
        row = faceRow("f2")
        verify(row.inModifyMode)
        compare(item("faceNameObjName", row).text, "李四五六")
        compare(item("faceDelBtnObjName", row).text, "保存中")
        compare(item("faceSaveNoteObjName", row).text, "保存中...")
        // The wider label takes nothing from the time codes.
        var segment = item("faceSegmentTextObjName", row)
        compare(segment.text, "00:00:05:00-00:00:06:00")
        compare(segment.truncated, false)
        expectAlert("操作失败:平台无应答")
        // The platform's name stays the face's; the typed one waits for another try.
        compare(viewer.faceInfoModelList[1].faceName, "李四五六七")
        compare(item("faceSaveNoteObjName", row).text, "未保存")
        compare(item("faceNameObjName", row).text, "李四五六")
        TestSupport.clearFaults()
        mouseClick(item("faceDelBtnObjName", row))
        expectAlert("操作成功")
        compare(viewer.faceInfoModelList[1].faceName, "李四五六")
    }

    function test_faceSaveRefused_data() {
        return faultRows()
    }

    // A refused save: the row shows the platform's face again once the user gives up, and 修订
    // starts from the face's group, not from the choice of the refused save.
    function test_faceSaveRefused(data) {
        TestSupport.setRequestTimeout(data.fault === "stall" ? 3000 : 0)
        TestSupport.setFault(updatePath, data.fault)
        if (data.fault === "stall")
            ignoreWarning(/^request timed out:/)
        showTab("tabBtnFaceObjName")
        var row = faceRow("f1")
        mouseClick(item("faceEditBtnObjName", row))
        var name = item("faceNameObjName", row)
        mouseClick(name, name.width - 3, 15)
        keyClick(Qt.Key_End)
        typeText("X")
        var combo = item("faceGroupComboObjName", row)
        chooseIn(combo, 2)
        mouseClick(item("faceDelBtnObjName", row))
        expectAlert("操作失败:" + data.reason)
        compare(viewer.faceInfoModelList[0].faceName, "张三")
        compare(viewer.faceInfoModelList[0].groupType, 0)
        if (row.inModifyMode)
            mouseClick(item("faceEditBtnObjName", row))
        compare(item("faceNameObjName", row).text, "张三")
        compare(item("faceStatusObjName", row).text, "重要")
        mouseClick(item("faceEditBtnObjName", row))
        compare(combo.currentText, "重要")
        TestSupport.clearFaults()
        TestSupport.clearRequests()
        mouseClick(item("faceDelBtnObjName", row))
        expectAlert("操作成功")
        compare(requestBodies(updatePath)[0].datalist[0].datalist[0].groupType, 0)
    }

    function test_speechRemovalRefused_data() {
        return faultRows()
    }

    // A speech deletion the platform does not confirm is told, and the row comes back where it
    // was.
    function test_speechRemovalRefused(data) {
        TestSupport.setRequestTimeout(data.fault === "stall" ? 3000 : 0)
        TestSupport.setFault(removePath, data.fault)
        if (data.fault === "stall")
            ignoreWarning(/^request timed out:/)
        showTab("tabBtnVoiceObjName")
        tryCompare(item("voiceListObjName"), "count", 5, comesWithin)
        toggleEditMode()
        mouseClick(item("deleteBtnObjName", voiceRow("s3")))
        confirm()
        compare(viewer.voiceInfoModelList.map(function(v) { return v.id }), ["s1", "s2", "s4", "s5"])
        mouseClick(item("editBtnObjName"))
        if (data.fault === "stall")
            verify(item("commitWaitObjName").visible)
        expectAlert("删除失败:" + data.reason)
        tryVerify(function() { return !viewer.committingEdits }, comesWithin)
        verify(!item("commitWaitObjName").visible)
        compare(viewer.voiceInfoModelList.map(function(v) { return v.id }), ["s1", "s2", "s3", "s4", "s5"])
        compare(rows("voiceListObjName").map(function(r) { return r.itemData.id }), ["s1", "s2", "s3", "s4", "s5"])
    }

    function test_speechEditRefused_data() {
        return faultRows()
    }

    // A speech edit shows that it waits; refused, the row shows the platform's text marked as
    // not saved, and the next edit mode offers the typed text again.
    function test_speechEditRefused(data) {
        TestSupport.setRequestTimeout(data.fault === "stall" ? 3000 : 0)
        TestSupport.setFault(updatePath, data.fault)
        if (data.fault === "stall")
            ignoreWarning(/^request timed out:/)
        showTab("tabBtnVoiceObjName")
        tryCompare(item("voiceListObjName"), "count", 5, comesWithin)
        toggleEditMode()
        var row = openVoiceEditor("s2")
        typeText("!")
        mouseClick(item("editBtnObjName"))
        var note = item("voiceSaveNoteObjName", voiceRow("s2"))
        if (data.fault === "stall") {
            compare(plainContent(voiceRow("s2")), "sunny!")
            verify(note.visible)
            compare(note.text, "保存中...")
        }
        expectAlert("保存失败:" + data.reason)
        tryVerify(function() { return !viewer.committingEdits }, comesWithin)
        compare(plainContent(voiceRow("s2")), "sunny")
        verify(note.visible)
        compare(note.text, "未保存")
        compare(viewer.voiceInfoModelList[1].rawcontent, "sunny")

        TestSupport.clearFaults()
        toggleEditMode()
        compare(viewer.shouldEditVoiceList.map(function(e) { return e.contentChange }), ["sunny!"])
        compare(plainContent(voiceRow("s2")), "sunny!")
        toggleEditMode()
        expectAlert("保存成功")
        compare(plainContent(voiceRow("s2")), "sunny!")
        verify(!note.visible)
    }

    // An OCR edit the platform does not answer: the line shows the wait, then the platform's
    // text marked as not saved.
    function test_ocrEditWaitsAndIsRefused() {
        TestSupport.setRequestTimeout(3000)
        TestSupport.setFault(updatePath, "stall")
        ignoreWarning(/^request timed out:/)
        showTab("tabBtnOcrObjName")
        tryCompare(item("ocrTitlesListObjName"), "count", 2, comesWithin)
        toggleEditMode()
        var first = rows("ocrTitlesListObjName")[0]
        mouseClick(ocrEditButton(first))
        var field = item("ocrEditObjName", first)
        mouseClick(field, field.width - 5, 10)
        keyClick(Qt.Key_End)
        typeText("A")
        mouseClick(ocrEditButton(first))
        mouseClick(item("editBtnObjName"))
        var note = item("ocrSaveNoteObjName", first)
        compare(item("ocrTextObjName", first).text, "晚间新闻A")
        verify(note.visible)
        compare(note.text, "保存中...")
        expectAlert("保存失败:平台无应答")
        tryVerify(function() { return !viewer.committingEdits }, comesWithin)
        first = rows("ocrTitlesListObjName")[0]
        compare(item("ocrTextObjName", first).text, "晚间新闻")
        note = item("ocrSaveNoteObjName", first)
        verify(note.visible)
        compare(note.text, "未保存")
        // Clear of the list's scroll bar, which stands over the rows' right edge.
        var list = item("ocrTitlesListObjName")
        var at = note.mapToItem(list, 0, 0)
        verify(at.x >= 0 && at.x + note.width <= list.width - list.ScrollBar.vertical.width,
               "the note lies under the scroll bar: " + at.x + " + " + note.width + " of " + list.width)
    }

    // The hovered segment's delete button stands beside its time code, not on it.
    function test_segmentDeleteBesideTimeCode() {
        showTab("tabBtnFaceObjName")
        var row = faceRow("f1")
        var segments = item("faceSegmentsObjName", row)
        var line = segments.children[0]
        mouseMove(line, 20, 15)
        var remove = item("faceSegmentDeleteObjName", line)
        tryCompare(remove, "visible", true, comesWithin)
        var text = item("faceSegmentTextObjName", line)
        compare(text.truncated, false)
        compare(text.text, "00:00:04:00-00:00:06:00")
        verify(remove.x + remove.width <= text.x || remove.x >= text.x + text.implicitWidth,
               "the button covers the time code")
        // Under the pointer the button stays, and a click on it asks for the deletion.
        mouseMove(remove)
        verify(remove.visible)
        mouseClick(remove)
        var dialog = confirmDialog()
        tryCompare(dialog, "opened", true, comesWithin)
        compare(dialog.operationId, "删除时码段")
        mouseClick(buttonWithText(dialog.contentItem, "取消"))
        tryCompare(dialog, "opened", false, comesWithin)
        verify(line.mapToItem(row, line.width, 0).x <= item("faceDelBtnObjName", row).mapToItem(row, 0, 0).x)
    }

    // ---- Edits answered after another resource was opened ----

    readonly property string metadataPath: "/resourcemanagerservice/api/metadata/value"
    property bool handedOver: false

    // 彩条测试: the same item ids as the first resource, with texts of its own.
    function otherResource() {
        var info = describedVideo("彩条测试")
        info.id = "v2"
        info.metadata[1].value = "彩条描述"
        return info
    }

    function otherCatalogue() {
        var catalogue = TestSupport.fixture("catalogue")
        catalogue.voiceInfo.forEach(function(voice) { voice.content = "彩条 " + voice.content })
        catalogue.ocrInfo.forEach(function(ocr) {
            ocr.ocrDetails.forEach(function(detail) { detail.content = "彩条" + detail.content })
        })
        catalogue.faceInfo.forEach(function(face) { face.resourceId = "v2" })
        return catalogue
    }

    // The user opens 彩条测试 from the library: the running viewer takes it over.
    function openOtherResource() {
        TestSupport.setPlatformResource(otherResource())
        PanelSupport.setCatalogueOf("v2", otherCatalogue())
        handedOver = true
        TestSupport.handOver(launch.replace("resourceId=v1", "resourceId=v2"))
        compare(viewer.mResInfo.id, "v2")
    }

    function backToTheFirstResource() {
        if (!handedOver)
            return
        handedOver = false
        TestSupport.clearFaults()
        PanelSupport.setCatalogueOf("v2", {})
        TestSupport.setPlatformResource(describedVideo("晚间新闻"))
        TestSupport.handOver(launch)
    }

    function voiceTexts() {
        return rows("voiceListObjName").map(function(row) { return row.itemData.id + ":" + plainContent(row) })
    }

    function ocrTexts() {
        var texts = []
        rows("ocrTitlesListObjName").forEach(function(row) {
            findLines(row).forEach(function(line) {
                if (line.visible && row.visible)
                    texts.push(item("ocrTextObjName", line).text)
            })
        })
        return texts
    }

    function findLines(row) {
        var column = item("ocrLineObjName", row).parent
        var lines = []
        for (var i = 0; i < column.children.length; ++i) {
            if (column.children[i].objectName === "ocrLineObjName")
                lines.push(column.children[i])
        }
        return lines
    }

    // Nothing of the first resource's edit shows on the one shown now.
    function verifyNothingCarriedOver(kind) {
        if (kind.indexOf("face") === 0) {
            showTab("tabBtnFaceObjName")
            var face = faceRow("f2")
            verify(face, "the other resource's face is gone")
            verify(!face.inModifyMode, "the other resource's face is being edited")
            compare(item("faceNameObjName", face).text, "李四五六...")
            compare(item("faceDelBtnObjName", face).text, "删除")
        } else if (kind === "description") {
            var page = item("basicInfoObjName")
            compare(item("descriptionObjName", page).text, "彩条描述")
            var mark = findChild(page, "descSaveNoteObjName")
            verify(!mark || !mark.visible, "the other resource's description is marked")
        } else if (kind === "ocr") {
            showTab("tabBtnOcrObjName")
            tryCompare(item("ocrTitlesListObjName"), "count", 2, comesWithin)
            compare(ocrTexts(), ["彩条晚间新闻", "彩条第二行", "彩条<i>字幕</i>"])
            rows("ocrTitlesListObjName").forEach(function(row) {
                findLines(row).forEach(function(line) { verify(!item("ocrSaveNoteObjName", line).visible) })
            })
        } else {
            showTab("tabBtnVoiceObjName")
            tryCompare(item("voiceListObjName"), "count", 5, comesWithin)
            compare(voiceTexts(), ["s1:彩条 today news", "s2:彩条 sunny", "s3:彩条 news and news",
                                   "s4:彩条 <b>news</b>", "s5:彩条 <i>end</i>"])
            rows("voiceListObjName").forEach(function(row) { verify(!item("voiceSaveNoteObjName", row).visible) })
        }
        showTab("tabBtnInfoObjName")
    }

    function test_editOfAnotherResource_data() {
        return [{tag: "speech removal, no answer", kind: "speech removal", path: removePath},
                {tag: "speech save, no answer", kind: "speech", path: updatePath},
                {tag: "speech save, answered late", kind: "speech", path: updatePath, late: true},
                {tag: "OCR removal, no answer", kind: "ocr removal", path: removePath},
                {tag: "OCR save, no answer", kind: "ocr", path: updatePath},
                {tag: "face save, no answer", kind: "face", path: updatePath},
                {tag: "face removal, no answer", kind: "face removal", path: removePath},
                {tag: "description save, no answer", kind: "description", path: metadataPath}]
    }

    // An edit of 晚间新闻 waits for the platform while the user opens 彩条测试 in the same viewer:
    // its outcome is told as 晚间新闻's, changes nothing of 彩条测试, and nothing of it is sent
    // again under 彩条测试's id.
    function test_editOfAnotherResource(data) {
        TestSupport.setRequestTimeout(data.late ? 0 : 3000)
        if (data.late)
            TestSupport.routeJson("PUT", updatePath, '{"success":true}', 1500)
        else
            TestSupport.setFault(data.path, "stall")
        if (!data.late)
            ignoreWarning(/^request timed out:/)
        var kind = data.kind
        if (kind === "face") {
            showTab("tabBtnFaceObjName")
            var face = faceRow("f2")
            mouseClick(item("faceEditBtnObjName", face))
            var name = item("faceNameObjName", face)
            mouseClick(name, name.width - 3, 15)
            keyClick(Qt.Key_End)
            keyClick(Qt.Key_Backspace)
            mouseClick(item("faceDelBtnObjName", face))
        } else if (kind === "face removal") {
            showTab("tabBtnFaceObjName")
            mouseClick(item("faceDelBtnObjName", faceRow("f2")))
            var dialog = confirmDialog()
            tryCompare(dialog, "opened", true, comesWithin)
            mouseClick(buttonWithText(dialog.contentItem, "确定"))
        } else {
            if (kind === "ocr" || kind === "ocr removal") {
                showTab("tabBtnOcrObjName")
                tryCompare(item("ocrTitlesListObjName"), "count", 2, comesWithin)
            } else if (kind !== "description") {
                showTab("tabBtnVoiceObjName")
                tryCompare(item("voiceListObjName"), "count", 5, comesWithin)
            }
            toggleEditMode()
            if (kind === "speech removal") {
                mouseClick(item("deleteBtnObjName", voiceRow("s3")))
                confirm()
            } else if (kind === "speech") {
                openVoiceEditor("s2")
                typeText("!")
            } else if (kind === "ocr removal") {
                mouseClick(item("ocrDeleteObjName", findLines(rows("ocrTitlesListObjName")[0])[0]))
                confirm()
            } else if (kind === "ocr") {
                var first = rows("ocrTitlesListObjName")[0]
                mouseClick(ocrEditButton(first))
                var field = item("ocrEditObjName", first)
                mouseClick(field, field.width - 5, 10)
                keyClick(Qt.Key_End)
                typeText("A")
                mouseClick(ocrEditButton(first))
            } else {
                typeDescription(item("basicInfoObjName"), "!")
            }
            mouseClick(item("editBtnObjName"))
        }
        tryVerify(function() { return TestSupport.requests(data.path).length > 0 }, comesWithin, "the edit was not sent")

        openOtherResource()
        // A question about the first resource's rows does not stay over the other one.
        tryCompare(confirmDialog(), "visible", false, comesWithin)
        verifyNothingCarriedOver(kind)
        var what = kind === "face" ? "操作" : kind.indexOf("removal") > 0 ? "删除" : "保存"
        expectAlert("「晚间新闻」" + (data.late ? what + "成功" : what + "失败:平台无应答"))
        tryVerify(function() { return !viewer.committingEdits }, comesWithin)
        verifyNothingCarriedOver(kind)

        // Edit mode on 彩条测试 with nothing typed sends only its own description.
        TestSupport.clearFaults()
        TestSupport.clearRequests()
        toggleEditMode()
        compare(viewer.shouldEditVoiceList, [])
        compare(viewer.shouldEditOcrList, [])
        toggleEditMode()
        expectAlert("保存成功")
        compare(TestSupport.requests(updatePath).length, 0)
        compare(TestSupport.requests(removePath).length, 0)
        var saved = requestBodies(metadataPath)
        compare(saved.length, 1)
        compare(saved[0].resourceDynamicDataList[0].resourceIdList, ["v2"])
        compare(saved[0].resourceDynamicDataList[0].dynamicData, {"描述": "彩条描述"})
        verifyNothingCarriedOver(kind)
    }

    // ---- Refused removals and descriptions ----

    // A refused OCR removal: the text shows again, as the platform still holds it, and the
    // notice tells the removal's outcome beside that of a text saved in the same edit mode.
    function test_ocrRemovalRefused_data() {
        return faultRows()
    }

    function test_ocrRemovalRefused(data) {
        TestSupport.setRequestTimeout(data.fault === "stall" ? 3000 : 0)
        TestSupport.setFault(removePath, data.fault)
        if (data.fault === "stall")
            ignoreWarning(/^request timed out:/)
        showTab("tabBtnOcrObjName")
        tryCompare(item("ocrTitlesListObjName"), "count", 2, comesWithin)
        toggleEditMode()
        mouseClick(item("ocrDeleteObjName", findLines(rows("ocrTitlesListObjName")[0])[0]))
        confirm()
        compare(ocrTexts(), ["第二行", "<i>字幕</i>"])
        var second = rows("ocrTitlesListObjName")[1]
        mouseClick(ocrEditButton(second))
        var field = item("ocrEditObjName", second)
        mouseClick(field, field.width - 5, 10)
        keyClick(Qt.Key_End)
        typeText("B")
        mouseClick(ocrEditButton(second))
        mouseClick(item("editBtnObjName"))
        tryVerify(function() { return !viewer.committingEdits }, comesWithin, "the changes still wait")
        compare(alertDialog().message, "删除失败:" + data.reason + "\n保存成功")
        verify(alertDialog().opened)
        compare(ocrTexts(), ["晚间新闻", "第二行", "<i>字幕</i>"])
    }

    // Clicks made while the description save waits, and what they found.
    property bool rowControlsWhileSaving: true

    // A description save the platform does not answer holds nothing: the speech rows leave edit
    // mode at once and the field says that the save waits. Refused, it says why, shows the
    // stored description marked as not saved and offers the typed text in the next edit mode.
    function test_descriptionSaveRefused_data() {
        return faultRows()
    }

    function test_descriptionSaveRefused(data) {
        TestSupport.setRequestTimeout(data.fault === "stall" ? 3000 : 0)
        TestSupport.setFault(metadataPath, data.fault)
        if (data.fault === "stall")
            ignoreWarning(/^request timed out:/)
        var page = item("basicInfoObjName")
        var area = item("descriptionObjName", page)
        toggleEditMode()
        typeDescription(page, " more")
        showTab("tabBtnVoiceObjName")
        tryCompare(item("voiceListObjName"), "count", 5, comesWithin)
        var remove = item("deleteBtnObjName", voiceRow("s1"))
        verify(remove.visible)
        rowControlsWhileSaving = true
        whenSent(metadataPath, function() { testCase.rowControlsWhileSaving = remove.visible })
        mouseClick(item("editBtnObjName"))
        tryVerify(function() { return !onceSent.running }, comesWithin, "the description was not sent")
        verify(!rowControlsWhileSaving, "the speech rows kept their edit controls while the description was saved")
        if (data.fault === "stall") {
            showTab("tabBtnInfoObjName")
            var note = item("descSaveNoteObjName", page)
            verify(note.visible)
            compare(note.text, "保存中...")
            compare(area.text, "desc more")
        }
        expectAlert("保存失败:" + data.reason)
        showTab("tabBtnInfoObjName")
        tryVerify(function() { return !viewer.committingEdits }, comesWithin)
        compare(area.text, "desc")
        note = item("descSaveNoteObjName", page)
        verify(note.visible)
        compare(note.text, "未保存")

        TestSupport.clearFaults()
        var saved = describedVideo("晚间新闻")
        saved.metadata[1].value = "desc more"
        TestSupport.setPlatformResource(saved)
        toggleEditMode()
        compare(area.text, "desc more")
        verify(!note.visible)
        toggleEditMode()
        expectAlert("保存成功")
        compare(area.text, "desc more")
        verify(!note.visible)
    }
}

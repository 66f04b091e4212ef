import QtQuick
import QtTest
import "warnings.js" as Warnings

// The speech, face and OCR lists in the real window with a real model, loaded from the fake
// platform made to fail: each list shows that it loads, says why its load failed, and loads
// again on "重试"; a load ending late changes only the lists it still owns.
TestCase {
    id: testCase
    name: "CatalogueLoads"
    when: windowShown

    property var viewer

    readonly property string launch: "pos=40|50&height=730&tenantId=t1&userId=u1&userName=Ann&resourceId=v1"
                                     + "&isProductLib=1&theme=0"
    readonly property string cataloguePath: "/resourcemanagerservice/api/resource/intelcatalogdata/v1/u1"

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

    // Every case starts from the resource v1 opened again, with the fixture's catalogue.
    function init() {
        failOnWarning(Warnings.unexpected)
        TestSupport.clearFaults()
        TestSupport.setRequestTimeout(0)
        TestSupport.setPlatformResource(resource("video"))
        PanelSupport.setCatalogue(TestSupport.fixture("catalogue"))
        viewer.setUserCanEdit(true)
        TestSupport.handOver(launch)
        compare(viewer.voiceInfoModelList.length, 5)
        TestSupport.clearRequests()
    }

    function cleanup() {
        TestSupport.clearFaults()
        asked.action = null
        tryVerify(function() { return !viewer.committingEdits }, comesWithin, "edits still wait")
        var notice = findChild(viewer, "alertObjName")
        if (notice && notice.opened)
            notice.close()
    }

    // A fixture as the platform describes it, without its stream.
    function resource(name) {
        var made = TestSupport.fixture(name)
        made.files = made.files.filter(function(file) { return file.fileType !== 2 })
        return made
    }

    function item(name, root) {
        var found = findChild(root || viewer.contentItem, name)
        verify(found, name)
        return found
    }

    function showTab(name) {
        mouseClick(item(name))
    }

    // The OCR tab on its titles panel, where a case before may have left the LOGO panel.
    function showTitles() {
        showTab("tabBtnOcrObjName")
        mouseClick(item("radioTitlesObjName"))
    }

    function typeText(text) {
        for (var i = 0; i < text.length; ++i)
            keyClick(text.charAt(i))
    }

    // Runs an action each time the platform takes a catalogue request, while the viewer waits
    // for its answer.
    Connections {
        id: asked
        property var action: null
        target: PanelSupport
        function onCatalogueAsked() {
            if (asked.action)
                asked.action()
        }
    }

    // What the user does while the viewer waits for the platform's answer, started from the
    // action above once the request has left.
    Timer {
        id: meanwhile
        property var action: null
        interval: 0
        onTriggered: action()
    }

    function whileAsked(action) {
        asked.action = function() {
            asked.action = null
            meanwhile.action = action
            meanwhile.start()
        }
    }

    // What each list is, where it shows and how many rows the fixture gives it.
    readonly property var lists: ({
        "speech": {tab: "tabBtnVoiceObjName", notice: "voiceLoadNoticeObjName", list: "voiceListObjName",
                   rows: 5, what: "语音内容"},
        "faces": {tab: "tabBtnFaceObjName", notice: "faceLoadNoticeObjName", list: "faceListObjName",
                  rows: 3, what: "人物识别"},
        "OCR": {tab: "tabBtnOcrObjName", notice: "ocrTitlesLoadNoticeObjName", list: "ocrTitlesListObjName",
                rows: 2, what: "标题及内容"},
        "LOGO": {tab: "tabBtnOcrObjName", notice: "ocrLogoLoadNoticeObjName", list: "ocrLogoListObjName",
                 rows: 1, what: "LOGO"}
    })

    function test_loadFails_data() {
        var faults = [{tag: "no answer", fault: "stall", reason: "平台无应答"},
                      {tag: "error page", fault: "error", reason: "平台返回错误(HTTP 500)"},
                      {tag: "not JSON", fault: "page", reason: "平台的应答无法读取"}]
        var rows = []
        for (var name in lists) {
            for (var i = 0; i < faults.length; ++i)
                rows.push({tag: name + ", " + faults[i].tag, list: name, fault: faults[i].fault,
                           reason: faults[i].reason})
        }
        return rows
    }

    // The list loaded by a second opening (LOGO: by its radio button) while the platform fails:
    // it says that it loads, then why it failed; "重试" brings the platform's rows once it answers.
    function test_loadFails(data) {
        var list = lists[data.list]
        TestSupport.setRequestTimeout(data.fault === "stall" ? 1000 : 0)
        TestSupport.setFault(cataloguePath, data.fault)
        if (data.fault === "stall")
            ignoreWarning(/^request timed out:/)
        ignoreWarning("loadIntelCatalogdata failed: " + data.reason)
        var seen = []
        var notice
        asked.action = function() { seen.push(notice.shown + " " + item("listLoadTextObjName", notice).text) }
        if (data.list === "LOGO") {
            showTab(list.tab)
            notice = item(list.notice)
            mouseClick(item("radioLogoObjName"))
        } else {
            notice = item(list.notice)
            TestSupport.handOver(launch)
            if (data.list === "OCR")
                showTitles()
            else
                showTab(list.tab)
        }
        compare(seen, ["true 正在加载" + list.what + "..."])
        var text = item("listLoadTextObjName", notice)
        var retry = item("listLoadRetryObjName", notice)
        verify(notice.visible)
        compare(text.text, list.what + "加载失败:" + data.reason)
        verify(retry.visible)
        compare(item(list.list).count, 0)

        TestSupport.clearFaults()
        TestSupport.clearRequests()
        seen = []
        asked.action = function() { seen.push(notice.visible + " " + text.text + " " + retry.visible) }
        mouseClick(retry)
        compare(seen, ["true 正在加载" + list.what + "... false"])
        verify(!notice.visible)
        verify(item(list.list).visible)
        tryCompare(item(list.list), "count", list.rows, comesWithin)
        compare(TestSupport.requests(cataloguePath).length, 1)
    }

    // The second opening's load of the titles hangs and the user chooses LOGO meanwhile: the
    // LOGO load, the newer one, fills the speech and face lists, and the older one ending later
    // without an answer fails only the titles list, which it alone still owns.
    function test_newerLoadKeepsItsLists() {
        TestSupport.setRequestTimeout(1500)
        TestSupport.setFault(cataloguePath, "stall", 1)
        ignoreWarning(/^request timed out:/)
        ignoreWarning("loadIntelCatalogdata failed: 平台无应答")
        whileAsked(function() {
            // Only the stalled load, sent by now, is given up on soon.
            TestSupport.setRequestTimeout(0)
            showTab("tabBtnOcrObjName")
            mouseClick(item("radioLogoObjName"))
        })
        TestSupport.handOver(launch)
        compare(TestSupport.requests(cataloguePath).length, 2)
        compare(viewer.voiceInfoModelList.length, 5)
        compare(viewer.faceInfoModelList.length, 5)
        verify(item("ocrLogoPanelObjName").visible)
        compare(item("ocrLogoListObjName").count, 1)
        verify(!item("ocrLogoLoadNoticeObjName").visible)

        showTitles()
        var notice = item("ocrTitlesLoadNoticeObjName")
        verify(notice.visible)
        compare(item("listLoadTextObjName", notice).text, "标题及内容加载失败:平台无应答")
        showTab("tabBtnVoiceObjName")
        verify(!item("voiceLoadNoticeObjName").visible)
        compare(item("voiceListObjName").count, 5)

        showTitles()
        mouseClick(item("listLoadRetryObjName", notice))
        verify(!notice.visible)
        compare(item("ocrTitlesListObjName").count, 2)
    }

    // Another resource is opened while the LOGO list of this one waits: that load is given up and
    // its end shows nowhere; the new resource's lists stay its own.
    function test_lateFailureAfterOpeningAnother() {
        TestSupport.setRequestTimeout(1000)
        TestSupport.setFault(cataloguePath, "stall", 1)
        var other = TestSupport.fixture("catalogue")
        other.voiceInfo = other.voiceInfo.slice(0, 1)
        other.ocrInfo = other.ocrInfo.slice(0, 1)
        whileAsked(function() {
            // Only the stalled load, sent by now, is given up on soon.
            TestSupport.setRequestTimeout(0)
            PanelSupport.setCatalogue(other)
            TestSupport.handOver(launch.replace("resourceId=v1", "resourceId=v2"))
        })
        showTab("tabBtnOcrObjName")
        mouseClick(item("radioLogoObjName"))
        compare(TestSupport.requests(cataloguePath).length, 1)
        compare(TestSupport.requests("/resourcemanagerservice/api/resource/intelcatalogdata/v2/u1").length, 1)
        compare(viewer.voiceInfoModelList.length, 1)
        compare(viewer.ocrInfoModelList.length, 1)
        var notices = ["voiceLoadNoticeObjName", "faceLoadNoticeObjName", "ocrTitlesLoadNoticeObjName",
                       "ocrLogoLoadNoticeObjName"]
        for (var i = 0; i < notices.length; ++i)
            verify(!item(notices[i]).shown, notices[i])
    }

    // Another resource opened while the LOGO list shows: the OCR page starts again on the titles,
    // and the LOGO list holds the new resource's logos only, once asked for.
    function test_logoListOfTheOpenedResource() {
        showTab("tabBtnOcrObjName")
        mouseClick(item("radioLogoObjName"))
        tryCompare(item("ocrLogoListObjName"), "count", 1, comesWithin)
        var other = TestSupport.fixture("catalogue")
        other.logoInfo = [{"id": "l2", "inPoint": 0, "outPoint": 4000,
                           "ocrDetails": [{"type": "tv_logos", "content": "新台标", "index": 0}]}]
        PanelSupport.setCatalogue(other)
        TestSupport.handOver(launch.replace("resourceId=v1", "resourceId=v2"))
        showTab("tabBtnOcrObjName")
        verify(item("radioTitlesObjName").checked, "the OCR page still shows the LOGO list")
        compare(viewer.ocrLogoInfoModelList.length, 0)
        mouseClick(item("radioLogoObjName"))
        tryCompare(item("ocrLogoListObjName"), "count", 1, comesWithin)
        compare(viewer.ocrLogoInfoModelList[0].ocrDetails[0].content, "新台标")
    }

    // The titles list loaded again after a saved OCR edit: a failed reload says why, and "重试"
    // shows the platform's texts.
    function test_reloadAfterOcrSaveFails() {
        showTitles()
        tryCompare(item("ocrTitlesListObjName"), "count", 2, comesWithin)
        TestSupport.routeJson("PUT", "/resourcemanagerservice/api/resource/intelcatalogdata/updateIntelMetadataBatch",
                              '{"success":true}')
        mouseClick(item("editBtnObjName"))
        var first = item("ocrTitlesListObjName").itemAtIndex(0)
        mouseClick(item("ocrModifyObjName", first))
        var field = item("ocrEditObjName", first)
        tryCompare(field, "visible", true, comesWithin)
        mouseClick(field, field.width - 5, 10)
        keyClick(Qt.Key_End)
        typeText("A")
        mouseClick(item("ocrModifyObjName", first))
        TestSupport.setFault(cataloguePath, "error")
        ignoreWarning("loadIntelCatalogdata failed: 平台返回错误(HTTP 500)")
        mouseClick(item("editBtnObjName"))
        tryVerify(function() { return !viewer.committingEdits }, comesWithin, "the changes still wait")
        var alert = findChild(viewer, "alertObjName")
        tryCompare(alert, "opened", true, comesWithin)
        compare(alert.message, "保存成功")
        alert.close()
        tryCompare(alert, "opened", false, comesWithin)
        var notice = item("ocrTitlesLoadNoticeObjName")
        verify(notice.visible)
        compare(item("listLoadTextObjName", notice).text, "标题及内容加载失败:平台返回错误(HTTP 500)")

        TestSupport.clearFaults()
        mouseClick(item("listLoadRetryObjName", notice))
        verify(!notice.visible)
        compare(item("ocrTitlesListObjName").count, 2)
    }
}

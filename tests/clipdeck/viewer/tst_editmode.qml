import QtQuick
import QtTest
import "warnings.js" as Warnings

// Edit mode of the real window over the real model and the fake platform: deletions confirmed
// in the confirm dialog and edits queued as the rows queue them, the commit at the end of edit
// mode with its requests in order, the notices, and face deletions sent at once.
TestCase {
    id: testCase
    name: "EditMode"
    when: windowShown

    property var viewer

    readonly property string api: "/resourcemanagerservice/api/"
    readonly property string removePath: api + "resource/intelcatalogdata/remove"
    readonly property string batchPath: api + "resource/intelcatalogdata/updateIntelMetadataBatch"
    readonly property string metadataPath: api + "metadata/value"

    SignalSpy { id: removeVoiceSpy; target: testCase.viewer; signalName: "removeVoiceItem" }
    SignalSpy { id: removeOcrSpy; target: testCase.viewer; signalName: "removeOcrItem" }
    SignalSpy { id: updateVoiceSpy; target: testCase.viewer; signalName: "updateVoiceItem" }
    SignalSpy { id: updateOcrSpy; target: testCase.viewer; signalName: "updateOcrItem" }
    SignalSpy { id: segmentSpy; target: testCase.viewer; signalName: "removeFaceCodeSuccess" }

    function initTestCase() {
        failOnWarning(Warnings.unexpected)
        viewer = TestSupport.openViewer("pos=40|50&height=730&tenantId=t1&userId=u1&userName=Ann&resourceId=v1"
                                        + "&isProductLib=1&theme=0")
        verify(viewer)
    }

    function cleanupTestCase() {
        TestSupport.closeViewer()
    }

    function init() {
        failOnWarning(Warnings.unexpected)
        TestSupport.clearFaults()
        TestSupport.setRequestTimeout(0)
        routeResults(true)
        show(true)
        verify(!alertBox().visible)
        TestSupport.clearRequests()
        var spies = [removeVoiceSpy, removeOcrSpy, updateVoiceSpy, updateOcrSpy, segmentSpy]
        for (var i = 0; i < spies.length; ++i)
            spies[i].clear()
    }

    function cleanup() {
        dialog().close()
        alertBox().close()
        tryVerify(function() { return !dialog().visible && !alertBox().visible }, comesWithin)
    }

    function routeResults(success) {
        var answer = JSON.stringify({"success": success})
        TestSupport.routeJson("POST", removePath, answer)
        TestSupport.routeJson("PUT", batchPath, answer)
        TestSupport.routeJson("POST", metadataPath, JSON.stringify({"results": [{"success": true}]}))
    }

    // The video resource without its stream, with a name unless told otherwise; the platform
    // answers a reload with the same.
    function show(named) {
        var info = TestSupport.fixture("video")
        info.files = info.files.filter(function(file) { return file.fileType !== 2 })
        info.rootId = "root-v1"
        if (named)
            info.metadata.push({"attributeId": "正题名", "value": "晚间新闻"})
        TestSupport.setPlatformResource(info)
        viewer.setUserCanEdit(true)
        viewer.init()
        viewer.setResoureInfo(info)
        compare(viewer.inEditMode, false)
    }

    function child(parent, name) {
        var found = findChild(parent, name)
        verify(found, name)
        return found
    }
    function dialog() { return child(viewer, "messageDialogObjName") }
    function alertBox() { return child(viewer, "alertObjName") }
    function editButton() { return child(viewer.contentItem, "editBtnObjName") }

    // A notice on screen takes the first press (it closes on a press outside): the user
    // dismisses it before reaching the button.
    function clickEditButton() {
        var box = alertBox()
        box.close()
        tryVerify(function() { return !box.visible }, comesWithin)
        mouseClick(editButton())
    }

    // Ends edit mode and waits until the platform has answered the changes it sends.
    function leaveEditMode() {
        clickEditButton()
        tryVerify(function() { return !viewer.committingEdits }, comesWithin, "the changes still wait")
    }

    // The notice on screen.
    function notice() {
        var box = alertBox()
        tryVerify(function() { return box.opened }, comesWithin, "no notice")
        compare(child(box.contentItem, "alertTitleObjName").text, "提示")
        return child(box.contentItem, "alertMessageObjName").text
    }

    // Opens the confirm dialog as a row does and answers it with a click on a button.
    function answer(opener, id, data, message, buttonName) {
        opener(id, data, "确认删除", message)
        var box = dialog()
        tryVerify(function() { return box.opened }, comesWithin)
        compare(child(box.contentItem, "dialogTitleTextObjName").text, "确认删除")
        compare(child(box.contentItem, "dialogMessageObjName").text, message)
        mouseClick(child(box.contentItem, buttonName))
        tryVerify(function() { return !box.visible }, comesWithin)
    }

    function firstArguments(spy) {
        var found = []
        for (var i = 0; i < spy.count; ++i)
            found.push(spy.signalArguments[i][0])
        return found
    }

    // What the window sent; the pages' reloads of the catalogue aside.
    function sent(prefix) {
        return TestSupport.requests(prefix).filter(function(request) { return request.method !== "GET" })
                                           .map(function(request) {
            return request.method + " " + request.path.replace(api, "")
        })
    }

    function test_queueAndCommit() {
        clickEditButton()
        compare(viewer.inEditMode, true)

        answer(viewer.confirmDeletVoice, "删除语音数据", {"itemData": {"id": "s1"}, "index": 0},
               "确定删除该条语音数据?", "dialogConfirmBtnObjName")
        answer(viewer.confirmDeletVoice, "删除语音数据", {"itemData": {"id": "s2"}, "index": 4},
               "确定删除该条语音数据?", "dialogConfirmBtnObjName")
        // Cancelled, or closed by the title strip: nothing is queued.
        answer(viewer.confirmDeletVoice, "删除语音数据", {"itemData": {"id": "s9"}, "index": 2},
               "确定删除该条语音数据?", "dialogCancelBtnObjName")
        answer(viewer.confirmDeletVoice, "删除OCR数据", {"itemIndex": 5, "id": "o9", "index": 0},
               "确定删除该条OCR数据?", "dialogCloseBtnObjName")
        answer(viewer.confirmDeletVoice, "删除OCR数据", {"itemIndex": 1, "id": "o1", "index": 3},
               "确定删除该条OCR数据?", "dialogConfirmBtnObjName")
        compare(firstArguments(removeVoiceSpy), [0, 4])
        compare(firstArguments(removeOcrSpy), [{"itemIndex": 1, "id": "o1", "index": 3}])

        // The same speech row twice: one element with the last text; two details of one OCR
        // item: two elements.
        viewer.putEditVoiceItem({"id": "s3", "inPoint": 1000, "outPoint": 2000, "content": "原"}, "旧")
        viewer.putEditVoiceItem({"id": "s3", "inPoint": 1000, "outPoint": 2000, "content": "原"}, "新")
        viewer.putEditOcrItem("o2", 40, 80, 0, "a")
        viewer.putEditOcrItem("o2", 40, 80, 1, "b")
        viewer.putEditOcrItem("o2", 40, 80, 0, "c")
        compare(sent(api), [])

        leaveEditMode()
        compare(viewer.inEditMode, false)
        // The basic page saves the description first and reloads; then the queues in order.
        compare(sent(api), ["POST metadata/value", "POST resource/get", "POST resource/intelcatalogdata/remove",
                            "POST resource/intelcatalogdata/remove",
                            "PUT resource/intelcatalogdata/updateIntelMetadataBatch",
                            "PUT resource/intelcatalogdata/updateIntelMetadataBatch"])
        var bodies = TestSupport.requests(api + "resource/intelcatalogdata/")
                                .filter(function(r) { return r.method !== "GET" }).map(function(r) { return r.body })
        compare(bodies[0], {"datalist": [{"type": "ResourceInfoVoice", "datalist": [{"id": "s1"}, {"id": "s2"}]}],
                            "tenantId": "t1", "rootId": "root-v1", "resourceId": "v1", "operatorId": "u1",
                            "userName": "Ann"})
        compare(bodies[1], {"datalist": [{"type": "ResourceInfoOcr",
                                          "datalist": [{"itemIndex": 1, "id": "o1", "index": 3}]}],
                            "resourceId": "v1", "operatorId": "u1"})
        compare(bodies[2], {"datalist": [{"type": "ResourceInfoVoice",
                                          "datalist": [{"id": "s3", "inPointChange": 1000, "outPointChange": 2000,
                                                        "contentChange": "新"}]}],
                            "resourceId": "v1", "operatorId": "u1"})
        compare(bodies[3], {"datalist": [{"type": "ResourceInfoOcr", "datalist": [
                                {"id": "o2", "inPointChange": 40, "outPointChange": 80, "index": 1, "contentChange": "b"},
                                {"id": "o2", "inPointChange": 40, "outPointChange": 80, "index": 0, "contentChange": "c"}]}],
                            "resourceId": "v1", "operatorId": "u1"})
        compare(updateVoiceSpy.count, 1)
        compare(firstArguments(updateVoiceSpy)[0].map(function(e) { return e.contentChange }), ["新"])
        compare(updateOcrSpy.count, 2)
        compare(notice(), "保存成功")
        compare([viewer.shouldRemovedVoiceIdList, viewer.shouldRemovedOcrIdList, viewer.shouldEditVoiceList,
                 viewer.shouldEditOcrList], [[], [], [], []])

        // Entering and leaving again with nothing queued sends nothing more than the basic
        // page's save.
        TestSupport.clearRequests()
        clickEditButton()
        leaveEditMode()
        compare(sent(api + "resource/intelcatalogdata/"), [])
    }

    // Failed steps: each says so, the OCR page loads again what the platform holds, and the
    // later steps are still sent.
    function test_failuresDoNotStopLaterSteps() {
        routeResults(false)
        clickEditButton()
        answer(viewer.confirmDeletVoice, "删除OCR数据", {"itemIndex": 0, "id": "o1", "index": 0},
               "确定删除该条OCR数据?", "dialogConfirmBtnObjName")
        viewer.putEditVoiceItem({"id": "s1", "inPoint": 0, "outPoint": 40}, "甲")
        viewer.putEditOcrItem("o2", 0, 40, 0, "乙")
        TestSupport.clearLog()
        leaveEditMode()
        compare(sent(api + "resource/intelcatalogdata/"), ["POST resource/intelcatalogdata/remove",
                                                           "PUT resource/intelcatalogdata/updateIntelMetadataBatch",
                                                           "PUT resource/intelcatalogdata/updateIntelMetadataBatch"])
        var lines = TestSupport.logLines()
        verify(lines.indexOf("VideoPlayer RemovedOcrList fail") >= 0)
        verify(lines.indexOf("VideoPlayer updateIntelMetadataBatch ResourceInfoVoice fail") >= 0)
        verify(lines.indexOf("VideoPlayer updateIntelMetadataBatch ResourceInfoOcr fail") >= 0)
        compare(updateVoiceSpy.count, 0)
        // The OCR page reloads the platform's state after the failed removal and edit.
        compare(updateOcrSpy.count, 2)
        // Each outcome stays on screen with the later ones: the description saved first.
        compare(notice(), "保存成功\n删除失败:平台未接受该修改\n保存失败:平台未接受该修改")
    }

    // A resource without a name cannot leave edit mode; the queued changes wait for the next
    // try instead of being lost.
    function test_refusedLeaveKeepsTheQueues() {
        show(false)
        clickEditButton()
        answer(viewer.confirmDeletVoice, "删除语音数据", {"itemData": {"id": "s1"}, "index": 0},
               "确定删除该条语音数据?", "dialogConfirmBtnObjName")
        viewer.putEditOcrItem("o2", 0, 40, 0, "乙")
        clickEditButton()
        compare(viewer.inEditMode, true)
        compare(notice(), "请输入素材名称")
        compare(sent(api), [])
        compare(viewer.shouldRemovedVoiceIdList, [{"id": "s1"}])
        compare(viewer.shouldEditOcrList.length, 1)

        alertBox().close()
        viewer.mMetadata = viewer.mMetadata.concat([{"attributeId": "正题名", "value": "晚间新闻"}])
        leaveEditMode()
        compare(viewer.inEditMode, false)
        compare(sent(api + "resource/intelcatalogdata/"), ["POST resource/intelcatalogdata/remove",
                                                           "PUT resource/intelcatalogdata/updateIntelMetadataBatch"])
    }

    function test_faceDeletion_data() {
        return [
            { tag: "segment", id: "删除时码段", message: "确定删除该时码段?", success: true },
            { tag: "segment, failed", id: "删除时码段", message: "确定删除该时码段?", success: false },
            { tag: "face", id: "删除人脸数据", message: "确定删除该条人脸数据?", success: true },
            { tag: "face, failed", id: "删除人脸数据", message: "确定删除该条人脸数据?", success: false },
        ]
    }

    // Sent at once, also outside edit mode, with the face's own resource and root ids.
    function test_faceDeletion(data) {
        routeResults(data.success)
        var face = {"id": "f1", "faceName": "张三", "faceId": "p1", "resourceId": "res-f", "rootId": "root-f",
                    "groupType": 0, "faceDetails": [{"startFrame": 50, "endFrame": 75}]}
        var other = {"id": "f2", "faceName": "李四", "faceId": "p2", "resourceId": "res-f", "rootId": "root-f",
                     "groupType": 0, "faceDetails": [{"startFrame": 10, "endFrame": 20}]}
        viewer.faceInfoModelList = [face, other]
        var segment = data.id === "删除时码段"
        var asked = segment ? {"itemData": face, "faceDetail": face.faceDetails[0]} : {"itemData": face}
        answer(viewer.confirmDelTimeCode, data.id, asked, data.message, "dialogConfirmBtnObjName")

        var element = {"id": "f1", "faceName": "张三", "faceId": "p1"}
        if (segment)
            element.index = 50
        var requests = TestSupport.requests(removePath)
        compare(requests.length, 1)
        compare(requests[0].body, {"datalist": [{"type": "ResourceInfoFace", "datalist": [element]}],
                                   "tenantId": "t1", "rootId": "root-f", "resourceId": "res-f", "operatorId": "u1",
                                   "userName": "Ann"})
        compare(notice(), data.success ? "删除成功" : "删除失败:平台未接受该修改")
        compare(firstArguments(segmentSpy), data.success && segment ? [50] : [])
        compare(viewer.faceInfoModelList.map(function(f) { return f.id }),
                data.success && !segment ? ["f2"] : ["f1", "f2"])
    }

    // Clicks the target again once the platform holds the first removal, while its reply waits.
    Timer {
        id: clickAgain
        property var target
        interval: 10
        repeat: true
        onTriggered: {
            if (TestSupport.requests(testCase.removePath).length === 0)
                return
            stop()
            testCase.mouseDoubleClickSequence(target)
        }
    }

    function test_confirmActsOnce_data() {
        return [
            { tag: "segment", id: "删除时码段", message: "确定删除该时码段?" },
            { tag: "face", id: "删除人脸数据", message: "确定删除该条人脸数据?" },
        ]
    }

    // More clicks on "确定" while the removal waits for the platform: one request, one notice.
    function test_confirmActsOnce(data) {
        TestSupport.routeJson("POST", removePath, JSON.stringify({"success": true}), 1500)
        var face = {"id": "f1", "faceName": "张三", "faceId": "p1", "resourceId": "res-f", "rootId": "root-f",
                    "groupType": 0, "faceDetails": [{"startFrame": 50, "endFrame": 75}, {"startFrame": 90, "endFrame": 99}]}
        viewer.faceInfoModelList = [face]
        var segment = data.id === "删除时码段"
        viewer.confirmDelTimeCode(data.id, segment ? {"itemData": face, "faceDetail": face.faceDetails[0]}
                                                   : {"itemData": face}, "确认删除", data.message)
        var box = dialog()
        tryVerify(function() { return box.opened }, comesWithin)
        var ok = child(box.contentItem, "dialogConfirmBtnObjName")
        TestSupport.clearLog()
        clickAgain.target = ok
        clickAgain.start()
        mouseClick(ok)
        clickAgain.stop()
        tryVerify(function() { return !box.visible }, comesWithin)
        compare(notice(), "删除成功")
        compare(TestSupport.requests(removePath).length, 1)
        compare(TestSupport.logLines().filter(function(line) { return line.indexOf("id:" + data.id) === 0 }).length, 1)
        compare(segmentSpy.count, segment ? 1 : 0)
    }

    function test_alert_data() {
        return [
            { tag: "short notice", notice: "导出到了您的桌面上", width: 180 },
            { tag: "long notice", notice: "一二三四五六七八九十一二三四五六七八九十", width: 300 },
        ]
    }

    // The notice is centred on the window, closes by itself after 3 s or on a press outside,
    // never on Escape.
    function test_alert(data) {
        viewer.alert(data.notice)
        var box = alertBox()
        tryVerify(function() { return box.opened }, comesWithin)
        compare(notice(), data.notice)
        compare(box.width, data.width)
        compare(box.height, 100)
        compare(box.x, (viewer.width - data.width) / 2)
        compare(box.y, (viewer.height - 100) / 2 + 13)
        keyClick(Qt.Key_Escape)
        verify(box.opened)
        mouseClick(viewer.contentItem, 5, 5)
        tryVerify(function() { return !box.visible }, comesWithin)

        viewer.alert(data.notice)
        tryVerify(function() { return box.opened }, comesWithin)
        tryVerify(function() { return !box.visible }, comesWithin, "the notice stays open")
    }

    // The confirm dialog is centred below the window's middle and closes neither on Escape nor
    // on a press outside.
    function test_confirmDialogStaysOpen() {
        viewer.confirmDeletVoice("删除语音数据", {"itemData": {"id": "s1"}, "index": 0}, "确认删除", "确定删除该条语音数据?")
        var box = dialog()
        tryVerify(function() { return box.opened }, comesWithin)
        compare(box.width, 260)
        compare(box.height, 146)
        compare(box.x, (viewer.width - 260) / 2)
        compare(box.y, (viewer.height - 146) / 2 + 36)
        keyClick(Qt.Key_Escape)
        mouseClick(viewer.contentItem, 5, 5)
        verify(box.opened)
        compare(removeVoiceSpy.count, 0)
    }

    function test_faceDeletionRefused_data() {
        return [{tag: "no answer", fault: "stall", reason: "平台无应答"},
                {tag: "error page", fault: "error", reason: "平台返回错误(HTTP 500)"},
                {tag: "not JSON", fault: "page", reason: "平台的应答无法读取"}]
    }

    // A segment deletion the platform does not answer: the dialog shows the wait and takes no
    // second answer, and ends with the outcome once the time-out has passed; refused, it says
    // why. The segment stays.
    function test_faceDeletionRefused(data) {
        TestSupport.setRequestTimeout(data.fault === "stall" ? 3000 : 0)
        TestSupport.setFault(removePath, data.fault)
        if (data.fault === "stall")
            ignoreWarning(/^request timed out:/)
        var face = {"id": "f1", "faceName": "张三", "faceId": "p1", "resourceId": "res-f", "rootId": "root-f",
                    "groupType": 0, "faceDetails": [{"startFrame": 50, "endFrame": 75}]}
        viewer.faceInfoModelList = [face]
        viewer.confirmDelTimeCode("删除时码段", {"itemData": face, "faceDetail": face.faceDetails[0]}, "确认删除",
                                  "确定删除该时码段?")
        var box = dialog()
        tryVerify(function() { return box.opened }, comesWithin)
        var message = child(box.contentItem, "dialogMessageObjName")
        var ok = child(box.contentItem, "dialogConfirmBtnObjName")
        var cancel = child(box.contentItem, "dialogCancelBtnObjName")
        mouseClick(ok)
        if (data.fault === "stall") {
            compare(message.text, "正在删除,请稍候...")
            verify(!ok.enabled && !cancel.enabled)
            mouseClick(cancel)
            mouseClick(ok)
            verify(box.opened)
        }
        tryVerify(function() { return !box.visible }, comesWithin, "the dialog stays")
        compare(notice(), "删除失败:" + data.reason)
        compare(TestSupport.requests(removePath).length, 1)
        compare(segmentSpy.count, 0)
        compare(viewer.faceInfoModelList[0].faceDetails.length, 1)
        // The next confirmation asks again.
        viewer.confirmDelTimeCode("删除时码段", {"itemData": face, "faceDetail": face.faceDetails[0]}, "确认删除",
                                  "确定删除该时码段?")
        tryVerify(function() { return box.opened }, comesWithin)
        compare(message.text, "确定删除该时码段?")
        verify(ok.enabled && cancel.enabled)
    }

    // Clicks the edit button once the description save is sent, while it waits.
    Timer {
        id: clickWhileSaving
        interval: 10
        repeat: true
        onTriggered: {
            if (TestSupport.requests(testCase.metadataPath).length === 0)
                return
            stop()
            testCase.mouseClick(testCase.editButton())
        }
    }

    // Leaving edit mode waits for the description save: the edit button shows the wait and a
    // click meanwhile neither enters edit mode again nor drops the queued changes.
    function test_editButtonWaitsForTheDescription() {
        TestSupport.routeJson("POST", metadataPath, JSON.stringify({"results": [{"success": true}]}), 1000)
        clickEditButton()
        answer(viewer.confirmDeletVoice, "删除语音数据", {"itemData": {"id": "s1"}, "index": 0},
               "确定删除该条语音数据?", "dialogConfirmBtnObjName")
        clickWhileSaving.start()
        leaveEditMode()
        verify(!clickWhileSaving.running)
        compare(viewer.inEditMode, false)
        compare(sent(removePath), ["POST resource/intelcatalogdata/remove"])
        verify(!child(viewer.contentItem, "commitWaitObjName").visible)
    }
}

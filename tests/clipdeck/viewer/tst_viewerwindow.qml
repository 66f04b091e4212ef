import QtQuick
import QtQuick.Window
import QtMultimedia
import QtTest
import "warnings.js" as Warnings

// The real window with a real model: the resource and its tabs by type, the pages, sizes and
// full screen, keys, theme and the player bar's marks.
TestCase {
    id: testCase
    name: "ViewerWindow"
    when: windowShown

    property var viewer

    readonly property string launch: "pos=40|50&height=730&tenantId=t1&userId=u1&userName=Ann&resourceId=v1"
                                     + "&isProductLib=1&theme=0&inpoint=100&outpoint=200"

    function initTestCase() {
        failOnWarning(Warnings.unexpected)
        viewer = TestSupport.openViewer(launch)
        verify(viewer)
        // The window's bindings take the model once it is published.
        verify(viewer.resModel)
        compare(viewer.config.currentTheme, 0)
    }

    function cleanupTestCase() {
        TestSupport.closeViewer()
    }

    function init() {
        failOnWarning(Warnings.unexpected)
        TestSupport.clearFaults()
        TestSupport.setRequestTimeout(0)
        if (viewer.visibility === Window.FullScreen)
            viewer.fullPlayer()
        tryVerify(function() { return viewer.visibility !== Window.FullScreen }, comesWithin)
        viewer.setUserCanEdit(true)
        // As a new start loads: the window starts again, then the resource comes.
        viewer.init()
        viewer.setResoureInfo(resource("video"))
    }

    // A fixture without its stream: the cases start no media they do not look at (the media
    // back end takes up to a second for a change of media while it is still loading).
    function resource(name) {
        var made = TestSupport.fixture(name)
        made.files = made.files.filter(function(file) { return file.fileType !== 2 })
        return made
    }

    function item(name) {
        var found = findChild(viewer.contentItem, name)
        verify(found, name)
        return found
    }
    function object(name) {
        var found = findChild(viewer, name)
        verify(found, name)
        return found
    }

    function tabs() {
        var bar = item("tabBarObjName")
        var result = []
        for (var i = 0; i < bar.count; ++i)
            result.push(bar.itemAt(i))
        return result
    }

    function visiblePages() {
        var names = ["basicInfoObjName", "basicAudioInfoObjName", "basicInfoImageObjName",
                     "voiceInfoObjName", "faceInfoObjName", "ocrInfoObjName"]
        // A page not built yet is not shown either.
        return names.filter(function(name) {
            var page = findChild(viewer.contentItem, name)
            return page !== null && page.visible
        })
    }

    // A resource loaded by the model from the platform: the launch in and out points become the
    // playback range and the player bar's span.
    function test_resourceFromPlatform() {
        var info = TestSupport.fixture("video")
        delete info.markPoint
        delete info.timeCode
        delete info.inpoint
        delete info.outpoint
        TestSupport.setPlatformResource(info)
        TestSupport.clearLog()
        TestSupport.loadResourceDetail()
        compare(viewer.mResInfo.id, "v1")
        compare(viewer.mResInfo.inpoint, "100")
        compare(viewer.isProductLib, true)
        compare(viewer.inpoint, 100)
        compare(viewer.outpoint, 200)
        compare(viewer.startMsTime, 4000)
        compare(viewer.endMsTime, 8000)
        compare(viewer.hasOutPoint, true)
        var log = TestSupport.logLines()
        verify(log.indexOf("setResoureInfo startMsTime:4000 endMsTime:8000") >= 0, log.join("\n"))
        verify(log.indexOf("play url:" + TestSupport.serverUrl() + "/media/clip.mov") >= 0)

        var bar = item("playerBarObjName")
        compare(bar.showMarkPoint, true)
        compare(bar.mStartMsTime, 4000)
        compare(bar.mEndMsTime, 8000)
        compare(bar.markInPointLeftMargin, -1)
        compare(bar.width, 450)
        // The slider is the bar less its buttons and labels and 36.
        compare(bar.markOutPointLeftMargin, 174 + 1)
        compare(item("markInObjName").visible, true)
        compare(item("markOutObjName").visible, true)
        compare(bar.getTime(3723000), "01:02:03:00")
        compare(viewer.getOutpointMs(), "00:00:08:00")
    }

    function test_tabsByType_data() {
        return [
            {tag: "video", fixture: "video", page: "basicInfoObjName", barVisible: true,
             order: ["tabBtnInfoObjName", "tabBtnVoiceObjName", "tabBtnFaceObjName", "tabBtnOcrObjName"],
             texts: ["基本信息", "语音内容", "人物识别", "OCR"], enabled: [true, true, true, true],
             icons: ["basic_tab_icon", "voice_tab_icon.png", "face_tab_icon.png", "basic_tab_icon"]},
            {tag: "audio", fixture: "audio", page: "basicAudioInfoObjName", barVisible: true,
             order: ["tabBtnInfoObjName", "tabBtnVoiceObjName", "tabBtnFaceObjName", "tabBtnOcrObjName"],
             texts: ["基本信息", "语音内容", "", ""], enabled: [true, true, false, false],
             icons: ["basic_tab_icon", "voice_tab_icon.png", "", ""]},
            {tag: "picture", fixture: "picture", page: "basicInfoImageObjName", barVisible: false,
             order: ["tabBtnInfoObjName", "tabBtnOcrObjName", "tabBtnVoiceObjName", "tabBtnFaceObjName"],
             texts: ["基本信息", "OCR", "", ""], enabled: [true, true, false, false],
             icons: ["basic_tab_icon", "basic_tab_icon", "", ""]}
        ]
    }
    function test_tabsByType(data) {
        viewer.setResoureInfo(resource(data.fixture))
        var row = tabs()
        compare(row.map(function(tab) { return tab.objectName }), data.order)
        compare(row.map(function(tab) { return tab.text }), data.texts)
        compare(row.map(function(tab) { return tab.enabled }), data.enabled)
        compare(row.map(function(tab) {
            var source = String(tab.icon.source)
            return source.substring(source.lastIndexOf("/") + 1)
        }), data.icons)
        compare(visiblePages(), [data.page])
        var bar = item("playerBarObjName")
        var video = item("recVideoObjName")
        compare(bar.visible, data.barVisible)
        compare(item("videoOutputObjName").visible, data.barVisible)
        compare(item("imageViewObjName").visible, !data.barVisible)
        // The tab bar stands 10 below the player bar, or below the video area for a picture.
        var tabBar = item("tabBarObjName")
        compare(tabBar.y, (data.barVisible ? bar.y + bar.height : video.y + video.height) + 10)
        compare(tabBar.width, viewer.width * 0.89)
        compare(item("editBtnObjName").visible, true)
        // The pages fill the rest of the window, counting the player bar also while hidden.
        compare(item(data.page).height, viewer.height - 40 - 253 - tabBar.height - 26 - 13)
        compare(item(data.page).width, viewer.width - 2)
        compare(item(data.page).mapToItem(null, 0, 0).y, tabBar.mapToItem(null, 0, tabBar.height).y)
    }

    // What each type shows in the tab bar's slots, left to right, and the page behind each.
    readonly property var slotsByType: ({
        "video": {texts: ["基本信息", "语音内容", "人物识别", "OCR"],
                  pages: ["basicInfoObjName", "voiceInfoObjName", "faceInfoObjName", "ocrInfoObjName"]},
        "audio": {texts: ["基本信息", "语音内容", "", ""], pages: ["basicAudioInfoObjName", "voiceInfoObjName"]},
        "picture": {texts: ["基本信息", "OCR", "", ""], pages: ["basicInfoImageObjName", "ocrInfoObjName"]}
    })

    // The text of the tab in each slot of the bar, as laid out on screen.
    function slotTexts() {
        var bar = item("tabBarObjName")
        var texts = []
        tabs().forEach(function(tab) {
            texts[Math.round(tab.mapToItem(bar, 0, 0).x / tab.width)] = tab.text
        })
        return texts
    }

    function test_tabSlotsAfterAnotherType_data() {
        var types = ["video", "audio", "picture"]
        var rows = []
        types.forEach(function(before) {
            types.forEach(function(after) {
                if (before !== after)
                    rows.push({tag: before + " then " + after, before: before, after: after})
            })
        })
        return rows
    }
    // Each type shows its tabs in its own slots whatever was shown before: second starts hand
    // over one resource after the other, and a click on each slot opens that slot's page.
    function test_tabSlotsAfterAnotherType(data) {
        var bar = item("tabBarObjName")
        ;[data.before, data.after].forEach(function(type) {
            var info = resource(type)
            // The audio's only file is its stream: its main file stands in, which plays nothing.
            if (info.files.length === 0)
                info.files = [{"isMain": 1, "fileType": 0, "fileName": "a1.wav"}]
            TestSupport.setPlatformResource(info)
            TestSupport.handOver(launch.replace("resourceId=v1", "resourceId=" + info.id))
            compare(viewer.mResInfo.id, info.id)
        })
        var expected = slotsByType[data.after]
        tryVerify(function() { return JSON.stringify(slotTexts()) === JSON.stringify(expected.texts) }, comesWithin,
                  JSON.stringify(slotTexts()))
        for (var slot = expected.pages.length - 1; slot >= 0; --slot) {
            mouseClick(bar, (slot + 0.5) * bar.width / 4, bar.height / 2)
            compare(bar.currentItem.text, expected.texts[slot])
            compare(visiblePages(), [expected.pages[slot]])
        }
        // The empty slots are inert.
        for (slot = expected.pages.length; slot < 4; ++slot) {
            mouseClick(bar, (slot + 0.5) * bar.width / 4, bar.height / 2)
            compare(bar.currentIndex, 0)
            compare(visiblePages(), [expected.pages[0]])
        }
    }

    function test_picture() {
        viewer.setResoureInfo(TestSupport.fixture("picture"))
        var image = item("imageViewObjName")
        var player = object("playerObjName")
        compare(String(image.source), TestSupport.serverUrl() + "/media/icon.png")
        tryCompare(image, "status", Image.Ready, comesWithin)
        compare(image.fillMode, Image.PreserveAspectCrop)
        compare(player.playbackState, MediaPlayer.StoppedState)
        compare(String(player.source), "")
        // Space finds nothing to play under a picture.
        keyClick(Qt.Key_Space)
        compare(player.playbackState, MediaPlayer.StoppedState)

        // A video after the picture: the OCR tab goes back right of the face tab, all enabled,
        // and the picture view is emptied.
        viewer.setResoureInfo(TestSupport.fixture("video"))
        compare(tabs().map(function(tab) { return tab.objectName }),
                ["tabBtnInfoObjName", "tabBtnVoiceObjName", "tabBtnFaceObjName", "tabBtnOcrObjName"])
        compare(tabs().map(function(tab) { return tab.enabled }), [true, true, true, true])
        compare(String(image.source), "")
        compare(image.visible, false)
        compare(String(player.source), TestSupport.serverUrl() + "/media/clip.mov")
    }

    function test_withoutFiles() {
        var info = resource("video")
        info.files = []
        delete info.width
        delete info.height
        info.metadata = [{"attributeId": "描述", "value": "无文件"}]
        viewer.setResoureInfo(info)
        compare(String(object("playerObjName").source), "")
        compare(item("videoOutputObjName").width, 450)
        compare(viewer.getAttributeValue("描述"), "无文件")
        compare(visiblePages(), ["basicInfoObjName"])
    }

    function test_tabClicks() {
        var edit = item("editBtnObjName")
        verify(edit.visible)
        mouseClick(item("tabBtnFaceObjName"))
        compare(visiblePages(), ["faceInfoObjName"])
        compare(edit.visible, false)
        mouseClick(item("tabBtnVoiceObjName"))
        compare(visiblePages(), ["voiceInfoObjName"])
        compare(edit.visible, true)
        mouseClick(item("tabBtnOcrObjName"))
        compare(visiblePages(), ["ocrInfoObjName"])
        compare(item("tabBarObjName").currentIndex, 3)
        mouseClick(item("tabBtnInfoObjName"))
        compare(visiblePages(), ["basicInfoObjName"])

        // A disabled tab is an inert slot.
        viewer.setResoureInfo(resource("audio"))
        mouseClick(item("tabBtnFaceObjName"))
        compare(visiblePages(), ["basicAudioInfoObjName"])
        compare(item("tabBarObjName").currentIndex, 0)

        // A second start goes back to the basic tab with empty speech and face lists.
        mouseClick(item("tabBtnVoiceObjName"))
        viewer.setVoiceInfo([{"id": "s1"}], "粤语")
        viewer.setFaceInfo([{"id": "f1"}])
        viewer.setOcrInfo([{"id": "o1"}])
        viewer.init()
        compare(item("tabBarObjName").currentIndex, 0)
        compare(visiblePages(), ["basicAudioInfoObjName"])
        compare(viewer.voiceInfoModelList.length, 0)
        compare(viewer.faceInfoModelList.length, 0)
        compare(viewer.ocrInfoModelList.length, 1)
        compare(viewer.language, "粤语")
    }

    function test_editButton() {
        var edit = item("editBtnObjName")
        viewer.setUserCanEdit(false)
        viewer.setResoureInfo(resource("video"))
        compare(edit.visible, false)
        mouseClick(item("tabBtnVoiceObjName"))
        compare(edit.visible, false)
        viewer.setUserCanEdit(true)
        viewer.setResoureInfo(resource("video"))
        compare(edit.visible, true)
        compare(edit.iconType, "icon_edit_btn")

        mouseClick(edit)
        compare(viewer.inEditMode, true)
        compare(edit.iconType, "edit_confirm")
        TestSupport.setTheme(1)
        compare(edit.iconType, "edit_confirm_back")
        TestSupport.setTheme(0)
        // A new resource ends edit mode.
        viewer.setResoureInfo(resource("video"))
        compare(viewer.inEditMode, false)
        compare(edit.iconType, "icon_edit_btn")
    }

    function test_attributeValue() {
        compare(viewer.getAttributeValue("描述"), "一段描述")
        compare(viewer.getAttributeValue("7"), "seven")
        // Strict comparison: the number 7 is no attribute id of the texts.
        compare(viewer.getAttributeValue(7), "")
        compare(viewer.getAttributeValue("none"), "")
    }

    function test_sizes_data() {
        return [
            {tag: "landscape", fixture: "video", w: 1920, h: 1080, window: [450, 253], full: "16:9"},
            {tag: "portrait", fixture: "video", w: 800, h: 1200, window: [800 * 253 / 1200, 253], full: "w:h"},
            {tag: "square", fixture: "video", w: 500, h: 500, window: [253, 253], full: "w:h"},
            {tag: "no size", fixture: "video", w: undefined, h: undefined, window: [450, 253], full: "16:9"},
            {tag: "picture", fixture: "picture", w: 800, h: 1200, window: [800 * 253 / 1200, 253], full: "w:h"}
        ]
    }
    function test_sizes(data) {
        var info = resource(data.fixture)
        info.width = data.w
        info.height = data.h
        viewer.setResoureInfo(info)
        var area = item("recVideoObjName")
        var view = item(data.fixture === "picture" ? "imageViewObjName" : "videoOutputObjName")
        var title = item("titleBarObjName")
        compare(area.width, 450)
        compare(area.height, 253)
        compare(area.y, title.y + title.height)
        compare(view.width, data.window[0])
        compare(view.height, data.window[1])

        compare(viewer.fullPlayer(), true)
        tryCompare(viewer, "visibility", Window.FullScreen, comesWithin)
        var bar = item("playerBarObjName")
        tryCompare(area, "width", viewer.width, comesWithin)
        compare(area.height, data.fixture === "picture" ? viewer.height : viewer.height - bar.height)
        // The video covers the title bar.
        compare(area.y, title.y)
        var height = area.height - 10
        compare(view.height, height)
        compare(view.width, data.full === "16:9" ? 16 * height / 9 : data.w * height / data.h)
        if (data.fixture !== "picture") {
            // The player bar widens with the window; its out mark keeps to the slider's end.
            compare(bar.width, viewer.width)
            compare(bar.markOutPointLeftMargin, viewer.width - 276 + 1)
        }

        compare(viewer.fullPlayer(), false)
        tryCompare(viewer, "visibility", Window.Windowed, comesWithin)
        tryCompare(area, "width", 450, comesWithin)
        compare(area.height, 253)
        compare(view.width, data.window[0])
    }

    function test_fullScreenControls() {
        var area = item("recVideoObjName")
        // Escape outside full screen does nothing.
        keyClick(Qt.Key_Escape)
        compare(viewer.visibility, Window.Windowed)

        mouseDoubleClickSequence(area, area.width / 2, area.height / 2)
        tryCompare(viewer, "visibility", Window.FullScreen, comesWithin)
        tryCompare(scaleButton(), "bigger", true, comesWithin)
        keyClick(Qt.Key_Escape)
        tryCompare(viewer, "visibility", Window.Windowed, comesWithin)
        tryCompare(scaleButton(), "bigger", false, comesWithin)

        mouseClick(scaleButton())
        tryCompare(viewer, "visibility", Window.FullScreen, comesWithin)
        tryCompare(scaleButton(), "bigger", true, comesWithin)
        mouseDoubleClickSequence(area, area.width / 2, area.height / 2)
        tryCompare(viewer, "visibility", Window.Windowed, comesWithin)

        // A resource that arrives in full screen brings the window back.
        viewer.fullPlayer()
        tryCompare(viewer, "visibility", Window.FullScreen, comesWithin)
        viewer.setResoureInfo(resource("video"))
        tryCompare(viewer, "visibility", Window.Windowed, comesWithin)
        tryCompare(area, "width", 450, comesWithin)
    }

    function scaleButton() {
        return item("biggerBtnObjName")
    }

    function test_volumeKeys_data() {
        return [
            {tag: "up", key: Qt.Key_Up, from: 0.3, to: 0.4},
            {tag: "up to one", key: Qt.Key_Up, from: 0.9, to: 1},
            {tag: "up at one", key: Qt.Key_Up, from: 1, to: 1},
            {tag: "down", key: Qt.Key_Down, from: 0.5, to: 0.4},
            {tag: "down to zero", key: Qt.Key_Down, from: 0.1, to: 0},
            {tag: "down at zero", key: Qt.Key_Down, from: 0, to: 0},
            {tag: "between tenths", key: Qt.Key_Up, from: 0.25, to: 0.35}
        ]
    }
    function test_volumeKeys(data) {
        var audio = object("audioObjName")
        audio.volume = data.from
        keyClick(data.key)
        fuzzyCompare(audio.volume, data.to, 0.00001)
    }

    function test_volumeButtonFollowsKeys() {
        var audio = object("audioObjName")
        var volumeButton = item("volumeBtnObjName")
        audio.volume = 0.3
        mouseClick(volumeButton)
        compare(audio.volume, 0)
        compare(String(volumeButton.source), "qrc:/images/btn/sound.png")
        keyClick(Qt.Key_Up)
        fuzzyCompare(audio.volume, 0.1, 0.00001)
        compare(String(volumeButton.source), "qrc:/images/btn/sound_.png")
        mouseClick(volumeButton)
        compare(audio.volume, 0)
        mouseClick(volumeButton)
        compare(audio.volume, 0.5)
        compare(String(volumeButton.source), "qrc:/images/btn/sound_.png")
    }

    function test_theme() {
        var title = item("titleBarObjName")
        compare(String(viewer.background.color), "#ffffff")
        compare(String(title.color), "#ffffff")
        TestSupport.setTheme(1)
        compare(viewer.config.currentTheme, 1)
        compare(String(viewer.background.color), "#101112")
        compare(String(title.color), "#232426")
        compare(String(item("basicInfoObjName").color), "#232426")
        TestSupport.setTheme(0)
        compare(String(viewer.background.color), "#ffffff")
    }

    function test_marksFollowResource() {
        var bar = item("playerBarObjName")
        compare(bar.showMarkPoint, true)
        var info = resource("video")
        info.markPoint = false
        viewer.setResoureInfo(info)
        compare(bar.showMarkPoint, false)
        compare(item("markInObjName").visible, false)
        compare(item("markOutObjName").visible, false)
        // The range rule still holds the platform's own in and out points.
        compare(viewer.startMsTime, 4000)
        compare(viewer.endMsTime, 8000)
    }

    // An out point of 0 or none: no pause rule, and the span and the label reach the media's end.
    function test_noOutPoint_data() {
        return [
            {tag: "zero", outpoint: "0"},
            {tag: "missing", outpoint: undefined},
            {tag: "before the in point", outpoint: "50"}
        ]
    }
    function test_noOutPoint(data) {
        var info = resource("video")
        info.outpoint = data.outpoint
        viewer.setResoureInfo(info)
        compare(viewer.hasOutPoint, false)
        compare(viewer.startMsTime, 4000)
        var bar = item("playerBarObjName")
        compare(bar.showMarkPoint, true)
        compare(bar.mEndMsTime, 100000)
        compare(viewer.getOutpointMs(), "00:01:40:00")
    }

    function test_rateAndScaleDefaults() {
        var info = resource("video")
        info.standardRate = 0
        delete info.standardScale
        info.inpoint = "30"
        info.outpoint = "1800"
        viewer.setResoureInfo(info)
        compare(viewer.standardRate, 25)
        compare(viewer.standardScale, 1)
        compare(viewer.startMsTime, 1200)
        compare(viewer.endMsTime, 72000)
        compare(viewer.frameToTimeCode(93), "00:00:03:18")

        info.standardRate = 30000
        info.standardScale = 1001
        info.outpoint = "1799"
        viewer.setResoureInfo(info)
        compare(viewer.startMsTime, 1002)
        compare(viewer.getOutpointMs(), "00:01:00:00")
    }

    function test_loadRefused_data() {
        return [{tag: "no answer", fault: "stall", reason: "平台无应答"},
                {tag: "error page", fault: "error", reason: "平台返回错误(HTTP 500)"},
                {tag: "not JSON", fault: "page", reason: "平台的应答无法读取"}]
    }

    // The video area shows that the resource loads; a load that fails says why and tries again
    // on "重试".
    function test_loadRefused(data) {
        var getPath = "/resourcemanagerservice/api/resource/get"
        TestSupport.setRequestTimeout(data.fault === "stall" ? 1500 : 0)
        TestSupport.setFault(getPath, data.fault)
        if (data.fault === "stall")
            ignoreWarning(/^request timed out:/)
        ignoreWarning("loadResourceDetail failed: " + data.reason)
        TestSupport.setPlatformResource(resource("video"))
        var state = item("loadStateObjName")
        var text = item("loadStateTextObjName")
        var retry = item("loadRetryObjName")
        var edit = item("editBtnObjName")
        // A start in edit mode: edit mode ends, saving nothing, and the window waits for its
        // resource with nothing to edit.
        mouseClick(edit)
        compare(viewer.inEditMode, true)
        TestSupport.clearRequests()
        viewer.init()
        compare(viewer.inEditMode, false)
        compare(TestSupport.requests("/resourcemanagerservice/api/metadata/value").length, 0)
        verify(state.visible)
        compare(text.text, "正在加载资源...")
        verify(!retry.visible)
        verify(!edit.visible)
        TestSupport.loadResourceDetail()
        verify(state.visible)
        compare(text.text, "资源加载失败:" + data.reason)
        verify(retry.visible)
        verify(!edit.visible, "the edit button is offered without a resource")

        TestSupport.clearFaults()
        TestSupport.clearRequests()
        mouseClick(retry)
        compare(text.text, "正在加载资源...")
        tryVerify(function() { return !state.visible }, comesWithin, "the resource did not load")
        compare(viewer.mResInfo.id, "v1")
        verify(edit.visible)
        compare(viewer.inEditMode, false)
        tryCompare(TestSupport.requests("/resourcemanagerservice/api/resource/intelcatalogdata/"), "length", 1, comesWithin)
        compare(TestSupport.requests(getPath).length, 1)
    }
}

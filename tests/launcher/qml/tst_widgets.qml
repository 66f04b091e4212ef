import QtQuick 2.15
import QtQuick.Window 2.15
import QtTest 1.15
import "qrc:/qml/js/global.js" as G
import "qrc:/qml/js/util.js" as Util

// Toasts over the main window and the floating desktop widget.
TestCase {
    id: testCase
    name: "Widgets"
    when: windowShown

    property var window: null
    property var widget: null

    function initTestCase() {
        var component = Qt.createComponent("qrc:/qml/main.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window)
        window.visible = true
        widget = Util.openDesktopWidget()
        verify(widget)
    }

    function cleanupTestCase() {
        Util.hideDesktopWidget()
        window.destroy()
    }

    function init() {
        widget.clearProgress()
    }

    function toastTexts() {
        return window.toastManager.toastArray.map(function (t) { return t.text })
    }

    // Toast windows that exist, on screen or waiting for the next text.
    function toastWindows() {
        return window.toastManager.toastArray.length + window.toastManager.spareToasts.length
    }

    function test_toastGeometryAndLife() {
        window.showToast("已保存")
        var toasts = window.toastManager.toastArray
        compare(toasts.length, 1)
        var toast = toasts[0]
        compare(toast.text, "已保存")
        verify(toast.visible)
        compare(toast.x, window.x + (window.width - toast.width) / 2)
        compare(window.movable, false)
        compare(toast.y, window.y - 18 + 80) // comes in from below
        tryCompare(toast, "y", window.y - 18, comesWithin)
        // Gone after about 3.7 s, and the window can move again.
        tryCompare(window.toastManager.toastArray, "length", 0, comesWithin)
        compare(window.movable, true)
    }

    function test_atMostThreeToasts() {
        var first = window.toastManager.showToast("一")
        var second = window.toastManager.showToast("二")
        var third = window.toastManager.showToast("三")
        compare(window.toastManager.toastArray.length, 3)
        compare(first.nextCount, 2)
        compare(second.nextCount, 1)
        compare(third.nextCount, 0)
        window.toastManager.showToast("四")
        // The first went when the fourth came (its window shows the fourth); the others are
        // lifted by one more step.
        compare(toastTexts(), ["二", "三", "四"])
        compare(second.nextCount, 2)
        compare(third.nextCount, 1)
        tryCompare(second, "yOffset", 2 * (second.height + 10), comesWithin)
        tryCompare(third, "yOffset", third.height + 10, comesWithin)
        tryCompare(window.toastManager.toastArray, "length", 0, comesWithin)
    }

    // A window at the top of its screen (maximised) keeps its toasts on the screen, the newer
    // ones pushing the older ones down.
    function test_toastsStayOnTheScreen() {
        var screen = Qt.application.screens[0]
        var screenTop = screen.virtualY
        var oldY = window.y
        window.y = screenTop
        var first = window.toastManager.showToast("请至少选择一条资源！")
        tryCompare(first, "y", screenTop, comesWithin)
        var second = window.toastManager.showToast("二")
        tryCompare(second, "y", screenTop, comesWithin)
        tryCompare(first, "y", screenTop + first.height + 10, comesWithin)
        verify(first.y + first.height <= screenTop + screen.height)
        tryCompare(window.toastManager.toastArray, "length", 0, comesWithin)
        window.y = oldY
    }

    // A link of thousands of refused tasks: the first failures show one by one, the rest are
    // counted in one toast, and no more than three toast windows are ever made.
    function test_failureFloodIsSummedUp() {
        tryCompare(window.toastManager.toastArray, "length", 0, comesWithin)
        var windowsBefore = toastWindows()
        for (var i = 1; i <= 8000; ++i)
            window.showFailureToast("任务" + i + "不存在")
        compare(toastTexts(), ["任务2不存在", "任务3不存在", "另有 7997 个任务失败,详见任务列表"])
        verify(toastWindows() <= Math.max(3, windowsBefore))
        // Another message still shows on its own; the count goes on in the same toast.
        window.showToast("已复制")
        compare(toastTexts(), ["任务3不存在", "另有 7997 个任务失败,详见任务列表", "已复制"])
        window.showFailureToast("任务8001不存在")
        compare(toastTexts(), ["任务3不存在", "另有 7998 个任务失败,详见任务列表", "已复制"])
        verify(toastWindows() <= Math.max(3, windowsBefore))
        // While failures keep coming the sum stays, longer than a toast lives.
        var summary = window.toastManager.toastArray[1]
        for (var n = 1; n <= 10; ++n) {
            wait(500)
            window.showFailureToast("任务" + (8001 + n) + "不存在")
        }
        compare(window.toastManager.toastArray.indexOf(summary), 0)
        compare(summary.text, "另有 8008 个任务失败,详见任务列表")
        tryCompare(summary, "y", summary.yStay - summary.yOffset, comesWithin)
        // Once all have gone, the next failure shows its own text again.
        tryCompare(window.toastManager.toastArray, "length", 0, comesWithin)
        window.showFailureToast("任务1不存在")
        compare(toastTexts(), ["任务1不存在"])
        tryCompare(window.toastManager.toastArray, "length", 0, comesWithin)
    }

    function test_progressFromTheManagers() {
        QUploadModel.percentSign("t1", "42", "1MB/s")
        compare(widget.progressText.text, "42%")
        compare(widget.progressBar.value, 0.42)
        QUploadModel.percentSign("t1", "abc", "")
        compare(widget.progressText.text, "0%")
        compare(widget.progressBar.value, 0)
        DownloadManager.percentSign("t2", "r2", "75", "2MB/s")
        compare(widget.progressText.text, "75%")
        compare(widget.progressText.color, "#ffffff")
        compare(widget.progressText.font.pixelSize, 16)
    }

    function test_statusClearsTheProgress_data() {
        return [
            { tag: "download running", manager: "download", status: 3, cleared: true },
            { tag: "download finished", manager: "download", status: 5, cleared: true },
            { tag: "download deleted", manager: "download", status: 6, cleared: true },
            { tag: "download paused", manager: "download", status: 2, cleared: false },
            { tag: "upload paused", manager: "upload", status: 3, cleared: true },
            { tag: "upload failed", manager: "upload", status: 1, cleared: false },
        ]
    }

    function test_statusClearsTheProgress(data) {
        DownloadManager.percentSign("t", "r", "30", "")
        if (data.manager === "download")
            DownloadManager.statusChanged("t", data.status)
        else
            QUploadModel.statusChanged("t", data.status)
        compare(widget.progressText.text, data.cleared ? "" : "30%")
        compare(widget.progressBar.value, data.cleared ? 0 : 0.3)
        DownloadManager.percentSign("t", "r", "31", "")
        compare(widget.progressText.text, "31%")
    }

    function test_clipBeingPrepared() {
        DownloadManager.startDownDragResSign("r", "f", "name", false)
        compare(widget.progressText.text, "")
        DownloadManager.startDownDragResSign("r", "f", "name", true)
        compare(widget.progressText.text, "转码中")
        compare(widget.progressText.color, "#333333")
        compare(widget.progressText.font.pixelSize, 13)
        compare(widget.x, window.x + 60)
        compare(widget.y, window.y + window.height - 160)
    }

    function test_widgetWindow() {
        compare(widget.title, "Launcher float")
        compare([widget.width, widget.height], [50, 50])
        verify(widget.flags & Qt.WindowStaysOnTopHint)
        verify(widget.flags & Qt.FramelessWindowHint)
        verify(Util.desktopWidgetInVisible())
    }

    function test_widgetComesBackOnScreen() {
        widget.x = -300
        widget.y = 100000
        Util.hideDesktopWidget()
        verify(!Util.desktopWidgetInVisible())
        Util.openDesktopWidget()
        compare(widget.x, 100)
        compare(widget.y, Screen.desktopAvailableHeight - 50)
        widget.x = 100000
        widget.y = -5
        Util.hideDesktopWidget()
        Util.openDesktopWidget()
        compare(widget.x, Screen.desktopAvailableWidth - 50)
        compare(widget.y, 100)
    }

    function test_contextMenu() {
        var items = widget.contextMenu.items
        var texts = []
        for (var i = 0; i < items.length; ++i)
            texts.push(items[i].text)
        compare(texts, ["隐藏悬浮窗", "显示主界面", "设置", "退出程序"])
        items[0].trigger()
        verify(!Util.desktopWidgetInVisible())
        Util.openDesktopWidget()

        window.visible = false
        items[1].trigger()
        verify(window.visible)

        var settings = G.headerId.settingLayout
        window.visible = false
        items[2].trigger()
        verify(window.visible)
        verify(settings.opened)
        settings.close()

        items[3].trigger()
        verify(window.messageDialog.opened)
        compare(window.messageDialog.dialogId, "toExitAndRecycleRes")
        window.messageDialog.close()
        window.movable = true
    }

    function test_showMainWindow() {
        window.visible = false
        widget.showMainWindow()
        verify(window.visible)
        compare(window.visibility, Window.Windowed)
    }
}

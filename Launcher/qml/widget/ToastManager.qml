import QtQuick 2.15

// Shows the short texts of the program as toasts over the main window, at most three at once.
// A flood of texts never makes more than three toast windows: a toast that has gone waits for
// the next text. Failed tasks show one by one for the first few; the rest of a flood is summed
// up in one toast that counts on while they keep coming.
Item {
    id: manager

    property var toastArray: []
    property var spareToasts: []
    // Failures of the current flood: one goes on while a toast of it is on screen.
    property int failureCount: 0
    property var summaryToast: null
    readonly property int failuresShownOneByOne: 3

    signal showNext()

    function showToast(msg) {
        showNext()
        var toast = spareToasts.length > 0 ? spareToasts.pop() : newToast()
        toast.failure = false
        toastArray.push(toast)
        manager.showNext.connect(toast.next)
        toast.pop(msg)
        return toast
    }

    // A task failed: its own text for the first few of a flood, the count of the rest after.
    function showFailure(msg) {
        if (!failureOnScreen())
            failureCount = 0
        failureCount += 1
        var toast
        if (failureCount <= failuresShownOneByOne) {
            toast = showToast(msg)
        } else {
            var text = "另有 " + (failureCount - failuresShownOneByOne) + " 个任务失败,详见任务列表"
            if (summaryToast) {
                summaryToast.renew(text)
                return summaryToast
            }
            toast = showToast(text)
            summaryToast = toast
        }
        toast.failure = true
        return toast
    }

    function failureOnScreen() {
        for (var i = 0; i < toastArray.length; ++i) {
            if (toastArray[i].failure)
                return true
        }
        return false
    }

    function newToast() {
        var toast = toastComponent.createObject(null)
        toast.done.connect(function () { manager.release(toast) })
        return toast
    }

    function release(toast) {
        manager.showNext.disconnect(toast.next)
        var at = toastArray.indexOf(toast)
        if (at >= 0)
            toastArray.splice(at, 1)
        if (summaryToast === toast)
            summaryToast = null
        spareToasts.push(toast)
    }

    // The toasts have no parent: they go with the window.
    Component.onDestruction: {
        var all = toastArray.concat(spareToasts)
        toastArray = []
        spareToasts = []
        summaryToast = null
        for (var i = 0; i < all.length; ++i)
            all[i].destroy()
    }

    Component {
        id: toastComponent
        ToastItem {}
    }
}

import QtQuick 2.15

// Shows the short texts of the program as toasts over the main window, at most three at once.
Item {
    id: manager

    property var toastArray: []

    signal showNext()

    function showToast(msg) {
        showNext()
        var toast = toastComponent.createObject(null)
        toastArray.push(toast)
        manager.showNext.connect(toast.next)
        toast.done.connect(function () { manager.release(toast) })
        toast.pop(msg)
        return toast
    }

    function release(toast) {
        manager.showNext.disconnect(toast.next)
        var at = toastArray.indexOf(toast)
        if (at >= 0)
            toastArray.splice(at, 1)
        toast.destroy()
    }

    // The toasts have no parent: they go with the window.
    Component.onDestruction: {
        for (var i = 0; i < toastArray.length; ++i)
            toastArray[i].destroy()
        toastArray = []
    }

    Component {
        id: toastComponent
        ToastItem {}
    }
}

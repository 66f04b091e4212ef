import QtQuick 2.15
import QtQuick.Controls 2.15
import QtWebEngine 1.10
import "../comps"
import "../js/global.js" as G
import "../js/util.js" as Util

// The cropper of a picture search: the local cropper page in a web view. The image path goes to
// the page as a JSON argument, never as script text.
Popup {
    id: cropper

    property url imageUrl: ""
    readonly property var config: G.root ? G.root.config : null
    readonly property var page: viewLoader.item

    signal accepted(string result)

    // The image's local path: the file URL without its scheme (and, on Windows, the slash
    // before the drive letter).
    function localPath(url) {
        var text = String(url)
        if (text.indexOf("file://") !== 0)
            return text
        return decodeURIComponent(text.substring(G.isWindowOs ? 8 : 7))
    }

    function openWith(url) {
        imageUrl = url
        if (G.root)
            Util.placeInWindow(cropper, (G.root.width - width) / 2, (G.root.height - height) / 2)
        open()
    }

    function run(functionName) {
        if (page)
            page.runJavaScript(functionName + "()")
    }

    function confirm() {
        if (!page) {
            accepted("")
            return
        }
        page.runJavaScript("toBase64url()", function (result) {
            cropper.accepted(result ? String(result) : "")
        })
    }

    width: 620
    height: 350
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0

    onOpened: viewLoader.active = true
    onClosed: viewLoader.active = false

    background: Rectangle {
        color: cropper.config ? cropper.config.dialogBackColor : "#F7F7F7"
        border.width: 0.6
        border.color: cropper.config && cropper.config.currentTheme === 1 ? "#3F4145" : "#C0C0C0"
    }

    contentItem: Item {
        Loader {
            id: viewLoader
            width: parent.width
            height: parent.height - 50
            active: false
            sourceComponent: WebEngineView {
                url: BaseSlotsClass.getHtmlUrl(cropper.config ? cropper.config.currentTheme : 0)
                onLoadingChanged: {
                    if (loadRequest.status === WebEngineView.LoadSucceededStatus)
                        runJavaScript("setImg(" + JSON.stringify(cropper.localPath(cropper.imageUrl)) + ")")
                }
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            spacing: 10

            MyButton { width: 60; height: 30; text: "放大"; onClicked: cropper.run("large") }
            MyButton { width: 60; height: 30; text: "缩小"; onClicked: cropper.run("small") }
            MyButton { width: 60; height: 30; text: "还原"; onClicked: cropper.run("reset") }
            MyButton { width: 60; height: 30; text: "取消"; onClicked: cropper.close() }
            MyButton {
                objectName: "cropConfirmButton"
                width: 60
                height: 30
                text: "确定"
                isComfirmBtn: true
                onClicked: cropper.confirm()
            }
        }
    }
}

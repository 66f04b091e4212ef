import QtQuick 2.15
import QtQuick.Controls 2.15
import "../comps"
import "../js/global.js" as G

// "选择下载路径": the folder a download goes to, optionally kept as the default.
Popup {
    id: dialog

    property var callback: null
    property var callbackData: null
    readonly property alias pathText: pathField.text
    readonly property alias setDefaultBox: setDefault
    readonly property var config: G.root ? G.root.config : null
    readonly property var refusedPrefixes: G.isWindowOs ? ["C:/Windows", "C:/Program Files", "C:/Program Files (x86)"]
                                                        : ["/System", "/Library", "/usr"]

    function centre() {
        if (!G.root)
            return
        var origin = parent ? parent.mapFromItem(null, 0, 0) : Qt.point(0, 0)
        x = origin.x + (G.root.width - width) / 2
        y = origin.y + (G.root.height - height) / 2
    }

    function openWith(callback, data) {
        dialog.callback = callback
        callbackData = data
        pathField.text = BaseSlotsClass.getDownloadPath()
        setDefault.checked = false
        centre()
        open()
    }

    // A folder chosen in the folder dialog; system and unwritable folders are refused.
    function folderChosen(url) {
        var text = String(url)
        var path = text.indexOf("file://") === 0 ? decodeURIComponent(text.substring(G.isWindowOs ? 8 : 7)) : text
        for (var i = 0; i < refusedPrefixes.length; ++i) {
            if (path.indexOf(refusedPrefixes[i]) === 0) {
                G.root.showToast("不允许选择系统目录！")
                return false
            }
        }
        if (!BaseSlotsClass.isDirectoryWritable(path)) {
            G.root.showToast("您没有权限在此目录写入！")
            return false
        }
        pathField.text = path
        return true
    }

    function confirm() {
        if (setDefault.checked) {
            var setting = {}
            try {
                setting = JSON.parse(BaseSlotsClass.getMySetting())
            } catch (e) {
                setting = {}
            }
            setting.downloadPath = pathField.text
            BaseSlotsClass.saveOrUpdateMySetting(JSON.stringify(setting))
        }
        close()
        if (callback)
            callback(pathField.text, callbackData)
    }

    width: 500
    height: 200
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0

    onOpened: if (G.root) G.root.movable = false
    onClosed: if (G.root) G.root.movable = true

    Connections {
        target: G.root
        function onVisibilityChanged() {
            if (dialog.opened)
                dialog.centre()
        }
    }

    background: Rectangle {
        color: dialog.config ? dialog.config.dialogBackColor : "#F7F7F7"
        border.width: 0.6
        border.color: dialog.config && dialog.config.currentTheme === 1 ? "#3F4145" : "#C0C0C0"
    }

    contentItem: Item {
        DialogTitle {
            id: title
            width: parent.width
            title: "选择下载路径"
            showClose: true
            color: dialog.config ? dialog.config.dialogThemeColor : "#D0CFCF"
            lableColor: dialog.config ? dialog.config.dialogTextColor : "#636363"
            onClose: dialog.close()
        }

        Row {
            x: 20
            y: 70
            spacing: 8

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: " 下载到: "
                font.family: "微软雅黑"
                font.pixelSize: 14
                color: dialog.config ? dialog.config.dialogTextColor : "#333333"
            }

            TextField {
                id: pathField
                objectName: "downloadPathField"
                width: 300
                height: 30
                readOnly: true
                selectByMouse: true
                // The style's near-black is hard to read on its blue selection.
                selectedTextColor: "#FFFFFF"
                font.family: "微软雅黑"
                font.pixelSize: 13
            }

            MyButton {
                objectName: "chooseFolderButton"
                width: 60
                height: 30
                text: "选择"
                onClicked: folderDialog.createObject(dialog.contentItem).open()
            }
        }

        MyCheckBox {
            id: setDefault
            objectName: "setDefaultPathBox"
            x: 20
            y: 120
            text: "设为默认路径"
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 20
            y: 150
            spacing: 10

            MyButton {
                objectName: "cancelDownloadPathButton"
                width: 70
                height: 30
                text: "取消"
                onClicked: dialog.close()
            }

            MyButton {
                objectName: "confirmDownloadPathButton"
                width: 70
                height: 30
                text: "确定"
                isComfirmBtn: true
                onClicked: dialog.confirm()
            }
        }
    }

    Component {
        id: folderDialog
        ChooserDialog {
            title: "选择下载路径"
            selectFolder: true
            onChosen: dialog.folderChosen(urls[0])
        }
    }
}

import QtQuick 2.15
import QtQuick.Dialogs 1.3
import "../js/global.js" as G
import "../comps"

// 下载设置: how many downloads run at once, and the download folder.
Item {
    id: page

    property var settingDialogId: null
    property bool ready: false
    readonly property alias field: field
    readonly property alias pathText: pathText
    // Folders of the system that never receive downloads.
    readonly property var windowsSystemFolders: ["c:/windows", "c:/program files", "c:/program files (x86)"]
    readonly property var systemFolders: ["/bin", "/boot", "/dev", "/etc", "/lib", "/lib32", "/lib64", "/libx32",
                                          "/proc", "/run", "/sbin", "/sys", "/usr", "/var", "/System", "/Library"]

    function isSystemFolder(path) {
        if (G.isWindowOs) {
            var lower = path.toLowerCase()
            return windowsSystemFolders.some(function (folder) { return lower.indexOf(folder) === 0 })
        }
        if (path === "/")
            return true
        return systemFolders.some(function (folder) { return path === folder || path.indexOf(folder + "/") === 0 })
    }

    // The chosen folder's URL as a local path: on Windows "C:/...", elsewhere "/...".
    function localPathOf(url) {
        var text = decodeURIComponent(String(url).replace(/^file:\/\/\//, ""))
        return G.isWindowOs ? text : "/" + text
    }

    function folderChosen(url) {
        var path = localPathOf(url)
        if (isSystemFolder(path)) {
            G.root.showToast("不允许选择系统目录！")
            return
        }
        if (!settingDialogId.baseSlotsClass.isDirectoryWritable(path)) {
            G.root.showToast("您没有权限在此目录写入！")
            return
        }
        console.log("fileFolderDialog onAccepted selectFolder:", path)
        pathText.text = path
    }

    // The dialog was closed: the edit, if any, is dropped.
    function dialogClosed() {
        ready = false
        pathText.text = settingDialogId.getDownloadPath()
        ready = true
    }

    Component.onCompleted: ready = true

    Column {
        x: 10
        y: 10
        spacing: 10
        width: parent.width - 20

        SettingTitle {
            text: "最多支持同时下载任务数"
        }

        Row {
            spacing: 10

            CountField {
                id: field
                objectName: "maxDownloadField"
                text: page.settingDialogId ? String(Math.min(page.settingDialogId.contentJson.maxDownloadTaskCount, 12)) : ""
                onValueEdited: page.settingDialogId.contentJson.maxDownloadTaskCount = value
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "只能输入1~12之间的数字"
                font.family: "微软雅黑"
                font.pixelSize: 12
                color: G.root.config.grayNoticeColor
            }
        }

        SettingTitle {
            text: "下载路径设置"
        }

        Row {
            spacing: 8

            Rectangle {
                width: page.width * 0.8 - 77
                height: 26
                radius: 4
                clip: true
                border.width: 1
                border.color: G.root.config.inputBorderColor
                color: G.root.config.inputFlatColor

                TextInput {
                    id: pathText
                    objectName: "downloadPathText"
                    x: 6
                    width: 300
                    anchors.verticalCenter: parent.verticalCenter
                    readOnly: true
                    font.family: "微软雅黑"
                    font.pixelSize: 13
                    color: G.root.config.themeTextColor
                    text: page.settingDialogId ? page.settingDialogId.getDownloadPath() : ""
                    onTextChanged: if (page.ready) page.settingDialogId.contentJson.downloadPath = text
                }
            }

            MyButton {
                width: 69
                height: 26
                text: "选择目录"
                onClicked: {
                    // Made when needed: the chooser is a window of its own.
                    var chooser = folderDialogComponent.createObject(page)
                    chooser.open()
                }
            }
        }
    }

    Component {
        id: folderDialogComponent
        FileDialog {
            id: folderDialog
            selectFolder: true
            onAccepted: {
                page.folderChosen(folderDialog.fileUrl)
                folderDialog.destroy()
            }
            onRejected: folderDialog.destroy()
        }
    }
}

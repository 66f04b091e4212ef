import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G
import "../js/util.js" as Util
import "../comps"

// Names a new folder or renames a resource. The dialog stays open, showing that it waits, until
// the platform accepts the name; the answer, or the failure of the request, is recognised by the
// id the request carried. A failure says why and leaves the dialog to try again or cancel.
LibraryDialog {
    id: dialog

    property bool isRename: false
    property string parentFolderId: ""
    property string requestId: ""
    property int resType: -1
    property int domainType: -1
    property string domainId: ""
    readonly property alias nameField: nameField
    readonly property alias notice: notice
    readonly property alias confirmButton: confirmButton

    function openNewFolderDialog(currentSelectFolderId) {
        isRename = false
        parentFolderId = currentSelectFolderId
        resetInput("")
    }

    function openRenameResDialog(resId, folderName, type, resDomainType, resDomainId) {
        isRename = true
        requestId = resId
        resType = type
        domainType = resDomainType
        domainId = resDomainId
        resetInput(folderName)
    }

    function resetInput(text) {
        nameField.text = text
        notice.text = ""
        notice.visible = false
        confirmButton.enabled = nameField.text.trim() !== ""
        place()
        open()
        nameField.forceActiveFocus()
    }

    function confirm() {
        // Spaces around a name are dropped; a name of spaces alone is none.
        var name = nameField.text.trim()
        if (name === "")
            return
        confirmButton.enabled = false
        notice.visible = false
        startWaiting()
        if (isRename && resType !== 7) {
            qresModel.renameResource(requestId, name)
        } else if (isRename) {
            qresModel.editFolder(requestId, name)
        } else {
            requestId = Util.uuid()
            qresModel.createFolder(requestId, parentFolderId, name)
        }
    }

    // folder: an answer to a folder request (new or renamed folder), else to a resource rename,
    // whose list the model refreshes itself.
    function folderAnswered(answer, folder) {
        if (!answer || requestId === "" || folder !== (!isRename || resType === 7))
            return
        // Folder answers are shared with the import dialog's folder picker, so only the own id
        // counts; a resource rename is the only one in flight, so an answer without an id is its.
        var own = answer.id === requestId || (!folder && waiting && answer.id === undefined)
        if (!own)
            return
        stopWaiting()
        if (answer.success === true) {
            close()
            var bar = pageToolsBar()
            if (bar && folder) {
                bar.refresh()
                if (isRename)
                    bar.refreshPubRootOrGroup(domainType, domainId)
            }
            return
        }
        var text = answer.description && answer.description.zh !== undefined ? String(answer.description.zh) : ""
        var what = isRename ? "重命名" : "新建文件夹"
        confirmButton.enabled = nameField.text.trim() !== ""
        if (answer.requestFailed === true || text === "")
            notice.text = qresModel.failedText(what, text)
        else
            notice.text = text.indexOf("对象重名") >= 0 ? "同名的文件夹已存在" : text
        notice.visible = true
    }

    titleText: isRename ? "重命名" : "新建文件夹"
    width: 322
    height: 200
    offsetXRatio: -0.16
    offsetY: -100

    Connections {
        target: dialog.qresModel
        function onCreateFolderRetSig(jsonRet) { dialog.folderAnswered(jsonRet, true) }
        function onUpdateResourceRetSig(jsonRet) { dialog.folderAnswered(jsonRet, false) }
    }

    // A dialog closed while it waits no longer shows the wait.
    onClosed: stopWaiting()

    Text {
        id: label
        x: 30
        y: 20
        text: "请输入名称"
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: dialog.config ? dialog.config.themeTextColor : "#333333"
    }

    DialogTextField {
        id: nameField
        objectName: "folderNameField"
        x: 30
        anchors.top: label.bottom
        anchors.topMargin: 8
        width: parent.width - 60
        maximumLength: 22
        onTextChanged: {
            confirmButton.enabled = text.trim() !== ""
            if (text === "")
                notice.visible = false
        }
        onAccepted: if (confirmButton.enabled) dialog.confirm()
    }

    Text {
        id: notice
        objectName: "folderNameNotice"
        x: 30
        anchors.top: nameField.bottom
        anchors.topMargin: 4
        width: nameField.width
        visible: false
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        textFormat: Text.PlainText
        font.family: "微软雅黑"
        font.pixelSize: 12
        color: "#FF0000"
    }

    Row {
        // The parent is already gone while the window is torn down.
        anchors.right: parent ? parent.right : undefined
        anchors.rightMargin: 30
        anchors.bottom: parent ? parent.bottom : undefined
        anchors.bottomMargin: 16
        spacing: 10

        MyButton {
            objectName: "folderNameCancel"
            width: 72
            height: 30
            text: "取消"
            onClicked: dialog.close()
        }

        MyButton {
            id: confirmButton
            objectName: "folderNameConfirm"
            width: 72
            height: 30
            text: "确定"
            isComfirmBtn: true
            enabled: false
            onClicked: dialog.confirm()
        }
    }
}

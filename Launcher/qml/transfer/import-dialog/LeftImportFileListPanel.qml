import QtQuick 2.15
import QtQuick.Controls 2.15
import QtQuick.Dialogs 1.3
import "../../comps"
import "../../js/global.js" as G
import "../../js/util.js" as Util

// The files of the import dialog: add, remove, check; a click on a name plays the file.
Rectangle {
    id: panel

    property var dialog: null
    property var files: []
    readonly property var config: G.root.config
    readonly property alias fileList: fileList
    readonly property alias nodeHeader: nodeHeader
    readonly property alias addButton: addButton
    readonly property alias removeButton: removeButton
    readonly property alias fileChooser: fileChooserLoader

    function refreshList() { files = Util.getUploadImportFileList() }

    function removeChecked() {
        var removed = Util.removeUploadImportFileByChecked()
        dialog.updateClassTagCategory()
        refreshList()
        dialog.catlogPanel.removeIds(removed)
    }

    function setAllChecked(checked) {
        var list = Util.uploadImportFileList
        var ids = []
        // Only the listed files: attached text files travel with their video and have no tags.
        for (var i = 0; i < list.length; ++i) {
            if (list[i].parentid)
                continue
            list[i].checked = checked
            ids.push(list[i].id)
        }
        refreshList()
        dialog.catlogPanel.syncCheckedFromList()
        G.root.notifyCheckedUpFile("", checked, ids)
    }

    color: config.dialogBackColor

    Connections {
        target: G.root
        function onNotifyRefreshUpFileList() { panel.refreshList() }
        function onOpenUploadFileDialog() { nodeHeader.checkAll.checked = false }
    }

    Row {
        id: buttons
        x: 16
        y: 10
        spacing: 10
        MyButton {
            id: addButton
            objectName: "importAddButton"
            width: 72
            height: 30
            text: "添加"
            onClicked: {
                fileChooserLoader.active = true
                fileChooserLoader.item.open()
            }
        }
        MyButton {
            id: removeButton
            objectName: "importRemoveButton"
            width: 72
            height: 30
            text: "删除"
            onClicked: panel.removeChecked()
        }
    }

    ImportFileNodeHeader {
        id: nodeHeader
        x: 10
        y: buttons.y + buttons.height + 10
        width: parent.width - 20
        onCheckAllToggled: panel.setAllChecked(checked)
    }

    ListView {
        id: fileList
        objectName: "importFileList"
        x: 10
        y: nodeHeader.y + nodeHeader.height
        width: parent.width - 20
        height: parent.height - y - 6
        clip: true
        model: panel.files
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: ImportFileNode {
            width: fileList.width
            file: panel.files[index]
            onCheckToggled: panel.dialog.catlogPanel.setChecked(file.id, checked)
            onNameClicked: QresModel.onPlayRes(0, file.filePath)
        }
    }

    // Made when first asked for.
    Loader {
        id: fileChooserLoader
        active: false
        sourceComponent: FileDialog {
            title: "添加"
            selectMultiple: true
            selectExisting: true
            nameFilters: ["全部文件 (*.*)"]
            onAccepted: panel.dialog.openImportFileDialog(fileUrls, 180, panel.dialog.mIsAssetLib)
        }
    }
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import "../../js/global.js" as G
import "../../comps"
import ".."

// Shows and edits the access rights of one resource or folder: its own entries, optionally
// followed by those it inherits from its folder. Nothing reaches the platform before 确定.
LibraryDialog {
    id: dialog

    readonly property string labelText: "继承自父级的权限"
    property string resourceId: ""
    property bool isFolder: false
    property var ownAcl: []
    property var inheritedAcl: []
    property var aclList: []
    property int labelIndex: 0
    readonly property alias inheritBox: inheritBox
    readonly property alias aclView: aclView
    readonly property alias picker: picker

    function splitAcl(text) {
        return text === "" ? [] : text.split(";")
    }

    function openDialog(resId, folderId, folder) {
        G.resetAclSelection()
        resourceId = resId
        isFolder = folder
        // Rights that could not be read are not shown as none: saving them would remove them.
        var own = qresModel.getAclContentList(resId, false)
        var ownFailure = qresModel.lastFailure()
        var inherited = ownFailure === "" ? qresModel.getAclContentList(folderId, true) : ""
        if (ownFailure !== "" || qresModel.lastFailure() !== "") {
            G.root.showToast(failedText("读取访问权限"))
            return
        }
        ownAcl = splitAcl(own)
        inheritedAcl = splitAcl(inherited)
        // Every opening starts from the inherited rights in force, as the box then shows.
        inheritBox.checked = true
        initAclList(true, false)
        place()
        open()
        picker.resetTabViewTabIndex()
    }

    function initAclList(inheritAcl, toLastIndex) {
        var list = ownAcl.slice()
        G.filterRoleUserOrgGroupFromAclContentList(ownAcl)
        labelIndex = ownAcl.length
        if (inheritAcl && inheritedAcl.length > 0)
            list = list.concat([labelText], inheritedAcl)
        aclList = list
        if (inheritAcl && inheritedAcl.length > 0 && toLastIndex)
            aclView.positionViewAtIndex(list.length - 2, ListView.Center)
    }

    function rebuild() {
        initAclList(inheritBox.checked, false)
    }

    function updateAclItem(index, acl) {
        var own = ownAcl.slice()
        own[index] = acl
        ownAcl = own
        var shown = aclList.slice()
        shown[index] = acl
        aclList = shown
    }

    function removeAclItem(index, acl) {
        var own = ownAcl.slice()
        own.splice(index, 1)
        ownAcl = own
        rebuild()
    }

    // A principal holds one entry: unticking it in the picker removes its entry whatever its
    // group, ticking it adds an "Editor" entry only when it has none.
    function applySelection(kind) {
        var selection = G.aclSelection(kind)
        var own = ownAcl.slice()
        var i
        var held = function (id) {
            for (var k = 0; k < own.length; ++k) {
                var entry = G.parseAclEntry(own[k])
                if (entry.id === id && entry.kind === String(kind))
                    return k
            }
            return -1
        }
        for (i = 0; i < selection.removeIds.length; ++i) {
            for (var at = held(selection.removeIds[i]); at >= 0; at = held(selection.removeIds[i]))
                own.splice(at, 1)
        }
        for (i = 0; i < selection.ids.length; ++i) {
            if (held(selection.ids[i]) < 0)
                own.push(selection.ids[i] + ":" + selection.names[i] + "," + kind + ",Editor")
        }
        ownAcl = own
    }

    function addRoleAcl() { applySelection(11) }
    function addUserAcl() { applySelection(10) }
    function addOrgAcl() { applySelection(12) }
    function addGroupAcl() { applySelection(13) }

    function groupName(groupId) {
        var at = G.aclActs.indexOf(groupId)
        return at >= 0 ? String(G.aclNames[at]) : groupId
    }

    function confirm() {
        if (waiting)
            return
        var aclContent = ""
        var wholeAcl = ""
        for (var i = 0; i < ownAcl.length; ++i) {
            var entry = G.parseAclEntry(ownAcl[i])
            aclContent += entry.id + "," + entry.kind + "," + entry.group + ";"
            wholeAcl += entry.name + "[" + entry.id + "]-" + groupName(entry.group) + ","
        }
        var done = whileWaiting(function () {
            return qresModel.updateAclContent(resourceId, isFolder, aclContent, wholeAcl, inheritBox.checked)
        })
        if (!done) {
            G.root.showToast(failedText("共享"))
            return
        }
        close()
        G.root.showToast("共享成功")
    }

    titleText: "设置访问权限"
    width: 696
    height: 500
    offsetXRatio: -0.165
    offsetY: -136

    MyCheckBox {
        id: inheritBox
        objectName: "inheritAclBox"
        x: 20
        y: 12
        height: 30
        text: "继承来自上级文件夹的权限"
        checked: true
        onToggled: dialog.initAclList(checked, checked)
    }

    MyButton {
        objectName: "addAclButton"
        anchors.right: parent.right
        anchors.rightMargin: 20
        y: 12
        width: 72
        height: 30
        text: "添加"
        isComfirmBtn: true
        onClicked: picker.openDialog()
    }

    Rectangle {
        id: frame
        x: 20
        y: 54
        width: parent.width - 40
        height: parent.height - y - 62
        color: "transparent"
        border.width: 1
        border.color: dialog.config ? dialog.config.inputBorderColor : "#CDCDCD"
        radius: 4

        Text {
            id: currentLabel
            x: 12
            y: 8
            text: "当前目录"
            font.family: "微软雅黑"
            font.pixelSize: 12
            color: dialog.config ? dialog.config.grayNoticeColor : "#777777"
        }

        ListView {
            id: aclView
            objectName: "aclList"
            anchors.top: currentLabel.bottom
            anchors.topMargin: 4
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 1
            clip: true
            model: dialog.aclList
            delegate: ShareAclItemNode {
                width: aclView.width
                shareDialog: dialog
                acl: modelData
                itemIndex: index
                labelIndex: dialog.labelIndex
            }
            ScrollBar.vertical: ScrollBar {}
        }
    }

    Row {
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        spacing: 10

        MyButton {
            objectName: "aclConfirm"
            width: 72
            height: 30
            text: "确定"
            isComfirmBtn: true
            onClicked: dialog.confirm()
        }

        MyButton {
            objectName: "aclCancel"
            width: 72
            height: 30
            text: "取消"
            onClicked: dialog.close()
        }
    }

    SelectUserForAclDialog {
        id: picker
        shareDialog: dialog
    }
}

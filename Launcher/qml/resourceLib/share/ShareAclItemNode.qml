import QtQuick 2.15
import "../../js/global.js" as G
import "../../comps"

// A row of the rights list: the principal and the operation group it holds; the dialog's own
// entries choose the group (or removal) in a drop-down, inherited ones only show it. The row at
// the label index is the label of the inherited rows.
Item {
    id: row

    property var shareDialog: null
    property string acl: ""
    property int itemIndex: 0
    property int labelIndex: 0
    readonly property bool isLabel: itemIndex === labelIndex
    readonly property bool isOwn: itemIndex < labelIndex
    readonly property var entry: G.parseAclEntry(acl)
    readonly property int groupIndex: G.aclActs.indexOf(entry.group)
    readonly property var config: G.root ? G.root.config : null

    // A choice in the drop-down: the last entry removes, the others set the group.
    function choose(index) {
        if (index === groupIndex || index < 0)
            return
        if (index >= G.aclActs.length)
            shareDialog.removeAclItem(itemIndex, acl)
        else
            shareDialog.updateAclItem(itemIndex, entry.id + ":" + entry.name + "," + entry.kind + "," + G.aclActs[index])
    }

    height: 50

    Text {
        objectName: "aclPrincipalName"
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - 200
        text: row.isLabel ? row.acl : row.entry.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: "微软雅黑"
        font.pointSize: row.isLabel ? 14 : 10
        color: row.isLabel ? (row.config ? row.config.grayNoticeColor : "#777777")
                           : (row.config ? row.config.themeTextColor : "#333333")
    }

    ComboBoxPlus {
        id: groupBox
        objectName: "aclGroupBox"
        visible: row.isOwn
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        width: 150
        model: G.aclNames
        noteModel: G.aclNoteListModel
        currentIndex: row.groupIndex
        onCurrentIndexChanged: row.choose(currentIndex)
    }

    Text {
        objectName: "aclGroupName"
        visible: !row.isOwn && !row.isLabel
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: parent.verticalCenter
        width: 150
        text: row.groupIndex >= 0 ? String(G.aclNames[row.groupIndex]) : row.entry.group
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: row.config ? row.config.themeTextColor : "#333333"
    }
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import "../../js/global.js" as G
import "../../js/util.js" as Util

// The resource name of the checked files; "保持原有" when they differ.
Row {
    id: row

    property var catlogPanel: null
    readonly property alias field: field

    height: 30
    spacing: 12

    Connections {
        target: G.root
        function onNotifyCheckedUpFile(id, checked, ids) {
            var files = row.catlogPanel.checkedFiles()
            var names = files.map(function (f) { return f.resourceName })
            if (files.length === 0) {
                field.text = ""
                field.enabled = true
            } else if (files.length === 1 || Util.isMultiSelectSame(names)) {
                field.text = names[0]
                field.enabled = true
            } else {
                field.text = "保持原有"
                field.enabled = false
            }
        }
    }

    FieldLabel { text: "资源名称" }

    TextField {
        id: field
        objectName: "importResourceName"
        width: 180
        height: 26
        anchors.verticalCenter: parent.verticalCenter
        padding: 4
        leftPadding: 8
        placeholderText: "请输入资源名称"
        font.family: "微软雅黑"
        font.pixelSize: 12
        color: enabled ? G.root.config.themeTextColor : G.root.config.disableTextColor
        selectedTextColor: "#FFFFFF"
        background: Rectangle {
            radius: 4
            color: field.enabled ? G.root.config.inputFlatColor : G.root.config.disableBackColor
            border.color: field.enabled ? G.root.config.inputBorderColor : G.root.config.disableBorderColor
        }
        onTextEdited: {
            if (text === "")
                return
            var files = row.catlogPanel.checkedFiles()
            for (var i = 0; i < files.length; ++i) {
                files[i].resourceName = text
                files[i].metadata["正题名"] = text
            }
            G.root.notifyRefreshUpFileList()
        }
    }
}

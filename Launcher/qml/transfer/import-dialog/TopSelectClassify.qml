import QtQuick 2.15
import "../../comps"
import "../../js/global.js" as G
import "../../js/util.js" as Util

// The content class of the checked files; "保持原有" when they differ.
Row {
    id: row

    property var catlogPanel: null
    property bool showing: false
    readonly property alias combo: combo

    function show(index, enabled, text) {
        showing = true
        combo.currentIndex = index
        combo.enabled = enabled
        // The index may not have changed: the text is set anew each time.
        if (text !== undefined)
            combo.setText(text)
        else
            combo.applyIndex()
        showing = false
    }

    height: 30
    spacing: 12

    Connections {
        target: G.root
        function onNotifyUpdateResClassify() { combo.model = G.combBoxResTypeNames }
        function onNotifyCheckedUpFile(id, checked, ids) {
            var files = row.catlogPanel.checkedFiles()
            var types = files.map(function (f) { return f.typeName })
            if (files.length === 0)
                row.show(-1, true)
            else if (files.length === 1 || Util.isMultiSelectSame(types)) {
                // A shared class the list does not hold is still named.
                var at = G.combBoxResTypeNames.indexOf(types[0])
                row.show(at, true, at < 0 ? String(types[0]) : undefined)
            }
            else
                row.show(-1, false, "保持原有")
        }
    }

    FieldLabel { text: "内容分类" }

    ComboBoxPlus {
        id: combo
        objectName: "importClassify"
        width: 180
        height: 26
        anchors.verticalCenter: parent.verticalCenter
        model: G.combBoxResTypeNames
        currentIndex: -1
        onCurrentIndexChanged: {
            if (row.showing || currentIndex < 0)
                return
            var files = row.catlogPanel.checkedFiles()
            for (var i = 0; i < files.length; ++i) {
                files[i].typeName = G.combBoxResTypeNames[currentIndex]
                files[i].type = G.combBoxResTypes[currentIndex]
            }
            G.root.notifyRefreshUpFileList()
        }
    }
}

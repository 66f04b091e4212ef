import QtQuick 2.15
import QtQuick.Controls 2.15
import "../../comps"
import "../../js/global.js" as G
import "../../js/util.js" as Util

// The catalogue of the checked files: name, classification, ingest configuration, tags and
// description. Edits go to every checked file.
Rectangle {
    id: panel

    property var dialog: null
    property var checkedIds: []
    property var tagListModel: JSON.parse(JSON.stringify(Util.defaultTagListModel))
    property bool loading: false
    readonly property var config: G.root.config
    readonly property alias topPanel: topPanel
    readonly property alias description: description
    readonly property alias tagRepeater: tagRepeater

    signal initTag()
    signal resetTagInput()
    signal catlogPanelPressed()

    function checkedFiles() {
        var files = []
        for (var i = 0; i < checkedIds.length; ++i) {
            var file = Util.getUploadImortFileById(checkedIds[i])
            if (file)
                files.push(file)
        }
        return files
    }

    function setChecked(id, checked) {
        Util.updateUploadImportFileCheckedStatus(id, checked)
        var ids = checkedIds.filter(function (x) { return x !== id })
        if (checked)
            ids.push(id)
        checkedIds = ids
        G.root.notifyCheckedUpFile(id, checked, checkedIds)
    }

    // The set from the list's own flags, after files were added, removed or all (un)checked.
    function syncCheckedFromList() {
        var ids = []
        var list = Util.uploadImportFileList
        for (var i = 0; i < list.length; ++i) {
            if (list[i].checked)
                ids.push(list[i].id)
        }
        checkedIds = ids
        G.root.notifyCheckedUpFile(ids.length > 0 ? ids[0] : "", ids.length > 0, checkedIds)
    }

    function removeIds(ids) {
        checkedIds = checkedIds.filter(function (x) { return ids.indexOf(x) < 0 })
        G.root.notifyCheckedUpFile("", false, checkedIds)
    }

    function clear() {
        checkedIds = []
        loadTagListModel()
        initTag()
    }

    // What the rows show: one file's tags, the tags all checked files share, or the defaults.
    function loadTagListModel() {
        var files = checkedFiles()
        if (files.length === 1)
            tagListModel = files[0].tags || []
        else if (files.length > 1)
            tagListModel = Util.computeMultiFilesTagsIntersection(files.map(function (f) { return f.tags || [] }))
        else
            tagListModel = JSON.parse(JSON.stringify(Util.defaultTagListModel))
    }

    function showCheckedFiles() {
        var files = checkedFiles()
        loading = true
        loadTagListModel()
        initTag()
        if (files.length === 1) {
            description.text = files[0].metadata["描述"]
        } else if (files.length > 1) {
            var texts = files.map(function (f) { return f.metadata["描述"] })
            description.text = Util.isMultiSelectSame(texts) ? texts[0] : ""
        } else {
            description.text = ""
        }
        loading = false
    }

    function categoryOf(file, key) {
        var tags = file.tags || []
        for (var i = 0; i < tags.length; ++i) {
            if (tags[i].key === key)
                return tags[i]
        }
        return null
    }

    // With several files the row shows the shared tags: an edit finds the tag by its text in
    // each file's own list.
    function applyTagChange(tagData, index, tag, oldTag, change) {
        var files = checkedFiles()
        for (var i = 0; i < files.length; ++i) {
            var category = categoryOf(files[i], tagData.key)
            if (!category)
                continue
            if (!category.tags)
                category.tags = []
            var at = files.length === 1 ? index : category.tags.indexOf(oldTag)
            if (change === "add")
                category.tags.push(tag)
            else if (change === "remove" && at >= 0 && at < category.tags.length)
                category.tags.splice(at, 1)
            else if (change === "update" && at >= 0 && at < category.tags.length)
                category.tags[at] = tag
        }
    }

    function sharedTagAt(tagData, index) {
        return tagData && tagData.tags && index < tagData.tags.length ? String(tagData.tags[index]) : ""
    }

    color: config.dialogBackColor

    Connections {
        target: G.root
        function onNotifyCheckedUpFile(id, checked, ids) { panel.showCheckedFiles() }
    }

    MouseArea {
        anchors.fill: parent
        onPressed: {
            panel.catlogPanelPressed()
            mouse.accepted = false
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: 10
        contentHeight: column.height + 20
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: flick.width
            spacing: 6

            RightTopPanel {
                id: topPanel
                catlogPanel: panel
                width: parent.width
            }

            Repeater {
                id: tagRepeater
                model: panel.tagListModel.length
                delegate: Tag {
                    catlogPanel: panel
                    mIndex: index
                    flowWidth: 180
                    onTagAdded: panel.applyTagChange(tagModel, -1, tag, "", "add")
                    onTagDeled: panel.applyTagChange(tagModel, index, tag, tag, "remove")
                    onTagUpdate: panel.applyTagChange(tagModel, index, tag, panel.sharedTagAt(tagData, index), "update")
                }
            }

            Row {
                spacing: 12
                Text {
                    width: 100
                    horizontalAlignment: Text.AlignRight
                    text: "描述"
                    font.family: "微软雅黑"
                    font.pixelSize: 14
                    color: panel.config.dialogTextColor
                }
                Rectangle {
                    width: 178
                    height: 80
                    radius: 4
                    color: panel.config.inputFlatColor
                    border.color: panel.config.inputBorderColor
                    TextArea {
                        id: description
                        objectName: "importDescription"
                        anchors.fill: parent
                        wrapMode: TextEdit.Wrap
                        font.family: "微软雅黑"
                        font.pixelSize: 12
                        color: panel.config.dialogTextColor
                        background: null
                        // Every edit counts, down to the empty text: a cleared description stays cleared.
                        onTextChanged: {
                            if (panel.loading)
                                return
                            var files = panel.checkedFiles()
                            for (var i = 0; i < files.length; ++i)
                                files[i].metadata["描述"] = text
                        }
                    }
                }
            }
        }
    }
}

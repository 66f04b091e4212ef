import QtQuick
import QtQuick.Controls.Basic
import "../js/util.js" as Util

// What the three basic-information pages share: the name, the description area that becomes
// writable in edit mode and is saved when the edit button ends edit mode, and the layout of the
// rows. The pages set the fields of rows 2 to 4 and the few constants that differ. The save
// goes out with the window's other edits and does not hold the window; while it waits the
// field shows the typed text marked "保存中...", and once refused the stored description marked
// "未保存", the typed text coming back in the next edit mode.
Rectangle {
    id: page

    property var mainAppid
    // Whether a successful save loads the resource again.
    property bool reloadAfterSave: true
    property color descEditBorderColor: "#2D7FF0"
    property real firstRowTop: 10
    property real descAreaHeight: 140
    property real descLabelLeft: 30
    property real descGap: 6
    property real descTopOffset: 5
    property real descHeightLess: 5
    readonly property alias nameField: nameRowId
    readonly property alias descriptionText: descTextId
    // Rows 2 to 4, each 26 high and 26 below the previous row.
    readonly property real rowTop2: firstRowTop + 30 + 26
    readonly property real rowTop3: rowTop2 + 26 + 26
    readonly property real rowTop4: rowTop3 + 26 + 26
    readonly property real descTop: rowTop4 + 26 + 26

    clip: true
    color: config.backgroundColor

    // The resource detail object has come: until then every field is empty.
    readonly property bool resourceKnown: !!(mainAppid && mainAppid.mResInfo)

    // A field of the resource detail object as text; "" when it is missing.
    function field(name) {
        var info = mainAppid ? mainAppid.mResInfo : undefined
        if (!info || info[name] === undefined || info[name] === null)
            return ""
        return String(info[name])
    }

    // The size in bytes as the script library writes sizes ("0k" for a resource without one).
    function size() {
        return resourceKnown ? Util.formatFileSize(mainAppid.mResInfo.usedSpace) : ""
    }

    function attribute(attributeId) {
        if (!mainAppid)
            return ""
        var value = mainAppid.getAttributeValue(attributeId)
        return value === undefined || value === null ? "" : String(value)
    }

    // The stored format attribute; without one, the extension of the main file's name.
    function fileFormat(attributeId) {
        var stored = attribute(attributeId)
        if (stored !== "")
            return stored
        var files = mainAppid && mainAppid.mResInfo ? mainAppid.mResInfo.files : undefined
        if (!files)
            return ""
        for (var i = 0; i < files.length; ++i) {
            if (!files[i] || !(Number(files[i].isMain) || 0))
                continue
            var name = files[i].fileName === undefined || files[i].fileName === null ? "" : String(files[i].fileName)
            var base = name.substring(Math.max(name.lastIndexOf("/"), name.lastIndexOf("\\")) + 1)
            var dot = base.lastIndexOf(".")
            return dot > 0 ? base.substring(dot + 1) : ""
        }
        return ""
    }

    function getName() {
        var name = attribute("正题名")
        return name.length > 23 ? name.substring(0, 23) + "..." : name
    }

    function checkMetaData() {
        return nameRowId.value !== ""
    }

    function saveDescription() {
        if (!checkMetaData()) {
            mainAppid.alert("请输入素材名称")
            mainAppid.inEditMode = true
            return
        }
        mainAppid.saveDescription(descTextId.text, reloadAfterSave)
    }

    // The resource's own page follows the save of its description.
    readonly property var saveState: mainAppid && mainAppid.basicPage === page ? mainAppid.descriptionSave : null

    onSaveStateChanged: {
        if (saveState && saveState.failed)
            descTextId.text = page.attribute("描述")
    }

    Connections {
        target: page.mainAppid
        function onInEditModeChanged() {
            var editing = page.mainAppid.inEditMode
            console.log("BasicInfo onInEditModeChanged:" + editing)
            // Edit mode begins with a refused description back in the field for another try.
            if (editing && page.saveState && page.saveState.failed)
                descTextId.text = page.saveState.text
            // visible is the effective visibility: the field, its page and the items above it.
            // The resource's own page saves a changed description also from another tab, so that
            // no typed text stays on screen unsaved. Edit mode ended by a new load saves nothing.
            var changed = page.mainAppid.basicPage === page && descTextId.text !== page.attribute("描述")
            if (!editing && page.mainAppid.leavingEditMode && (descTextId.visible || changed))
                page.saveDescription()
            if (!page.mainAppid.inEditMode)
                descScrollId.ScrollBar.vertical.position = 0
        }
        // Every new resource brings its stored description back, over any unsaved text.
        function onMMetadataChanged() {
            descTextId.text = page.attribute("描述")
        }
    }

    InfoField {
        id: nameRowId
        objectName: "nameFieldObjName"
        y: page.firstRowTop
        height: 30
        label: "素材名称:"
        value: page.getName()
        valueWidth: page.width * 0.78 + 1
    }

    Item {
        id: descAreaId
        y: page.descTop
        width: page.width
        height: page.descAreaHeight

        Text {
            id: descLabelId
            x: page.descLabelLeft
            y: 5
            text: "描述:"
            font.family: "微软雅黑"
            font.pixelSize: 14
            color: config.itemLabelTitleColor
        }

        // Under the label: the description's save waits, or the platform did not take it.
        Text {
            objectName: "descSaveNoteObjName"
            anchors.top: descLabelId.bottom
            anchors.topMargin: 4
            anchors.right: descLabelId.right
            visible: page.saveState !== null && !(page.mainAppid && page.mainAppid.inEditMode)
            text: page.saveState && page.saveState.waiting ? "保存中..." : "未保存"
            textFormat: Text.PlainText
            font.family: "微软雅黑"
            font.pixelSize: 11
            color: page.saveState && page.saveState.waiting ? "#2D7FF0" : "#FF172A"
        }

        ScrollView {
            id: descScrollId
            anchors.left: descLabelId.right
            anchors.leftMargin: page.descGap
            y: page.descTopOffset
            width: page.width * 0.78 + 1
            height: parent.height - page.descHeightLess
            ScrollBar.vertical.policy: ScrollBar.AlwaysOff
            ScrollBar.horizontal.policy: ScrollBar.AlwaysOff

            TextArea {
                id: descTextId
                objectName: "descriptionObjName"
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                readOnly: !(page.mainAppid && page.mainAppid.inEditMode)
                selectByMouse: true
                text: page.attribute("描述")
                font.family: "微软雅黑"
                font.pixelSize: 14
                color: config.themeTextColor
                selectionColor: "#1890FF"
                selectedTextColor: "#FFFFFF"
                background: Rectangle {
                    color: config.backgroundColor
                    radius: 4
                    border.width: 1
                    border.color: descTextId.readOnly ? "transparent" : page.descEditBorderColor
                }
            }
        }
    }
}

import QtQuick

// The theme palette: one colour per role, filled from the palette of the current theme number
// (0 "White", 1 "Black") whenever that number changes.
QtObject {
    id: configId
    objectName: "config"

    // -1: no palette applied yet.
    property int currentTheme: -1

    property color themeColor
    property color themeBorderColor
    property color themeTextColor
    property color themeGrayTextColor
    property color backgroundColor
    property color inputBorderColor
    property color inputFlatColor
    property color listHeaderBarBackColor
    property color listItemBackColor0
    property color listItemBackColor1
    property color dialogTitleBackColor
    property color dialogThemeColor
    property color dialogBackColor
    property color dialogTextColor
    property color srollBarHandlerColor
    property color itemTextColor
    property color itemCheckedColor
    property color itemDefaultBorderColor
    property color itemHoveredBorderColor
    property color itemCheckedBorderColor
    property color itemLabelTitleColor
    property color treeItemHoverColor
    property color treeItemCheckedBackColor
    property color tipsTextColor
    property color btnBackHoverColor

    // The colour roles, in the order of the palettes.
    readonly property var colorRoles: [
        "themeColor", "themeBorderColor", "themeTextColor", "themeGrayTextColor",
        "backgroundColor", "inputBorderColor", "inputFlatColor", "listHeaderBarBackColor",
        "listItemBackColor0", "listItemBackColor1", "dialogTitleBackColor", "dialogThemeColor",
        "dialogBackColor", "dialogTextColor", "srollBarHandlerColor", "itemTextColor",
        "itemCheckedColor", "itemDefaultBorderColor", "itemHoveredBorderColor",
        "itemCheckedBorderColor", "itemLabelTitleColor", "treeItemHoverColor",
        "treeItemCheckedBackColor", "tipsTextColor", "btnBackHoverColor"
    ]

    property ListModel themes: ListModel {
        ListElement {
            name: "White"
            themeColor: "#FFFFFF"
            themeBorderColor: "#C0C0C0"
            themeTextColor: "#333333"
            themeGrayTextColor: "#999999"
            backgroundColor: "#F7F7F7"
            inputBorderColor: "#CDCDCD"
            inputFlatColor: "#FFFFFF"
            listHeaderBarBackColor: "#F2F4F7"
            listItemBackColor0: "#A6FFFFFF"
            listItemBackColor1: "#F2F2F2"
            dialogTitleBackColor: "#FFFFFF"
            dialogThemeColor: "#F7F7F7"
            dialogBackColor: "#FFFFFF"
            dialogTextColor: "#333333"
            srollBarHandlerColor: "#CBCBCB"
            itemTextColor: "#333333"
            itemCheckedColor: "#DAF5FF"
            itemDefaultBorderColor: "#D9D9D9"
            itemHoveredBorderColor: "#284C80"
            itemCheckedBorderColor: "#2D7FF0"
            itemLabelTitleColor: "#666666"
            treeItemHoverColor: "#2D7FF0"
            treeItemCheckedBackColor: "#E3EDF9"
            tipsTextColor: "#333333"
            btnBackHoverColor: "#ECF5FF"
        }
        ListElement {
            name: "Black"
            themeColor: "#101112"
            themeBorderColor: "#151517"
            themeTextColor: "#8B9299"
            themeGrayTextColor: "#80899199"
            backgroundColor: "#232426"
            inputBorderColor: "#373A3D"
            inputFlatColor: "#1C1D1F"
            listHeaderBarBackColor: "#1C1D1F"
            listItemBackColor0: "#232426"
            listItemBackColor1: "#292B2E"
            dialogTitleBackColor: "#232426"
            dialogThemeColor: "#232426"
            dialogBackColor: "#1C1E1F"
            dialogTextColor: "#E3E8ED"
            srollBarHandlerColor: "#5A5F65"
            itemTextColor: "#899199"
            itemCheckedColor: "#202B3A"
            itemDefaultBorderColor: "#000000"
            itemHoveredBorderColor: "#284C80"
            itemCheckedBorderColor: "#2D7FF0"
            itemLabelTitleColor: "#D4D4D4"
            treeItemHoverColor: "#E3E8ED"
            treeItemCheckedBackColor: "#393B40"
            tipsTextColor: "#E3E8ED"
            btnBackHoverColor: "#5C5858"
        }
    }

    onCurrentThemeChanged: {
        console.log("onCurrentThemeChanged currentTheme:" + currentTheme)
        applyPalette()
    }
    // A theme number set at creation sends no change.
    Component.onCompleted: applyPalette()

    function applyPalette() {
        // A number without a palette keeps the colours as they are.
        if (currentTheme < 0 || currentTheme >= themes.count)
            return
        var palette = themes.get(currentTheme)
        for (var i = 0; i < colorRoles.length; ++i)
            configId[colorRoles[i]] = palette[colorRoles[i]]
    }
}

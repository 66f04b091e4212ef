import QtQuick 2.15

// The theme: palette 0 "White" and palette 1 "Black". Every view reads its colours here.
QtObject {
    id: config

    readonly property var palettes: [
        {
            "name": "White",
            "themeColor": "#FFFFFF", "themeTextColor": "#333333", "boldTextColor": "#000000",
            "searchBoxBackColor": "#FFFFFF", "searchBoxTextColor": "#333333",
            "searchBoxSelectedTextColor": "#0B61DB", "grayNoticeColor": "#777777",
            "backgroundColor": "#F7F7F7", "inputBorderColor": "#CDCDCD", "inputFlatColor": "#FFFFFF",
            "listHeaderBarBackColor": "#F2F4F7", "listItemBackColor0": "#A6FFFFFF",
            "listItemBackColor1": "#F2F2F2", "dialogThemeColor": "#FFFFFF", "dialogBackColor": "#F7F7F7",
            "dialogTextColor": "#333333", "srollBarHandlerColor": "#CBCBCB", "itemTextColor": "#333333",
            "itemTextTitleColor": "#222222", "itemCheckedColor": "#DAF5FF",
            "itemDefaultBorderColor": "#D9D9D9", "itemHoveredBorderColor": "#284C80",
            "itemCheckedBorderColor": "#2D7FF0", "treeItemHoverColor": "#2D7FF0",
            "treeItemCheckedBackColor": "#E3EDF9", "tipsTextColor": "#333333", "pathNavTabColor": "#333333",
            "pathNavTabHoverColor": "#2D7FF0", "disableBackColor": "#F5F5F5",
            "disableBorderColor": "#C0C0C0", "disableTextColor": "#949494"
        },
        {
            "name": "Black",
            "themeColor": "#101112", "themeTextColor": "#8B9299", "boldTextColor": "#D4D4D4",
            "searchBoxBackColor": "#2D7FF0", "searchBoxTextColor": "#FFFFFF",
            "searchBoxSelectedTextColor": "#FFFFFF", "grayNoticeColor": "#8B9299",
            "backgroundColor": "#232426", "inputBorderColor": "#373A3D", "inputFlatColor": "#1C1D1F",
            "listHeaderBarBackColor": "#1C1D1F", "listItemBackColor0": "#232426",
            "listItemBackColor1": "#292B2E", "dialogThemeColor": "#232426", "dialogBackColor": "#1C1E1F",
            "dialogTextColor": "#E3E8ED", "srollBarHandlerColor": "#5A5F65", "itemTextColor": "#899199",
            "itemTextTitleColor": "#D4D4D4", "itemCheckedColor": "#202B3A",
            "itemDefaultBorderColor": "#000000", "itemHoveredBorderColor": "#284C80",
            "itemCheckedBorderColor": "#2D7FF0", "treeItemHoverColor": "#E3E8ED",
            "treeItemCheckedBackColor": "#393B40", "tipsTextColor": "#E3E8ED", "pathNavTabColor": "#899199",
            "pathNavTabHoverColor": "#E3E8ED", "disableBackColor": "#22242A",
            "disableBorderColor": "#22242A", "disableTextColor": "#46474D"
        }
    ]

    // -1 until the object is complete, then the stored theme.
    property int currentTheme: -1

    property color themeColor
    property color themeTextColor
    property color boldTextColor
    property color searchBoxBackColor
    property color searchBoxTextColor
    property color searchBoxSelectedTextColor
    property color grayNoticeColor
    property color backgroundColor
    property color inputBorderColor
    property color inputFlatColor
    property color listHeaderBarBackColor
    property color listItemBackColor0
    property color listItemBackColor1
    property color dialogThemeColor
    property color dialogBackColor
    property color dialogTextColor
    property color srollBarHandlerColor
    property color itemTextColor
    property color itemTextTitleColor
    property color itemCheckedColor
    property color itemDefaultBorderColor
    property color itemHoveredBorderColor
    property color itemCheckedBorderColor
    property color treeItemHoverColor
    property color treeItemCheckedBackColor
    property color tipsTextColor
    property color pathNavTabColor
    property color pathNavTabHoverColor
    property color disableBackColor
    property color disableBorderColor
    property color disableTextColor

    // Theme changes fade; the first palette is set at once.
    property bool animateChanges: false
    Behavior on themeColor { enabled: config.animateChanges; ColorAnimation { duration: 400 } }
    Behavior on backgroundColor { enabled: config.animateChanges; ColorAnimation { duration: 400 } }

    function applyPalette() {
        var palette = palettes[currentTheme === 1 ? 1 : 0]
        for (var key in palette) {
            if (key !== "name")
                config[key] = palette[key]
        }
    }

    // Stores the choice and tells the viewer.
    function changeTheme(theme) {
        currentTheme = theme
        BaseSlotsClass.updateTheme(theme)
    }

    onCurrentThemeChanged: applyPalette()

    Component.onCompleted: {
        currentTheme = BaseSlotsClass.getTheme()
        animateChanges = true
    }
}

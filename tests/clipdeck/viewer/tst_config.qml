import QtQuick
import QtTest
import "warnings.js" as Warnings
import "qrc:/qml"

TestCase {
    name: "Config"

    Config {
        id: config
    }

    function init() {
        failOnWarning(Warnings.unexpected)
    }

    function test_palettes_data() {
        return [
            {tag: "white", theme: 0, themeColor: "#ffffff", themeTextColor: "#333333", grayText: "#999999",
             listItem0: "#a6ffffff", hover: "#ecf5ff"},
            {tag: "black", theme: 1, themeColor: "#101112", themeTextColor: "#8b9299", grayText: "#80899199",
             listItem0: "#232426", hover: "#5c5858"}
        ]
    }
    function test_palettes(data) {
        config.currentTheme = data.theme
        compare(String(config.themeColor), data.themeColor)
        compare(String(config.themeTextColor), data.themeTextColor)
        // Eight digits carry the alpha first.
        compare(String(config.themeGrayTextColor), data.grayText)
        compare(String(config.listItemBackColor0), data.listItem0)
        compare(String(config.btnBackHoverColor), data.hover)
    }

    function test_switchAndUnknownTheme() {
        config.currentTheme = 0
        compare(String(config.dialogTextColor), "#333333")
        config.currentTheme = 1
        // Every role takes the black palette at once.
        compare(String(config.dialogTextColor), "#e3e8ed")
        compare(String(config.itemCheckedBorderColor), "#2d7ff0")
        compare(String(config.treeItemCheckedBackColor), "#393b40")
        config.currentTheme = 2
        compare(String(config.dialogTextColor), "#e3e8ed")
        compare(String(config.themeColor), "#101112")
    }

    function test_themeNumberAtCreation() {
        var component = Qt.createComponent("qrc:/qml/Config.qml")
        var made = component.createObject(null, {currentTheme: 1})
        compare(String(made.themeColor), "#101112")
        made.destroy()
        made = component.createObject(null)
        compare(made.currentTheme, -1)
        verify(!made.themeColor.valid)
        made.destroy()
    }
}

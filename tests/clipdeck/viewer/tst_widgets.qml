import QtQuick
import QtQuick.Controls.Basic
import QtTest
import "warnings.js" as Warnings
import "qrc:/qml"
import "qrc:/qml/component"

// The drop-down box and its menu, the search box, the text button and the radio buttons, driven
// by the pointer and the keyboard.
Item {
    id: root
    width: 400
    height: 400

    Config {
        id: config
        currentTheme: 0
    }

    ComboBoxPlus {
        id: box
        x: 10
        y: 10
        width: 130
        height: 26
        model: ["导出", "纯文字导出", "带时码文字导出", "SRT字幕导出"]
    }

    ComboBoxPlus {
        id: groupBox
        x: 200
        y: 10
        width: 70
        height: 30
        model: ["重要", "敏感", "普通", "未知"]
        currentIndex: 3
    }

    SearchBox {
        id: searchBox
        x: 10
        y: 250
        width: 300
        height: 26
    }

    SimpleButton {
        id: simpleButton
        x: 10
        y: 300
        width: 52
        height: 23
        text: "确定"
    }

    Item {
        x: 100
        y: 300
        width: 200
        height: 30
        MyRadioButton {
            id: radio1
            text: "时码+文本"
            checked: true
        }
        MyRadioButton {
            id: radio2
            x: 100
            text: "文本"
        }
    }
    MyRadioButton {
        id: bareRadio
        x: 320
        y: 300
        width: 40
        height: 30
    }

    SignalSpy { id: indexSpy; target: box; signalName: "currentIndexChanged" }
    SignalSpy { id: searchSpy; target: searchBox; signalName: "search" }
    SignalSpy { id: upSpy; target: searchBox; signalName: "markVoiceToUp" }
    SignalSpy { id: downSpy; target: searchBox; signalName: "markVoiceToDown" }
    SignalSpy { id: clickSpy; target: simpleButton; signalName: "click" }

    TestCase {
        name: "Widgets"
        when: windowShown

        function init() {
            failOnWarning(Warnings.unexpected)
            config.currentTheme = 0
            box.model = ["导出", "纯文字导出", "带时码文字导出", "SRT字幕导出"]
            box.noteModel = []
            box.currentIndex = 0
            indexSpy.clear()
            mouseMove(root, 390, 390)
        }

        function menuOf(owner) {
            for (var i = 0; i < owner.data.length; ++i) {
                if (owner.data[i] instanceof Menu)
                    return owner.data[i]
            }
            return null
        }

        function openMenu(owner) {
            var menu = menuOf(owner)
            mouseClick(owner)
            tryCompare(menu, "opened", true, comesWithin)
            // The entries are laid out on the next polish.
            tryVerify(function() { return menu.count < 2 || menu.itemAt(1).y > 0 }, comesWithin)
            return menu
        }

        function entryTexts(menu) {
            var texts = []
            for (var i = 0; i < menu.count; ++i)
                texts.push(menu.itemAt(i).text)
            return texts
        }

        function shownText(owner) {
            for (var i = 0; i < owner.children.length; ++i) {
                if (owner.children[i] instanceof Text)
                    return owner.children[i].text
            }
            return undefined
        }

        function test_choice() {
            compare(shownText(box), "导出")
            var menu = openMenu(box)
            // The menu's corner stands at (1, 29) of the box, as wide as the box.
            compare(menu.x, 1)
            compare(menu.y, 29)
            compare(menu.width, 130)
            compare(entryTexts(menu), ["导出", "纯文字导出", "带时码文字导出", "SRT字幕导出"])
            compare(menu.itemAt(0).height, 29)
            compare(menu.itemAt(0).currentItemChecked, true)
            mouseClick(menu.itemAt(2))
            tryCompare(menu, "opened", false, comesWithin)
            compare(box.currentIndex, 2)
            compare(box.currentText, "带时码文字导出")
            compare(shownText(box), "带时码文字导出")
            compare(menu.currentSelectIndex, 2)
            compare(indexSpy.count, 1)

            // The owner goes back to entry 0: the box shows it and the menu marks it.
            box.currentIndex = 0
            compare(shownText(box), "导出")
            menu = openMenu(box)
            compare(menu.itemAt(0).currentItemChecked, true)
            compare(menu.itemAt(2).currentItemChecked, false)
            // The current entry again changes nothing.
            indexSpy.clear()
            mouseClick(menu.itemAt(0))
            tryCompare(menu, "opened", false, comesWithin)
            compare(indexSpy.count, 0)
            compare(box.currentText, "导出")
        }

        function test_entryLook() {
            var menu = openMenu(box)
            var current = menu.itemAt(0)
            var other = menu.itemAt(1)
            mouseMove(other, 20, 10)
            tryCompare(other, "highlighted", true, comesWithin)
            // The viewer's menus: the current entry's label in the accent, the highlighted
            // entry's background in the theme's pressed colour, no check picture.
            compare(String(current.contentItem.children[1].color), "#2d7ff0")
            compare(String(other.contentItem.children[1].color), String(config.dialogTextColor))
            compare(String(other.background.color), "#ebf2fc")
            compare(current.contentItem.children[0].visible, false)
            compare(String(current.contentItem.children[0].source), "qrc:/images/checked.png")
            keyClick(Qt.Key_Escape)
            tryCompare(menu, "opened", false, comesWithin)
            compare(box.currentIndex, 0)
        }

        function test_unknownEntryDisabled() {
            var menu = openMenu(groupBox)
            var unknown = menu.itemAt(3)
            compare(unknown.enabled, false)
            compare(unknown.contentItem.children[1].opacity, 0.3)
            compare(unknown.background.opacity, 0.3)
            compare(menu.itemAt(0).enabled, true)
            mouseClick(unknown)
            compare(menu.opened, true)
            compare(groupBox.currentIndex, 3)
            // A press outside closes the menu and keeps the index.
            mousePress(root, 390, 390)
            mouseRelease(root, 390, 390)
            tryCompare(menu, "opened", false, comesWithin)
            compare(groupBox.currentIndex, 3)
            compare(groupBox.currentText, "未知")
            mouseClick(openMenu(groupBox).itemAt(1))
            compare(groupBox.currentText, "敏感")
        }

        function test_equalTexts() {
            box.model = ["甲", "乙", "甲"]
            var menu = openMenu(box)
            compare(entryTexts(menu), ["甲", "乙", "甲"])
            mouseClick(menu.itemAt(1))
            tryCompare(menu, "opened", false, comesWithin)
            menu = openMenu(box)
            mouseClick(menu.itemAt(2))
            tryCompare(menu, "opened", false, comesWithin)
            compare(box.currentIndex, 0)
            menu = openMenu(box)
            compare(menu.itemAt(0).currentItemChecked, true)
            compare(menu.itemAt(2).currentItemChecked, true)
            compare(menu.itemAt(1).currentItemChecked, false)
            keyClick(Qt.Key_Escape)
        }

        function test_notes_data() {
            return [
                {tag: "as many", notes: ["a", "b", "c", "d"], shown: ["a", "b", "c", "d"]},
                {tag: "fewer", notes: ["a", "b"], shown: ["", "", "", ""]},
                {tag: "more", notes: ["a", "b", "c", "d", "e"], shown: ["", "", "", ""]}
            ]
        }
        function test_notes(data) {
            box.noteModel = data.notes
            var menu = openMenu(box)
            var shown = []
            for (var i = 0; i < menu.count; ++i) {
                var note = menu.itemAt(i).contentItem.children[2]
                shown.push(note.visible ? note.text : "")
            }
            compare(shown, data.shown)
            keyClick(Qt.Key_Escape)
            tryCompare(menu, "opened", false, comesWithin)
        }

        function test_setTextAndNewModel() {
            box.setText("临时")
            compare(shownText(box), "临时")
            compare(box.currentText, "导出")
            mouseClick(openMenu(box).itemAt(3))
            compare(shownText(box), "SRT字幕导出")
            box.currentIndex = 0
            box.model = ["一", "二"]
            var menu = openMenu(box)
            compare(entryTexts(menu), ["一", "二"])
            keyClick(Qt.Key_Escape)
        }

        function test_searchBox() {
            TestSupport.clearLog()
            searchSpy.clear()
            mouseClick(searchBox, 20, 13)
            keyClick(Qt.Key_Return)
            compare(searchSpy.count, 1)
            compare(searchSpy.signalArguments[0][0], "")
            keyClick("a")
            keyClick("b")
            compare(searchSpy.count, 1)
            keyClick(Qt.Key_Enter)
            compare(searchSpy.count, 2)
            compare(searchSpy.signalArguments[1][0], "ab")
            verify(TestSupport.logLines().indexOf("SearchBox searchInputId: ab") >= 0, TestSupport.logLines().join("\n"))
            // At most 22 characters.
            for (var i = 0; i < 25; ++i)
                keyClick("x")
            var input = findChild(searchBox, "searchInputObjName")
            compare(input.text.length, 22)

            // The buttons report even at 0 / 0; the counters stay as the owner set them.
            upSpy.clear()
            downSpy.clear()
            mouseClick(findChild(searchBox, "searchUpObjName"))
            mouseClick(findChild(searchBox, "searchDownObjName"))
            compare(upSpy.count, 1)
            compare(downSpy.count, 1)
            var current = findChild(searchBox, "searchCurrentObjName")
            var total = findChild(searchBox, "searchTotalObjName")
            compare(current.text, "0")
            compare(total.text, "0")
            var totalRight = total.x + total.width
            var currentX = current.x
            searchBox.setMatchedCount(123)
            searchBox.setMatchedCurNum(7)
            compare(total.text, "123")
            compare(current.text, "7")
            // A longer total grows to the left; the current number stays.
            compare(total.x + total.width, totalRight)
            compare(current.x + current.width, currentX + current.width)
        }

        function test_simpleButton() {
            clickSpy.clear()
            mouseClick(simpleButton)
            compare(clickSpy.count, 1)
            mouseClick(simpleButton, 10, 10, Qt.RightButton)
            mousePress(simpleButton, 10, 10)
            mouseMove(root, 390, 390)
            mouseRelease(root, 390, 390)
            compare(clickSpy.count, 1)

            mouseMove(simpleButton, 10, 10)
            compare(String(simpleButton.color), "#ecf5ff")
            config.currentTheme = 1
            compare(String(simpleButton.color), "#5c5858")
            mouseMove(root, 390, 390)
            compare(String(simpleButton.color), "#1c1d1f")
            config.currentTheme = 0
            compare(String(simpleButton.color), "#ffffff")
        }

        function test_radioButtons() {
            mouseClick(radio2)
            compare(radio2.checked, true)
            compare(radio1.checked, false)
            mouseClick(radio2)
            compare(radio2.checked, true)
            mouseClick(radio1)
            compare(radio1.checked, true)
            compare(radio2.checked, false)
            compare(String(radio1.indicator.color), "#e6e8f2")
            config.currentTheme = 1
            compare(String(radio1.indicator.color), "#3c3f42")
            // Without text the indicator stands in the middle.
            compare(bareRadio.indicator.x, (bareRadio.width - bareRadio.indicator.width) / 2)
        }
    }
}

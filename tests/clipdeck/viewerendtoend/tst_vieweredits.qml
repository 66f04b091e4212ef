import QtQuick
import QtTest
import "../viewer/warnings.js" as Warnings

// Edits made in the viewer on the stand-in's sample clip, by pointer and keyboard: a speech line
// and an on-screen text changed, one on-screen text and one face segment deleted. The stand-in
// keeps exactly those changes, and a new viewer on the clip shows them.
TestCase {
    id: testCase
    name: "ViewerEdits"
    when: windowShown

    readonly property string clip: "res-clip-city"
    property var viewer

    function initTestCase() {
        if (!StandinStarted)
            return
        failOnWarning(Warnings.unexpected)
    }

    function cleanupTestCase() {
        if (StandinStarted)
            Standin.closeViewer()
    }

    function item(name, root) {
        var found = findChild(root || viewer.contentItem, name)
        verify(found, name)
        return found
    }

    // Every item named name under root, in the order they stand.
    function allNamed(root, name) {
        var found = []
        var children = root.children || []
        for (var i = 0; i < children.length; ++i) {
            if (children[i].objectName === name)
                found.push(children[i])
            found = found.concat(allNamed(children[i], name))
        }
        return found
    }

    function buttonWithText(root, text) {
        if (!root)
            return null
        if (root.text === text && (root.click !== undefined || root.clicked !== undefined))
            return root
        var children = root.children || []
        for (var i = 0; i < children.length; ++i) {
            var found = buttonWithText(children[i], text)
            if (found)
                return found
        }
        return null
    }

    function confirm(what) {
        var dialog = findChild(viewer, "messageDialogObjName")
        tryCompare(dialog, "opened", true, comesWithin, "no confirmation of " + what)
        var ok = buttonWithText(dialog.contentItem, "确定")
        verify(ok, "确定")
        mouseClick(ok)
        // Gone, its closing transition too: until then it takes the presses.
        tryCompare(dialog, "visible", false, comesWithin)
    }

    function expectAlert(text) {
        var notice = findChild(viewer, "alertObjName")
        verify(notice, "the window's notice")
        tryCompare(notice, "opened", true, comesWithin, "no notice " + text)
        compare(notice.message, text)
        notice.close()
        tryCompare(notice, "visible", false, comesWithin)
    }

    function rows(listName) {
        var view = item(listName)
        view.forceLayout()
        var result = []
        for (var i = 0; i < view.count; ++i) {
            var row = view.itemAtIndex(i)
            if (row)
                result.push(row)
        }
        return result
    }

    function rowOf(listName, id) {
        var list = rows(listName)
        for (var i = 0; i < list.length; ++i) {
            if (list[i].itemData.id === id)
                return list[i]
        }
        return null
    }

    function typeText(text) {
        for (var i = 0; i < text.length; ++i)
            keyClick(text.charAt(i))
    }

    function plainContent(row) {
        var content = item("contentObjName", row)
        return content.getText(0, content.length)
    }

    function savedNamed(list, id) {
        for (var i = 0; i < list.length; ++i) {
            if (list[i].id === id)
                return list[i]
        }
        return null
    }

    function detailContents(ocrItem) {
        return ocrItem.ocrDetails.map(function(d) { return d.type + ":" + d.content })
    }

    function open() {
        viewer = Standin.openViewer(clip)
        verify(viewer)
        mouseMove(viewer.contentItem, 5, 5)
        mouseClick(item("tabBtnVoiceObjName"))
        tryVerify(function() { return item("voiceListObjName").count > 0 }, comesWithin, "the speech lines")
    }

    function test_editsKept() {
        if (!StandinStarted)
            skip(Standin.problem())
        var before = Standin.savedCatalogue(clip)
        var voice = before.voiceInfo[before.voiceInfo.length - 1]
        var ocr = before.ocrInfo[0]
        var face = before.faceInfo[0]
        verify(ocr.ocrDetails.length >= 2)
        verify(face.faceDetails.length >= 1)
        open()

        mouseClick(item("editBtnObjName"))
        tryCompare(viewer, "inEditMode", true, comesWithin)

        // A speech line: its editor, the end of the text, two more letters.
        var row = rowOf("voiceListObjName", voice.id)
        verify(row, voice.id)
        mouseClick(item("modifyBtnObjName", row))
        var editor = item("contentEditObjName", row)
        tryCompare(editor, "visible", true, comesWithin)
        mouseClick(editor, editor.width - 5, 10)
        keyClick(Qt.Key_End)
        typeText("OK")
        mouseClick(item("modifyBtnObjName", row))

        // The first on-screen text changed, the second deleted.
        mouseClick(item("tabBtnOcrObjName"))
        tryVerify(function() { return item("ocrTitlesListObjName").count > 0 }, comesWithin, "the texts")
        var ocrRow = rowOf("ocrTitlesListObjName", ocr.id)
        verify(ocrRow, ocr.id)
        var lines = allNamed(ocrRow, "ocrLineObjName")
        verify(lines.length >= 2, "two texts in the row")
        var first = item("ocrTextObjName", lines[0]).text
        var second = item("ocrTextObjName", lines[1]).text
        var modify = item("ocrModifyObjName", lines[0])
        mouseClick(modify)
        var field = item("ocrEditObjName", lines[0])
        tryCompare(field, "visible", true, comesWithin)
        mouseClick(field, field.width - 5, 10)
        keyClick(Qt.Key_End)
        typeText("A")
        mouseClick(modify)
        compare(item("ocrTextObjName", lines[0]).text, first + "A")
        mouseClick(item("ocrDeleteObjName", lines[1]))
        confirm("the text's deletion")

        // One segment of the face, deleted at once.
        mouseClick(item("tabBtnFaceObjName"))
        tryVerify(function() { return item("faceListObjName").count > 0 }, comesWithin, "the faces")
        var faceRow = rowOf("faceListObjName", face.id)
        verify(faceRow, face.id)
        var segment = item("faceSegmentsObjName", faceRow).children[0]
        mouseMove(segment, 20, 15)
        var remove = item("faceSegmentDeleteObjName", segment)
        tryCompare(remove, "visible", true, comesWithin)
        mouseMove(remove)
        mouseClick(remove)
        confirm("the segment's deletion")
        expectAlert("删除成功")

        // The faces page has no edit button: edit mode is left from the speech page.
        mouseClick(item("tabBtnVoiceObjName"))
        tryCompare(item("editBtnObjName"), "visible", true, comesWithin)
        mouseClick(item("editBtnObjName"))
        tryCompare(viewer, "inEditMode", false, comesWithin)
        // The changes are sent one after the other; the window says so until the last answer.
        tryVerify(function() { return !viewer.committingEdits }, comesWithin, "the changes still wait")
        expectAlert("保存成功")
        Standin.closeViewer()

        // Kept by the stand-in: exactly these changes.
        var after = Standin.savedCatalogue(clip)
        compare(savedNamed(after.voiceInfo, voice.id).content, voice.content + "OK")
        compare(after.voiceInfo.length, before.voiceInfo.length)
        var keptOcr = savedNamed(after.ocrInfo, ocr.id)
        verify(keptOcr, "the text item stays")
        var expected = detailContents(ocr)
        expected[0] = ocr.ocrDetails[0].type + ":" + first + "A"
        expected.splice(1, 1)
        compare(detailContents(keptOcr), expected)
        var deleted = face.faceDetails[0].startFrame
        var keptFace = savedNamed(after.faceInfo, face.id)
        var segmentsLeft = keptFace ? keptFace.faceDetails.map(function(d) { return d.startFrame }) : []
        compare(segmentsLeft, face.faceDetails.slice(1).map(function(d) { return d.startFrame }))
        if (face.faceDetails.length > 1)
            verify(keptFace, "the face stays with its other segments")

        // A new viewer on the clip shows them.
        open()
        compare(plainContent(rowOf("voiceListObjName", voice.id)), voice.content + "OK")
        mouseClick(item("tabBtnOcrObjName"))
        tryVerify(function() { return item("ocrTitlesListObjName").count > 0 }, comesWithin, "the texts")
        var shown = allNamed(rowOf("ocrTitlesListObjName", ocr.id), "ocrTextObjName").map(function(t) { return t.text })
        verify(shown.indexOf(first + "A") >= 0, JSON.stringify(shown))
        verify(shown.indexOf(second) < 0, JSON.stringify(shown))
        mouseClick(item("tabBtnFaceObjName"))
        var faceShown = rowOf("faceListObjName", face.id)
        if (face.faceDetails.length > 1) {
            verify(faceShown)
            compare(allNamed(item("faceSegmentsObjName", faceShown), "faceSegmentObjName").length,
                    face.faceDetails.length - 1)
        }
    }
}

import QtQuick
import QtTest
import "warnings.js" as Warnings
import "qrc:/qml/js/util.js" as Util

TestCase {
    name: "Util"

    function init() {
        failOnWarning(Warnings.unexpected)
    }

    function test_formatFileSize_data() {
        return [
            {tag: "zero", size: 0, text: "0k"},
            {tag: "missing", size: undefined, text: "0k"},
            {tag: "bytes", size: 512, text: "512B"},
            {tag: "below a kilobyte", size: 1023, text: "1023B"},
            {tag: "one kilobyte", size: 1024, text: "1.00K"},
            {tag: "kilobytes", size: 1536, text: "1.50K"},
            {tag: "megabytes", size: 5 * 1024 * 1024 + 1024 * 1024 / 4, text: "5.25M"},
            {tag: "one gigabyte", size: 1024 * 1024 * 1024, text: "1.00G"},
            {tag: "terabytes", size: 3 * Math.pow(1024, 4), text: "3.00T"},
            {tag: "rounded", size: 1024 * 1.005 + 5, text: "1.01K"}
        ]
    }
    function test_formatFileSize(data) {
        compare(Util.formatFileSize(data.size), data.text)
    }

    function test_formateOcrType_data() {
        return [
            {tag: "titles", code: "titles", name: "标题"},
            {tag: "subtitles", code: "subtitles", name: "内容"},
            {tag: "tv_logos", code: "tv_logos", name: "频道"},
            {tag: "logos", code: "logos", name: "角标"},
            {tag: "introduce", code: "introduce", name: "人物介绍"},
            {tag: "banner", code: "banner", name: "条幅"},
            {tag: "other", code: "faces", name: "faces"}
        ]
    }
    function test_formateOcrType(data) {
        compare(Util.formateOcrType(data.code), data.name)
    }

    function test_faceGroups() {
        compare(Util.getComboBoxIndexByGroupType(0), 0)
        compare(Util.getComboBoxIndexByGroupType(1), 1)
        compare(Util.getComboBoxIndexByGroupType(2), 2)
        compare(Util.getComboBoxIndexByGroupType(-1), 3)
        // Strict: the text "0" is no group type.
        compare(Util.getComboBoxIndexByGroupType("0"), 3)

        var face = {groupType: 2}
        Util.updateFaceStatus("敏感", face)
        compare(face.groupType, 1)
        Util.updateFaceStatus("重要", face)
        compare(face.groupType, 0)
        Util.updateFaceStatus("普通", face)
        compare(face.groupType, 2)
        Util.updateFaceStatus("其他", face)
        compare(face.groupType, -1)

        compare(Util.transeFaceStatus({groupType: 0}), "重要")
        compare(Util.transeFaceStatus({groupType: 1}), "敏感")
        compare(Util.transeFaceStatus({groupType: 2}), "普通")
        compare(Util.transeFaceStatus({groupType: -1}), "未知")
        compare(Util.transeFaceStatus({groupType: 5}), undefined)
        compare(Util.transeFaceStatus({groupType: "0"}), undefined)

        compare(Util.formatFaceDetailTimeCode({startTimestamp: "00:00:01:00", endTimestamp: "00:00:02:10"}),
                "00:00:01:00-00:00:02:10")
    }

    function test_isValidTimeCodeStr_data() {
        return [
            {tag: "zero", text: "00:00:00:00", valid: true},
            {tag: "one-digit hour", text: "7:05:09:24", valid: true},
            {tag: "last of a day", text: "23:59:59:99", valid: true},
            {tag: "hour 24", text: "24:00:00:00", valid: false},
            {tag: "minute 60", text: "00:60:00:00", valid: false},
            {tag: "one frame digit", text: "00:00:00:5", valid: false},
            {tag: "three hour digits", text: "100:00:00:00", valid: false},
            {tag: "trailing text", text: "00:00:00:00 ", valid: false},
            {tag: "empty", text: "", valid: false},
            {tag: "missing", text: undefined, valid: false}
        ]
    }
    function test_isValidTimeCodeStr(data) {
        compare(Util.isValidTimeCodeStr(data.text), data.valid)
    }

    function test_initRoot() {
        var root = {name: "window"}
        Util.initRoot(root)
        verify(Util.root === root)
        compare(Util.inputBorderColor, "#CDCDCD")
    }
}

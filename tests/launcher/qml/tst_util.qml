import QtQuick 2.15
import QtTest 1.15
import "qrc:/qml/js/global.js" as G
import "qrc:/qml/js/util.js" as Util

// The shared scripts: their tables and the rules of the import list.
TestCase {
    name: "Scripts"

    function init() {
        Util.uploadImportFileList = []
    }

    function test_formatFileSize_data() {
        return [
            { tag: "zero", size: 0, expected: "0k" },
            { tag: "missing", size: undefined, expected: "0k" },
            { tag: "bytes", size: 1023, expected: "1023B" },
            { tag: "one kibibyte", size: 1024, expected: "1.00K" },
            { tag: "one mebibyte", size: 1048576, expected: "1.00M" },
            { tag: "one and a half gibibytes", size: 1610612736, expected: "1.50G" },
            { tag: "tebibytes", size: 2 * 1099511627776, expected: "2.00T" },
            { tag: "negative", size: -100, expected: "未知" },
            { tag: "overflowed", size: -9223372036854775808, expected: "未知" },
            { tag: "beyond exact numbers", size: 9223372036854775807, expected: "未知" },
        ]
    }

    function test_formatFileSize(data) {
        compare(Util.formatFileSize(data.size), data.expected)
    }

    function test_textHelpers_data() {
        return [
            { tag: "mixed width", call: function () { return Util.getStrRealLength("a A1 中") }, expected: 56 },
            { tag: "empty width", call: function () { return Util.getStrRealLength("") }, expected: 0 },
            { tag: "null width", call: function () { return Util.getStrRealLength(null) }, expected: 0 },
            { tag: "other characters", call: function () { return Util.getStrRealLength("-_é") }, expected: 18 },
            { tag: "tree id", call: function () { return Util.getTreeValueId("f1;名称;x") }, expected: "f1" },
            { tag: "tree name", call: function () { return Util.getTreeValueName("f1;名称;x") }, expected: "名称;x" },
            { tag: "percent", call: function () { return Util.downloadProcessCompute(42) }, expected: "42%" },
            { tag: "percent text", call: function () { return Util.downloadProcessCompute("7.5") }, expected: "7.5%" },
            { tag: "percent not a number", call: function () { return Util.downloadProcessCompute("abc") }, expected: "0%" },
            { tag: "percent missing", call: function () { return Util.downloadProcessCompute(undefined) }, expected: "0%" },
            { tag: "fraction to percent", call: function () { return Util.convertToPercent(0.256) }, expected: "26%" },
            { tag: "NaN to 0", call: function () { return Util.processNaN("x") }, expected: 0 },
            { tag: "capped at 100", call: function () { return Util.processNaN(130) }, expected: 100 },
            { tag: "kept", call: function () { return Util.processNaN(55) }, expected: 55 },
            { tag: "same pair", call: function () { return Util.computeIntersectionForArr(["x", "x"]) }, expected: ["x"] },
            { tag: "one value", call: function () { return Util.computeIntersectionForArr(["x"]) }, expected: [] },
            { tag: "different", call: function () { return Util.computeIntersectionForArr(["x", "y"]) }, expected: [] },
            { tag: "empty selection", call: function () { return Util.isMultiSelectSame([]) }, expected: false },
        ]
    }

    function test_textHelpers(data) {
        compare(data.call(), data.expected)
    }

    function test_uuid() {
        var a = Util.uuid()
        verify(/^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/.test(a), a)
        verify(a !== Util.uuid())
    }

    function test_tipsInfo() {
        compare(Util.generateTipsInfo({ name: "n", type: 0, fileSize: 1024, created: "c", source: "s", ccid: "视音频",
                                        creatorName: "u" }),
                "名称:n\n资源大小:1.00K\n创建时间:c\n内容来源:s\n编目类:视音频\n创建人:u")
        // Folders have no size line.
        compare(Util.generateTipsInfo({ name: "d", type: 7, created: "c", source: "s", ccid: "", creatorName: "u" }),
                "名称:d\n创建时间:c\n内容来源:s\n编目类:\n创建人:u")
        compare(Util.generateUploadTipsInfo({ resourceName: "r", path: "\\公共空间\\a" }), "名称:r\n上传位置:\\公共空间\\a")
    }

    function test_pathsAndTrees() {
        G.currentFolderPathJson = [{ id: "_PUBLIC_DOMAIN_", folderName: "公共空间" }]
        compare(Util.getNavCrumbsPathFolderIds(), ["_PUBLIC_DOMAIN_"])
        G.currentFolderPathJson = [{ id: "root", folderName: "公共空间" }, { id: "a", folderName: "A" }]
        compare(Util.getNavCrumbsPathFolderIds(), ["root", "a"])
        compare(Util.getNavFolderCrumbsPath(false), "公共空间\\A")
        G.currentFolderPathJsonForAssetLib = [{ id: "LIBRARY_PUBLIC_DOMAIN_", folderName: "公共空间" },
                                              { id: "b", folderName: "B" }]
        compare(Util.getNavFolderCrumbsPath(true), "公共空间\\B")
        compare(Util.getCurrentFolderIdFromNavPathModel(G.currentFolderPathJson), "a")

        var path = [{ id: "root", folderName: "项目", domainType: 0, canUpload: true },
                    { id: "g", folderName: "G", domainType: 1, domainId: "d1", canUpload: true },
                    { id: "x", folderName: "X", domainId: "d2", canUpload: true }]
        compare(Util.generateSelectedTreeModelJsonData(path),
                { folderId: "x", folderName: "X", domainId: "d2", domainType: 1, canUpload: true,
                  path: "\\项目\\G\\X" })
        path[2].domainType = 2
        delete path[1].canUpload
        var data = Util.generateSelectedTreeModelJsonData(path)
        compare(data.domainType, 2)
        compare(data.canUpload, false)

        var tree = [{ id: "1", children: [{ id: "2", children: [{ id: "3" }] }] }, { id: "4" }]
        compare(Util.findNodeById(tree, "3").id, "3")
        compare(Util.findNodeById(tree, "4").id, "4")
        compare(Util.findNodeById(tree, "5"), null)
    }

    function test_tables() {
        compare(Util.nameFileTypeMap["压缩包"], 100)
        compare(Util.typeCcidMap[17], "图书")
        compare(Util.resourceOrderByMap["相似度排序"], "_WEIGHT_ desc")
        compare(Util.defaultTagListModel.map(function (c) { return c.name }), ["人物", "时间", "地点", "内容"])
        compare(G.currentTab, 2)
        compare(G.selectedTreeModelJsonData.folderId, "_PUBLIC_DOMAIN_")
        compare(G.selectedTreeModelJsonDataForAssetLib.folderId, "LIBRARY_PUBLIC_DOMAIN_")
    }

    function test_fileType_data() {
        return [
            { tag: "picture with query", name: "clip.JPG?x=1", expected: "图片" },
            { tag: "epub is a document", name: "book.epub", expected: "文档" },
            { tag: "video", name: "a.MXF", expected: "视音频" },
            { tag: "audio", name: "a.flac", expected: "音频" },
            { tag: "archive", name: "a.tar.gz", expected: "其他" },
            { tag: "unknown", name: "a.xyz", expected: "其他" },
            { tag: "extension inside the name", name: "mp4.notes", expected: "其他" },
            { tag: "mrpsd picture", name: "layers.mrpsd", expected: "图片" },
            { tag: "jpe is no listed picture", name: "photo.jpe", expected: "其他" },
        ]
    }

    function test_splitTrackNames_data() {
        return [
            { tag: "video", name: "Show_V0.mp4", video: true, audio: false },
            { tag: "video without a name", name: "V0.mp4", video: false, audio: false },
            { tag: "audio", name: "Show_A12.wav", video: false, audio: true },
            { tag: "audio without a name", name: "A1.wav", video: false, audio: false },
            { tag: "audio with a leading zero", name: "Show_A01.wav", video: false, audio: false },
            { tag: "audio over 999", name: "Show_A1000.wav", video: false, audio: false },
        ]
    }

    function test_splitTrackNames(data) {
        compare(Util.isSeparatedVideo(data.name), data.video)
        compare(Util.isSeparatedAudio(data.name), data.audio)
    }

    function test_fileType(data) {
        compare(Util.fileTypeNameOf(data.name), data.expected)
    }

    function test_videoWithTextAttachment() {
        Util.addUploadImportFile(["/data/a.mp4", "/data/a.txt"])
        var list = Util.uploadImportFileList
        compare(list.length, 2)
        compare(list[0].fileName, "a.mp4")
        compare(list[0].type, 0)
        compare(list[0].ccid, "视音频")
        compare(list[0].checked, true)
        compare(list[0].isVASeparate, true)
        compare(list[0].metadata, { "描述": "", "正题名": "a" })
        compare(list[1].fileName, "a.txt")
        compare(list[1].type, 100)
        compare(list[1].parentid, list[0].id)
        compare(list[1].extension, ".txt")
        compare(Util.getUploadImportFileList().length, 1)
        compare(Util.getUploadImortTaskCount(), 2)

        // Removing the video takes its attachment with it.
        var removed = Util.removeUploadImportFileByChecked()
        compare(removed, [list[0].id])
        compare(Util.uploadImportFileList.length, 0)
    }

    function test_separatedTracks() {
        Util.addUploadImportFile(["/d/newsV0.mxf", "/d/newsA1.wav", "/d/newsA2.wav"])
        var list = Util.uploadImportFileList
        compare(list.length, 1)
        var video = list[0]
        compare(video.resourceName, "news")
        compare(video.isVASeparate, true)
        compare(video.children.length, 2)
        compare(video.children[0].fileName, "newsA1.wav")
        compare(video.children[0].resourceId, video.resourceId)
        compare(video.children[0].resourceName, "news")
        compare(video.children[0].parentid, video.id)
        compare(video.children[0].type, 1)
        compare(Util.getUploadImortTaskCount(), 1)
    }

    function test_audioWithoutVideo() {
        Util.addUploadImportFile(["/d/newsA1.wav"])
        compare(Util.uploadImportFileList.length, 1)
        compare(Util.uploadImportFileList[0].parentid, "")
        compare(Util.uploadImportFileList[0].resourceName, "newsA1")
        compare(Util.uploadImportFileList[0].checked, true)
    }

    function test_nameWithoutDot() {
        Util.addUploadImportFile(["/d/README"])
        compare(Util.uploadImportFileList[0].resourceName, "README")
        compare(Util.uploadImportFileList[0].extension, "")
        Util.addUploadImportFile([])
        compare(Util.uploadImportFileList.length, 1)
    }

    function test_listEditing() {
        Util.addUploadImportFile(["/d/a.jpg", "/d/b.mp3", "/d/c.pdf"])
        var list = Util.uploadImportFileList
        Util.updateUploadImportFileCheckedStatus(list[0].id, false)
        Util.updateUploadImportFileCheckedStatus(list[2].id, true)
        compare(Util.getUploadImortFileById(list[2].id).checked, true)
        compare(Util.getDistinctCcidList(), ["图片", "音频", "文档"])
        Util.FileTypeToClassTagCategoryTemplateMap = { "图片": [{ key: "k", tags: [] }] }
        Util.updateFileListTags()
        compare(list[0].tags, [{ key: "k", tags: [] }])
        verify(list[0].tags !== Util.FileTypeToClassTagCategoryTemplateMap["图片"])
        compare(Util.removeUploadImportFileByChecked(), [list[2].id])
        compare(Util.uploadImportFileList.length, 2)
        compare(Util.popCheckedUploadImportFileList().length, 2)
    }

    function test_commonTags() {
        var a = [{ key: "p", tags: ["x", "y"] }, { key: "t", tags: ["1"] }, { key: "o", tags: ["only"] }]
        var b = [{ key: "p", tags: ["y", "x", "z"] }, { key: "t", tags: ["2"] }]
        var result = Util.computeMultiFilesTagsIntersection([a, b])
        compare(result.length, 2) // the file with fewer categories is the template
        compare(result[0].tags, ["y", "x"])
        compare(result[1].tags, [])
        verify(b[0].tags.length === 3) // the input is left alone
        // A category that only one file has keeps no tag.
        compare(Util.computeMultiFilesTagsIntersection([a])[2].tags, [])
    }

    function test_globalHelpers() {
        G.scpInList = [{ id: "s1", name: "One", fileNameRule: "r1" }, { id: "s2", name: "Two", fileNameRule: "r2" }]
        G.scpInId = undefined
        G.fileNameRule = undefined
        compare(G.getScpInId(), "s1")
        compare(G.getFileNameRule(), "r1")
        G.mapSelectScpToScpInId(1)
        compare(G.getScpInId(), "s2")
        G.mapScpListToNameList(1)
        compare(G.combBoxScpInModel, ["One", "Two"])
        compare(G.lastSelectScpIndex, 1)

        G.filterRoleUserOrgGroupFromAclContentList(["u1:Ann,10,1", "r1:Role,11,2", "o1:Org,12,1", "g1:Grp,13,1",
                                                    "x1:Other,99,1"])
        compare(G.aclUserIdList, ["u1"])
        compare(G.aclRoleIdList, ["r1"])
        compare(G.aclOrgIdList, ["o1"])
        compare(G.aclGroupIdList, ["g1"])

        G.resourceClassify = [{ name: "新闻", resourceType: 0 }, { name: "图", resourceType: 3 }]
        G.mapResClassifyToNameList()
        compare(G.combBoxResTypeNames, ["新闻", "图"])
        compare(G.combBoxResTypes, [0, 3])

        G.setResourceFileListJsonStr([{ id: 1 }])
        compare(G.resourceFileListJson, "[{\"id\":1}]")
    }
}

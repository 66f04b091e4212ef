.pragma library
.import "global.js" as G
.import "ajax.js" as Ajax
// Formatting, paths and trees, the tenant list, the desktop widget's life and the list of files
// prepared in the import dialog.

var nameFileTypeMap = { "全部": -1, "视音频": 0, "音频": 1, "图片": 3, "图书": 17, "文档": 4,
                        "文件夹": 7, "其他": 100, "压缩包": 100 }
var typeCcidMap = { 0: "视音频", 1: "音频", 3: "图片", 4: "文档", 7: "文件夹", 17: "图书", 100: "其他" }
var resourceOrderByMap = { "最新入库": "created desc", "浏览最多": "VIEWCOUNTS desc",
                           "使用最多": "DOWNLOADCOUNTS desc", "名称升序": "NAME asc",
                           "名称降序": "NAME desc", "相似度排序": "_WEIGHT_ desc" }
var defaultTagListModel = [
    { "category": "tagPerson", "key": "tagPerson", "name": "人物", "tags": [] },
    { "category": "tagTime", "key": "tagTime", "name": "时间", "tags": [] },
    { "category": "tagLocation", "key": "tagLocation", "name": "地点", "tags": [] },
    { "category": "tagOther", "key": "tagOther", "name": "内容", "tags": [] }
]
var FileTypeToClassTagCategoryTemplateMap = {}
var tenantModelList = []
var uploadImportFileList = []

// ---- text and numbers

function getStrRealLength(str) {
    if (str === null || str === undefined || str === "")
        return 0
    var text = String(str)
    var width = 0
    for (var i = 0; i < text.length; ++i) {
        var c = text.charAt(i)
        var code = text.charCodeAt(i)
        if (c === " ")
            width += 10
        else if (c >= "0" && c <= "9")
            width += 6
        else if (c >= "a" && c <= "z")
            width += 8
        else if (c >= "A" && c <= "Z")
            width += 9
        else if (code >= 0x4E00 && code <= 0x9FA5)
            width += 13
        else
            width += 6
    }
    return width
}

function getTreeValueId(value) {
    var text = String(value)
    var at = text.indexOf(";")
    return at < 0 ? text : text.substring(0, at)
}

function getTreeValueName(value) {
    var text = String(value)
    var at = text.indexOf(";")
    return at < 0 ? "" : text.substring(at + 1)
}

function downloadProcessCompute(percent) {
    var n = Number(percent)
    if (percent === null || percent === undefined || percent === "" || isNaN(n))
        return "0%"
    return percent + "%"
}

function convertToPercent(num) {
    return Math.round(num * 100) + "%"
}

function processNaN(n) {
    var v = Number(n)
    if (n === null || n === undefined || n === "" || isNaN(v))
        return 0
    return v >= 100 ? 100 : v
}

// A percentage as shown: 0 to 100, 0 for anything that is no number.
function clampPercent(n) {
    return Math.max(0, processNaN(n))
}

// A size no file can have (negative, or too large to be exact: a stored size that overflowed) is
// unknown.
function formatFileSize(e) {
    var size = Number(e)
    if (!size || isNaN(size))
        return "0k"
    if (size < 0 || size > Number.MAX_SAFE_INTEGER)
        return "未知"
    var k = 1024
    if (size < k)
        return size + "B"
    if (size < k * k)
        return (size / k).toFixed(2) + "K"
    if (size < k * k * k)
        return (size / (k * k)).toFixed(2) + "M"
    if (size < k * k * k * k)
        return (size / (k * k * k)).toFixed(2) + "G"
    return (size / (k * k * k * k)).toFixed(2) + "T"
}

function getCharacterLength(str) {
    return String(str).length
}

function uuid() {
    var hex = "0123456789abcdef"
    var out = ""
    for (var i = 0; i < 32; ++i) {
        if (i === 8 || i === 12 || i === 16 || i === 20)
            out += "-"
        out += hex.charAt(Math.floor(Math.random() * 16))
    }
    return out
}

function generateUploadTipsInfo(item) {
    return "名称:" + item.resourceName + "\n" + "上传位置:" + item.path
}

function generateTipsInfo(res) {
    var lines = ["名称:" + res.name]
    if (res.type !== 7)
        lines.push("资源大小:" + formatFileSize(res.fileSize))
    lines.push("创建时间:" + res.created)
    lines.push("内容来源:" + res.source)
    lines.push("编目类:" + res.ccid)
    lines.push("创建人:" + res.creatorName)
    return lines.join("\n")
}

// ---- paths and trees

function getNavCrumbsPathFolderIds() {
    var path = G.currentFolderPathJson
    if (!path || path.length <= 1)
        return ["_PUBLIC_DOMAIN_"]
    var ids = []
    for (var i = 0; i < path.length; ++i)
        ids.push(path[i].id)
    return ids
}

function getNavFolderCrumbsPath(isAssetLib) {
    var path = isAssetLib ? G.currentFolderPathJsonForAssetLib : G.currentFolderPathJson
    var names = []
    for (var i = 0; i < path.length; ++i)
        names.push(path[i].folderName)
    return names.join("\\")
}

function generateSelectedTreeModelJsonData(folderPathJson) {
    var last = folderPathJson[folderPathJson.length - 1]
    var domainType = last.domainType
    if (domainType === 0 || domainType === undefined || domainType === null)
        domainType = folderPathJson.length > 1 ? folderPathJson[1].domainType : undefined
    var canUpload = true
    var path = ""
    for (var i = 0; i < folderPathJson.length; ++i) {
        if (!folderPathJson[i].canUpload)
            canUpload = false
        path += "\\" + folderPathJson[i].folderName
    }
    return { "folderId": last.id, "folderName": last.folderName, "domainId": last.domainId,
             "domainType": domainType, "canUpload": canUpload, "path": path }
}

function getCurrentFolderIdFromNavPathModel(path) {
    return path[path.length - 1].id
}

function findNodeById(list, id) {
    if (!list)
        return null
    for (var i = 0; i < list.length; ++i) {
        if (list[i].id === id)
            return list[i]
        var found = findNodeById(list[i].children, id)
        if (found)
            return found
    }
    return null
}

function isMultiSelectSame(list) {
    if (!list || list.length === 0)
        return false
    for (var i = 1; i < list.length; ++i) {
        if (list[i] !== list[0])
            return false
    }
    return true
}

function computeIntersectionForArr(arr) {
    if (!arr || arr.length < 2)
        return []
    return isMultiSelectSame(arr) ? [arr[0]] : []
}

function tagKey(tag) {
    return typeof tag === "object" ? JSON.stringify(tag) : String(tag)
}

// The tags that every file has in a category; a category that only one file has keeps none.
function computeMultiFilesTagsIntersection(tagsArrArr) {
    if (!tagsArrArr || tagsArrArr.length === 0)
        return []
    var template = tagsArrArr[0]
    for (var f = 1; f < tagsArrArr.length; ++f) {
        if (tagsArrArr[f].length < template.length)
            template = tagsArrArr[f]
    }
    var result = JSON.parse(JSON.stringify(template))
    for (var c = 0; c < result.length; ++c) {
        var gathered = []
        for (var i = 0; i < tagsArrArr.length; ++i) {
            for (var j = 0; j < tagsArrArr[i].length; ++j) {
                if (tagsArrArr[i][j].key === result[c].key)
                    gathered.push(tagsArrArr[i][j].tags || [])
            }
        }
        var kept = []
        if (gathered.length >= 2) {
            var counts = {}
            for (var g = 0; g < gathered.length; ++g) {
                for (var t = 0; t < gathered[g].length; ++t) {
                    var key = tagKey(gathered[g][t])
                    counts[key] = (counts[key] || 0) + 1
                    if (counts[key] === gathered.length)
                        kept.push(gathered[g][t])
                }
            }
        }
        result[c].tags = kept
    }
    return result
}

// ---- tenant list

function laodTenantList(twpxUrl, orgCode) {
    var url = twpxUrl + "/usermanager/api/v1/tenants?orgCode=" + encodeURIComponent(orgCode) + "&pageSize=500"
    console.log("laodTenantList url:", url)
    Ajax.get(url, function (text, object) {
        var items = object.items || []
        for (var i = 0; i < items.length; ++i)
            tenantModelList.push({ "key": items[i].name, "value": items[i].id })
        console.log("laodTenantList result:", JSON.stringify(tenantModelList))
    }, function (text, status) {
        console.log("error")
    })
}

// ---- documents made on first use

// An object of a document made on first use under parent; null (and a warning) when the
// document cannot be made.
// Puts a popup at (x, y) of the main window, wholly inside the window, whatever item holds it.
function placeInWindow(popup, x, y) {
    if (!G.root)
        return
    x = Math.max(0, Math.min(x, G.root.width - popup.width))
    y = Math.max(0, Math.min(y, G.root.height - popup.height))
    var at = popup.parent ? popup.parent.mapFromItem(null, x, y) : Qt.point(x, y)
    popup.x = at.x
    popup.y = at.y
}

function createOnce(url, parent) {
    var component = Qt.createComponent(url)
    if (component.status !== 1) { // Component.Ready
        console.warn(url + ":", component.errorString())
        return null
    }
    return component.createObject(parent)
}

// ---- desktop widget

var desktopWidgetComponent = null
var desktopWidget = null

function openDesktopWidget() {
    if (!desktopWidget) {
        if (!desktopWidgetComponent)
            desktopWidgetComponent = Qt.createComponent("qrc:/qml/widget/desktop-widget.qml")
        if (desktopWidgetComponent.status !== 1) { // Component.Ready
            console.warn("desktop widget:", desktopWidgetComponent.errorString())
            return null
        }
        desktopWidget = desktopWidgetComponent.createObject(null)
    }
    if (desktopWidget)
        desktopWidget.visible = true
    return desktopWidget
}

function hideDesktopWidget() {
    if (desktopWidget)
        desktopWidget.visible = false
}

function desktopWidgetInVisible() {
    return desktopWidget !== null && desktopWidget.visible
}

// The main window is going: the widget goes with it.
function releaseDesktopWidget() {
    if (desktopWidget)
        desktopWidget.destroy()
    desktopWidget = null
}

// ---- import list

var pictureExtensions = ["psd", "bmp", "gif", "x3f", "nef", "mef", "tga", "tif", "pef", "raf", "jpeg", "dng",
                         "jpg", "cr2", "orf", "svg", "arw", "png", "crw", "raw", "webp", "sr2", "mrpsd", "mrw"]
var videoExtensions = ["mov", "mod", "bik", "3gpp", "rmvb", "pmp", "dv", "m1v", "ogm", "gxf", "m2ts", "dat",
                       "dav", "mkv", "pva", "mxf", "scm", "3g2", "ram", "mpe", "qt", "mpg", "xlmv", "divx",
                       "f4v", "m2p", "mts", "m2t", "webm", "m2v", "mpeg", "qlv", "rm", "vp6", "rp", "rt",
                       "smil", "vob", "tod", "amv", "smi", "3gp2", "pss", "mp2v", "avi", "wm", "m4b", "wmp",
                       "3gp", "evo", "wmv", "ivm", "m4p", "mpv2", "rpm", "m4v", "mp4", "flv", "hlv", "ifo",
                       "asf", "tpr", "csf", "mpeg4", "tp", "ts"]
var audioExtensions = ["wav", "mp3", "s48", "ogg", "flac", "acc", "m4a"]
var documentExtensions = ["log", "vsd", "pdf", "out", "pot", "xml", "epub", "xlsx", "rtf", "dps", "docx", "et",
                          "xhtml", "pptx", "txt", "pps", "ppt", "doc", "wps", "xls"]
var archiveExtensions = ["zip", "rar", "war", "tar", "gz"]
var bookExtensions = ["epub"]

function hasExtension(name, extensions) {
    for (var i = 0; i < extensions.length; ++i) {
        var pattern = new RegExp("\\." + extensions[i] + "(\\?.*)?$")
        if (pattern.test(name))
            return true
    }
    return false
}

function fileTypeNameOf(fileName) {
    var name = String(fileName).toLowerCase()
    if (hasExtension(name, pictureExtensions))
        return "图片"
    if (hasExtension(name, videoExtensions))
        return "视音频"
    if (hasExtension(name, audioExtensions))
        return "音频"
    if (hasExtension(name, documentExtensions))
        return "文档"
    if (hasExtension(name, archiveExtensions))
        return "其他"
    if (hasExtension(name, bookExtensions))
        return "图书"
    return "其他"
}

// A split track needs a name before its V or A: "V0.mp4" alone is an ordinary file.
var separatedVideoPattern = /^([\s\S]+)[Vv][0-9]\.\w+$/
var separatedAudioPattern = /^([\s\S]+)[Aa](0|[1-9][0-9]{0,2})\.\w+$/

function isSeparatedVideo(fileName) {
    return separatedVideoPattern.test(fileName)
}

function isSeparatedAudio(fileName) {
    return separatedAudioPattern.test(fileName)
}

function makeUploadItem(filePath) {
    var path = String(filePath)
    var fileName = path.substring(path.lastIndexOf("/") + 1)
    var dot = fileName.lastIndexOf(".")
    // A name without a dot keeps its whole text as the resource name and has no extension.
    var resourceName = dot < 0 ? fileName : fileName.substring(0, dot)
    var extension = dot < 0 ? "" : fileName.substring(dot)
    var typeName = fileTypeNameOf(fileName)
    var video = separatedVideoPattern.exec(fileName)
    if (video)
        resourceName = video[1]
    var type = nameFileTypeMap[typeName]
    return {
        "id": uuid(), "ccid": typeCcidMap[type], "resourceId": uuid(), "resourceName": resourceName,
        "batchid": uuid(), "filePath": path, "type": type, "typeName": typeName, "fileName": fileName,
        "checked": false, "extension": extension, "disable": false, "isVASeparate": false,
        "metadata": { "描述": "", "正题名": resourceName }, "parentid": ""
    }
}

function addUploadImportFile(files) {
    var attachments = []
    var audios = []
    for (var i = 0; i < files.length; ++i) {
        var item = makeUploadItem(files[i])
        if (item.extension === ".txt" || item.extension === ".TXT")
            attachments.push(item)
        else if (isSeparatedAudio(item.fileName))
            audios.push(item)
        else
            uploadImportFileList.push(item)
    }
    for (var a = 0; a < attachments.length; ++a) {
        var text = attachments[a]
        var placed = false
        for (var v = 0; v < uploadImportFileList.length; ++v) {
            var owner = uploadImportFileList[v]
            if (owner.type === 0 && owner.resourceName === text.resourceName) {
                owner.isVASeparate = true
                text.isVASeparate = true
                text.parentid = owner.id
                text.type = 100
                uploadImportFileList.splice(v + 1, 0, text)
                placed = true
                break
            }
        }
        if (!placed)
            uploadImportFileList.push(text)
    }
    audios.sort(function (x, y) { return x.fileName.localeCompare(y.fileName) })
    for (var s = 0; s < audios.length; ++s) {
        var audio = audios[s]
        var taken = false
        for (var w = 0; w < uploadImportFileList.length; ++w) {
            var video = uploadImportFileList[w]
            if (!isSeparatedVideo(video.fileName))
                continue
            if (!video.children)
                video.children = []
            if (!taken && audio.resourceName.indexOf(video.resourceName) >= 0) {
                video.isVASeparate = true
                audio.isVASeparate = true
                audio.parentid = video.id
                audio.resourceId = video.resourceId
                audio.resourceName = video.resourceName
                audio.type = 1
                video.children.push(audio)
                taken = true
            }
        }
        if (!taken)
            uploadImportFileList.push(audio)
    }
    if (uploadImportFileList.length > 0)
        uploadImportFileList[0].checked = true
}

function addUploadImportFolder(files) {
    addUploadImportFile(files)
}

function getUploadImportFileList() {
    return uploadImportFileList.filter(function (item) { return item.parentid === "" })
}

function getUploadImortTaskCount() {
    return uploadImportFileList.length
}

function getUploadImortFileById(id) {
    for (var i = 0; i < uploadImportFileList.length; ++i) {
        if (uploadImportFileList[i].id === id)
            return uploadImportFileList[i]
    }
    return undefined
}

function popCheckedUploadImportFileList() {
    return uploadImportFileList
}

function updateUploadImportFileCheckedStatus(id, checked) {
    var item = getUploadImortFileById(id)
    if (item)
        item.checked = checked
}

function removeUploadImportFileByChecked() {
    var removedIds = []
    var separatedIds = {}
    var kept = []
    for (var i = 0; i < uploadImportFileList.length; ++i) {
        var item = uploadImportFileList[i]
        if (item.checked) {
            removedIds.push(item.id)
            if (item.isVASeparate)
                separatedIds[item.id] = true
        } else {
            kept.push(item)
        }
    }
    uploadImportFileList = kept.filter(function (item) { return !separatedIds[item.parentid] })
    return removedIds
}

function updateFileListTags() {
    for (var i = 0; i < uploadImportFileList.length; ++i) {
        var item = uploadImportFileList[i]
        if (item.parentid === "" && !item.tags) {
            var template = FileTypeToClassTagCategoryTemplateMap[item.ccid]
            item.tags = template === undefined ? undefined : JSON.parse(JSON.stringify(template))
        }
    }
}

function getDistinctCcidList() {
    var ccids = []
    for (var i = 0; i < uploadImportFileList.length; ++i) {
        if (ccids.indexOf(uploadImportFileList[i].ccid) < 0)
            ccids.push(uploadImportFileList[i].ccid)
    }
    return ccids
}

// Small formatting helpers of the views. Not a shared library: every document that imports it
// keeps its own copy of the variables below.

var inputBorderColor = "#CDCDCD"
var root

function initRoot(r) {
    console.log("initRoot r:" + r)
    root = r
}

// Size in bytes as text, with the unit 1024 and two decimals from a kilobyte on.
function formatFileSize(size) {
    if (!size)
        return "0k"
    var units = ["K", "M", "G"]
    if (size < 1024)
        return size + "B"
    var value = size / 1024
    for (var i = 0; i < units.length; ++i) {
        if (value < 1024)
            return value.toFixed(2) + units[i]
        value /= 1024
    }
    return value.toFixed(2) + "T"
}

function formateOcrType(val) {
    switch (val) {
    case "titles": return "标题"
    case "subtitles": return "内容"
    case "tv_logos": return "频道"
    case "logos": return "角标"
    case "introduce": return "人物介绍"
    case "banner": return "条幅"
    default: return val
    }
}

function formatFaceDetailTimeCode(faceDetail) {
    return faceDetail.startTimestamp + "-" + faceDetail.endTimestamp
}

function getComboBoxIndexByGroupType(groupType) {
    switch (groupType) {
    case 0: return 0
    case 1: return 1
    case 2: return 2
    default: return 3
    }
}

function updateFaceStatus(text, faceInfo) {
    switch (text) {
    case "重要": faceInfo.groupType = 0; break
    case "敏感": faceInfo.groupType = 1; break
    case "普通": faceInfo.groupType = 2; break
    default: faceInfo.groupType = -1; break
    }
}

// No result for an unknown group type: the caller shows an empty text.
function transeFaceStatus(faceInfo) {
    switch (faceInfo.groupType) {
    case 0: return "重要"
    case 1: return "敏感"
    case 2: return "普通"
    case -1: return "未知"
    }
}

function isValidTimeCodeStr(time) {
    return /^([01]?[0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]:[0-9][0-9]$/.test(time)
}

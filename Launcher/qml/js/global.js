.pragma library
// Process-wide state of the QML interface: every document that imports this library sees the
// same variables. It imports nothing, so that anything can import it.

var root
var loginUserName
var headerId
var importFileDialog
var moveCopyToDialogId
var assertMoveDialogId
var panToolsBarCombId
var panToolsBarCombIdForAssetLib
var resourceLibFileListCombId
var fileListFooterCombId
var leftPanelItemUploadingId
var transRightRunningPanelId

var userId = ""
var showProductLib = false
var showAssertLib = false
var tabs = []
var isWindowOs
var currentTab = 2
var onUploadingTaskUI = false
var needResetToResLibHome = false
var pictureSearchPopOpened = false
var currentDomainType = 0
var currentFolderPathJson = [{ "id": "_PUBLIC_DOMAIN_", "folderName": "公共空间" }]
var currentFolderPathJsonForAssetLib = [{ "id": "LIBRARY_PUBLIC_DOMAIN_", "folderName": "公共空间" }]
var selectedTreeModelJsonData = { "canUpload": true, "domainType": 0, "folderId": "_PUBLIC_DOMAIN_",
                                  "folderName": "公共空间", "path": "公共空间" }
var selectedTreeModelJsonDataForAssetLib = { "canUpload": true, "domainType": 0,
                                             "folderId": "LIBRARY_PUBLIC_DOMAIN_",
                                             "folderName": "公共空间", "path": "公共空间" }
var currentPathNavFolderId
var currentPathNavFolderIdForAssetLib

var limitedWordMap = {}
var resourceClassify = []
var combBoxResTypeNames = []
var combBoxResTypes = []
var securityMode = 0
var userSecurityName
var useKnn = false
var scpInList = []
var lastSelectScpIndex = 0
var combBoxScpInModel = []
var scpInId
var fileNameRule
var projectId

var dragResPower = false
var downloadPower = false
var resourcesBasicOperation = false
var resourceAdmin = false
var resourcesOperater = false
var resourcesOperaternorPlus = false
var resourceCopy = false
var resourceMove = false

var operationGroupList = []
var aclNames = []
var aclNoteListModel = []
var aclActs = []
var aclRoleIdList = []
var aclUserIdList = []
var aclOrgIdList = []
var aclGroupIdList = []
var roleData = { "list": [], "currentPage": 0, "totalNumber": 0 }
var userData = { "list": [], "currentPage": 0, "totalNumber": 0 }
var groupData = { "list": [], "currentPage": 0, "totalNumber": 0 }
var checkedRoleIdList = []
var checkedRoleNameList = []
var removeRoleIdList = []
var removeRoleNameList = []
var checkedUserIdList = []
var checkedUserNameList = []
var removeUserIdList = []
var removeUserNameList = []
var checkedGroupIdList = []
var checkedGroupNameList = []
var removeGroupIdList = []
var removeGroupNameList = []
var checkedOrgIdList = []
var checkedOrgNameList = []
var removeOrgIdList = []
var removeOrgNameList = []
var organizationData = {}
var resourceFileListJson

var UPLOAD_STATUS_DELETE = 0
var UPLOAD_STATUS_ERROR = 1
var UPLOAD_STATUS_STOP = 2
var UPLOAD_STATUS_PAUSE = 3
var UPLOAD_STATUS_RUNNING = 4
var UPLOAD_STATUS_IMPORTING = 5
var UPLOAD_STATUS_SUCCESS = 6

var fileTypeMap = { 0: "video-type.svg", 1: "audio-type.svg", 3: "picture-type.svg",
                    7: "folder-type.svg", 100: "other-type.svg" }

function initMain(r) {
    root = r
}

function initLoginUserName(r) {
    loginUserName = r
}

function mapResClassifyToNameList() {
    var names = []
    var types = []
    for (var i = 0; i < resourceClassify.length; ++i) {
        names.push(resourceClassify[i].name)
        types.push(resourceClassify[i].resourceType)
    }
    combBoxResTypeNames = names
    combBoxResTypes = types
    console.log("mapResClassifyToNameList combBoxResTypeNames:", JSON.stringify(names),
                "combBoxResTypes:", JSON.stringify(types))
}

function mapScpListToNameList(lastSelectIndex) {
    var names = []
    for (var i = 0; i < scpInList.length; ++i)
        names.push(scpInList[i].name)
    combBoxScpInModel = names
    lastSelectScpIndex = lastSelectIndex
}

function getScpInId() {
    if ((scpInId === undefined || scpInId === null || scpInId === "") && scpInList.length > 0)
        scpInId = scpInList[0].id
    return scpInId
}

function getFileNameRule() {
    if ((fileNameRule === undefined || fileNameRule === null || fileNameRule === "") && scpInList.length > 0)
        fileNameRule = scpInList[0].fileNameRule
    return fileNameRule
}

function mapSelectScpToScpInId(index) {
    var scp = scpInList[index]
    if (!scp)
        return
    scpInId = scp.id
    fileNameRule = scp.fileNameRule
    console.log("mapSelectScpToScpInId index:", index, "scpInId:", scpInId, "fileNameRule:", fileNameRule)
}

// Access-rights entries read "id:name,kind,group"; kinds 10 user, 11 role, 12 organisation
// unit, 13 project group. Names may hold ":" and ",": the id ends at the first ":", the kind
// and the group are the last two fields.
function parseAclEntry(entry) {
    var text = String(entry)
    var groupAt = text.lastIndexOf(",")
    var kindAt = groupAt > 0 ? text.lastIndexOf(",", groupAt - 1) : -1
    var principal = kindAt >= 0 ? text.substring(0, kindAt) : text
    var colon = principal.indexOf(":")
    return {
        "id": colon >= 0 ? principal.substring(0, colon) : principal,
        "name": colon >= 0 ? principal.substring(colon + 1) : "",
        "kind": kindAt >= 0 ? text.substring(kindAt + 1, groupAt) : "",
        "group": groupAt >= 0 ? text.substring(groupAt + 1) : ""
    }
}

function filterRoleUserOrgGroupFromAclContentList(aclContentList) {
    aclUserIdList = []
    aclRoleIdList = []
    aclOrgIdList = []
    aclGroupIdList = []
    for (var i = 0; i < aclContentList.length; ++i) {
        var entry = parseAclEntry(aclContentList[i])
        switch (entry.kind) {
        case "10": aclUserIdList.push(entry.id); break
        case "11": aclRoleIdList.push(entry.id); break
        case "12": aclOrgIdList.push(entry.id); break
        case "13": aclGroupIdList.push(entry.id); break
        default: break
        }
    }
}

// The picker's lists of one principal kind: ids of the listed entries, ticked ids and names,
// unticked ids and names of listed entries.
function aclSelection(kind) {
    switch (String(kind)) {
    case "10":
        return { "existing": aclUserIdList, "ids": checkedUserIdList, "names": checkedUserNameList,
                 "removeIds": removeUserIdList, "removeNames": removeUserNameList }
    case "11":
        return { "existing": aclRoleIdList, "ids": checkedRoleIdList, "names": checkedRoleNameList,
                 "removeIds": removeRoleIdList, "removeNames": removeRoleNameList }
    case "12":
        return { "existing": aclOrgIdList, "ids": checkedOrgIdList, "names": checkedOrgNameList,
                 "removeIds": removeOrgIdList, "removeNames": removeOrgNameList }
    default:
        return { "existing": aclGroupIdList, "ids": checkedGroupIdList, "names": checkedGroupNameList,
                 "removeIds": removeGroupIdList, "removeNames": removeGroupNameList }
    }
}

function tickPrincipal(kind, id, name) {
    var selection = aclSelection(kind)
    id = String(id)
    if (selection.ids.indexOf(id) < 0) {
        selection.ids.push(id)
        selection.names.push(String(name))
    }
    var at = selection.removeIds.indexOf(id)
    if (at >= 0) {
        selection.removeIds.splice(at, 1)
        selection.removeNames.splice(at, 1)
    }
}

function untickPrincipal(kind, id, name) {
    var selection = aclSelection(kind)
    id = String(id)
    var at = selection.ids.indexOf(id)
    if (at >= 0) {
        selection.ids.splice(at, 1)
        selection.names.splice(at, 1)
    }
    if (selection.existing.indexOf(id) >= 0 && selection.removeIds.indexOf(id) < 0) {
        selection.removeIds.push(id)
        selection.removeNames.push(String(name))
    }
}

// Shown ticked: listed and not unticked since, or ticked in the picker.
function isPrincipalTicked(kind, id) {
    var selection = aclSelection(kind)
    id = String(id)
    return (selection.existing.indexOf(id) >= 0 && selection.removeIds.indexOf(id) < 0)
            || selection.ids.indexOf(id) >= 0
}

function emptyPrincipalPage() {
    return { "list": [], "currentPage": 0, "totalNumber": 0 }
}

function resetAclSelection() {
    roleData = emptyPrincipalPage()
    userData = emptyPrincipalPage()
    groupData = emptyPrincipalPage()
    organizationData = []
    checkedRoleIdList = []
    checkedRoleNameList = []
    removeRoleIdList = []
    removeRoleNameList = []
    checkedUserIdList = []
    checkedUserNameList = []
    removeUserIdList = []
    removeUserNameList = []
    checkedGroupIdList = []
    checkedGroupNameList = []
    removeGroupIdList = []
    removeGroupNameList = []
    checkedOrgIdList = []
    checkedOrgNameList = []
    removeOrgIdList = []
    removeOrgNameList = []
}

function setFileListFooterCombId(item) {
    fileListFooterCombId = item
}

function setResourceFileListJsonStr(list) {
    resourceFileListJson = JSON.stringify(list)
}

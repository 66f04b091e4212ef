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

// Entries read "id:name,type,act"; type 10 user, 11 role, 12 organisation, 13 group.
function filterRoleUserOrgGroupFromAclContentList(aclContentList) {
    aclUserIdList = []
    aclRoleIdList = []
    aclOrgIdList = []
    aclGroupIdList = []
    for (var i = 0; i < aclContentList.length; ++i) {
        var parts = String(aclContentList[i]).split(",")
        var id = parts[0].split(":")[0]
        switch (parts[1]) {
        case "10": aclUserIdList.push(id); break
        case "11": aclRoleIdList.push(id); break
        case "12": aclOrgIdList.push(id); break
        case "13": aclGroupIdList.push(id); break
        default: break
        }
    }
}

function setFileListFooterCombId(item) {
    fileListFooterCombId = item
}

function setResourceFileListJsonStr(list) {
    resourceFileListJson = JSON.stringify(list)
}

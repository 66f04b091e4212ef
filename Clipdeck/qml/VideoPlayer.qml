import QtQuick
import QtQuick.Controls

// The viewer's window in its smallest form: it keeps what the model hands it through the
// functions the model calls by name.
ApplicationWindow {
    id: appWindow
    width: 458
    height: 600
    visible: true
    flags: Qt.FramelessWindowHint | Qt.Dialog

    // The model is published after the window exists; the binding takes it then.
    property var resModel: typeof ResModel !== "undefined" ? ResModel.model() : null

    property var mResInfo
    property var mMetadata
    property bool isProductLib: false
    property bool userCanEdit: false
    property var voiceInfoModelList: []
    property var language: "普通话"
    property var faceInfoModelList: []
    property var ocrInfoModelList: []
    property var ocrLogoInfoModelList: []

    function setResoureInfo(resInfo) {
        console.log("setResoureInfo be called:" + JSON.stringify(resInfo))
        isProductLib = resModel ? resModel.isProductLib() : false
        mResInfo = resInfo
        mMetadata = resInfo.metadata
    }

    function setVoiceInfo(voiceInfo, langu) {
        console.log("setVoiceInfo be called:" + JSON.stringify(voiceInfo) + " " + langu)
        voiceInfoModelList = voiceInfo
        language = langu
    }

    function setFaceInfo(faceInfo) {
        console.log("setFaceInfo be called:" + JSON.stringify(faceInfo))
        faceInfoModelList = faceInfo
    }

    function setOcrInfo(ocrInfo) {
        console.log("setOcrInfo be called:" + JSON.stringify(ocrInfo))
        ocrInfoModelList = ocrInfo
    }

    function setOcrLogoInfo(ocrInfo) {
        console.log("setOcrLogoInfo be called:" + JSON.stringify(ocrInfo))
        ocrLogoInfoModelList = ocrInfo
    }

    function setUserCanEdit(can) {
        console.log("setUserCanEdit be called:" + can)
        userCanEdit = can
    }

    function init() {
        console.log("init be called")
        voiceInfoModelList = []
        faceInfoModelList = []
    }
}

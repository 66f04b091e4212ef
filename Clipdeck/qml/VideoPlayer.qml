import QtQuick
import QtQuick.Window
import QtQuick.Controls.Basic
import QtMultimedia
import "component"
import "VideoButton"
import "js/util.js" as Util

// The viewer's one window: title bar, the video area where the resource plays between its in
// and out points (or its picture shows), the player bar, and the tabs of the information pages
// (InfoTabs.qml). The model hands it the resource and the catalogue data by calling its functions
// by name; the pages and widgets reach its members by name.
ApplicationWindow {
    id: appWindow

    width: 458
    height: 600
    visible: true
    flags: Qt.FramelessWindowHint | Qt.Dialog
    font.family: "微软雅黑"

    // The model is published after the window exists; the binding takes it then.
    property var resModel: typeof ResModel !== "undefined" && ResModel ? ResModel.model() : null
    property alias config: configId

    property var mResInfo
    property var mMetadata
    property bool isProductLib: false
    // The resource is being loaded (from the start and every hand-over until it has come), or
    // why its load failed; the video area says so.
    property bool loading: true
    property string loadFailure: ""
    property bool userCanEdit: false
    property bool inEditMode: false
    property var voiceInfoModelList: []
    property var language: "普通话"
    property var faceInfoModelList: []
    property var ocrInfoModelList: []
    property var ocrLogoInfoModelList: []
    // Where the load of each catalogue list stands (ListLoad.qml), by the name the model gives it.
    readonly property var listLoads: ({"voice": voiceLoadId, "face": faceLoadId, "ocr": ocrLoadId,
                                       "ocrLogo": ocrLogoLoadId})

    // The playback range of the shown resource: frames, and the same in milliseconds.
    property var inpoint: 0
    property var outpoint: 0
    property var startMsTime: 0
    property var endMsTime: 0
    property var standardRate: 25
    property var standardScale: 1
    // An out point of 0 (or none, or one before the in point) means: play to the end.
    property bool hasOutPoint: false
    // Playback held at the out point on a position report while it played: the back end may
    // still tell of the media's end it ran into meanwhile, after the player was sent elsewhere.
    property bool mediaEndMayFollow: false
    // Whether the player played before it last stopped.
    property bool playedBeforeStop: false

    // The queued catalogue edits of edit mode (CatalogueEdits.qml).
    property alias shouldRemovedVoiceIdList: catalogueEditsId.shouldRemovedVoiceIdList
    property alias shouldRemovedOcrIdList: catalogueEditsId.shouldRemovedOcrIdList
    property alias shouldEditVoiceList: catalogueEditsId.shouldEditVoiceList
    property alias shouldEditOcrList: catalogueEditsId.shouldEditOcrList
    // Sent and waiting for the platform, or refused (CatalogueEdits.qml).
    readonly property alias committingEdits: catalogueEditsId.committing
    readonly property alias unsavedVoiceList: catalogueEditsId.unsavedVoiceList
    readonly property alias unsavedOcrList: catalogueEditsId.unsavedOcrList
    readonly property alias faceSaves: catalogueEditsId.faceSaves
    readonly property alias descriptionSave: catalogueEditsId.descriptionSave

    // The basic page of the shown resource's type.
    property alias basicPage: infoTabsId.basicPage
    readonly property bool isPicture: mResInfo !== undefined && mResInfo !== null && mResInfo.type === 3
    readonly property bool fullScreen: visibility === Window.FullScreen
    // Size of the video output and the picture view, from the resource's width and height.
    readonly property size mediaViewSize: viewSize(fullScreen, recVideoId.width, recVideoId.height, mResInfo)

    signal removeFaceCodeSuccess(var startFrame)
    signal removeVoiceItem(var index)
    signal updateVoiceItem(var shouldEditVoiceList)
    signal removeOcrItem(var data)
    signal updateOcrItem()

    background: Rectangle {
        color: configId.themeColor
        border.color: configId.themeBorderColor
        border.width: 0.6
    }

    // ---- Functions the model calls by name ----

    function setResoureInfo(resInfo) {
        console.log("setResoureInfo be called:" + JSON.stringify(resInfo))
        isProductLib = resModel.isProductLib()

        appWindow.visibility = Window.Windowed
        appWindow.visible = true
        appWindow.raise()
        appWindow.requestActivate()
        loading = false
        loadFailure = ""

        // Edit mode ended by a new resource saves nothing: its queued changes go, and the rows
        // show the stored texts again.
        if (inEditMode)
            catalogueEditsId.clearEditQueues()
        inEditMode = false
        mResInfo = resInfo
        setUpRange()

        console.log(" setResoureInfo w:" + mResInfo.width + " h:" + mResInfo.height)
        if (mResInfo.width / mResInfo.height <= 1)
            console.log(" setResoureInfo cumW videoOutput.width:" + mediaViewSize.width)

        mMetadata = mResInfo.metadata
        play()
        infoTabsId.setTabsForType(mResInfo.type)
        updateEditButton()
    }

    function setVoiceInfo(voiceInfo, langu) {
        console.log("setVoiceInfo be called:" + JSON.stringify(voiceInfo))
        voiceInfoModelList = voiceInfo
        language = langu
        voiceLoadId.finish()
        infoTabsId.voicePage()
    }

    function setFaceInfo(faceInfo) {
        console.log("setFaceInfo be called:" + JSON.stringify(faceInfo))
        faceInfoModelList = faceInfo
        faceLoadId.finish()
        infoTabsId.facePage()
    }

    function setOcrInfo(ocrInfo) {
        console.log("setOcrInfo be called:" + JSON.stringify(ocrInfo))
        ocrInfoModelList = ocrInfo
        ocrLoadId.finish()
        infoTabsId.ocrPage()
    }

    function setOcrLogoInfo(ocrInfo) {
        console.log("setOcrLogoInfo be called:" + JSON.stringify(ocrInfo))
        ocrLogoInfoModelList = ocrInfo
        ocrLogoLoadId.finish()
        infoTabsId.ocrPage()
    }

    // The resource could not be loaded: the video area says why and offers to try again.
    function setLoadFailed(reason) {
        console.log("setLoadFailed be called:" + reason)
        loading = false
        loadFailure = reason
    }

    function retryLoad() {
        loading = true
        loadFailure = ""
        resModel.reloadResource()
    }

    // A catalogue list ("voice", "face", "ocr" or "ocrLogo") is being loaded, or its load failed:
    // its page says so and offers to load it again.
    function setListLoading(list) {
        listLoads[list].start()
    }

    function setListLoadFailed(list, reason) {
        console.log("setListLoadFailed be called:" + list + " " + reason)
        listLoads[list].fail(reason)
    }

    function setUserCanEdit(can) {
        console.log("setUserCanEdit be called:" + can)
        userCanEdit = can
    }

    // A second start: back to the basic tab with empty speech, face and LOGO lists, and without the
    // lists' notices of the previous resource. What was edited on the resource shown so far stays
    // its own: edit mode ends without saving, a question about one of its rows closes unanswered,
    // and the outcomes of its edits still waiting change nothing shown from now on.
    function init() {
        console.log("init be called")
        loading = true
        loadFailure = ""
        catalogueEditsId.beginLoad()
        if (myMessageDialog.opened)
            myMessageDialog.withdraw()
        inEditMode = false
        voiceInfoModelList = []
        faceInfoModelList = []
        ocrLogoInfoModelList = []
        for (var list in listLoads)
            listLoads[list].finish()
        infoTabsId.showBasicTab()
    }

    // ---- Members the pages use ----

    // The lines of the notice on screen.
    property var noticeLines: []

    function alert(notice) {
        noticeLines = [notice]
        alertId.openAlert("提示", notice)
    }

    // A notice that joins the one on screen as a line of its own: the outcomes of edits
    // answered one after the other are all told.
    function alertAlong(notice) {
        var lines = alertId.visible ? noticeLines.filter(function(line) { return line !== notice }) : []
        noticeLines = lines.concat([notice])
        alertId.openAlert("提示", noticeLines.join("\n"))
    }

    function confirmDelTimeCode(id, data, title, message) {
        myMessageDialog.openDialog(id, data, title, message)
    }

    function confirmDeletVoice(id, data, title, message) {
        myMessageDialog.openDialog(id, data, title, message)
    }

    // The pages' calls on the queued edits and the face saves, kept in CatalogueEdits.qml.
    function saveFace(item, faceName, groupLabel, groupType) {
        catalogueEditsId.saveFace(item, faceName, groupLabel, groupType)
    }

    function forgetFaceSave(id) {
        catalogueEditsId.setFaceSave(id, null)
    }

    function putEditVoiceItem(data, contentChange) {
        catalogueEditsId.putEditVoiceItem(data, contentChange)
    }

    function putEditOcrItem(id, inPoint, outPoint, index, contentChange) {
        catalogueEditsId.putEditOcrItem(id, inPoint, outPoint, index, contentChange)
    }

    function takeBackEditVoiceItem(id) {
        catalogueEditsId.takeBackEditVoiceItem(id)
    }

    function takeBackEditOcrItem(id, index) {
        catalogueEditsId.takeBackEditOcrItem(id, index)
    }

    function queuedVoiceText(queue, id) {
        return catalogueEditsId.queuedVoiceText(queue, id)
    }

    function queuedOcrText(queue, id, index) {
        return catalogueEditsId.queuedOcrText(queue, id, index)
    }

    function ocrRemovalQueued(queue, id, index) {
        return catalogueEditsId.ocrRemovalQueued(queue, id, index)
    }

    // The basic page's description as edit mode ends: sent first by the commit.
    function saveDescription(text, reload) {
        catalogueEditsId.queueDescription(text, reload)
    }

    // ---- Edit mode ----

    // Edit mode is being left by the edit button: the basic page hands over its description.
    property bool leavingEditMode: false

    // The edit button: the pages follow the mode at once; the visible basic page may refuse
    // to leave it (a missing name), and then the queued changes stay for the next try. While
    // the last changes are still being sent, the button waits for them.
    function toggleEditMode() {
        if (catalogueEditsId.committing || leavingEditMode)
            return
        var leaving = inEditMode
        leavingEditMode = leaving
        inEditMode = !inEditMode
        leavingEditMode = false
        if (leaving && inEditMode)
            return
        if (leaving) {
            catalogueEditsId.commitEdits()
        } else {
            catalogueEditsId.clearEditQueues()
            catalogueEditsId.requeueUnsaved()
        }
    }

    function getAttributeValue(attributeId) {
        if (mMetadata) {
            for (var i = 0; i < mMetadata.length; ++i) {
                if (mMetadata[i].attributeId === attributeId)
                    return mMetadata[i].value
            }
        }
        return ""
    }

    // Full screen on or off; true when the window goes to full screen. The window system may
    // report the new state a moment later.
    function fullPlayer() {
        var enter = appWindow.visibility !== Window.FullScreen
        if (enter)
            appWindow.showFullScreen()
        else
            appWindow.showNormal()
        return enter
    }

    // ---- Playback between the in and out points ----

    function frameNumber(value) {
        var frame = Math.round(Number(value))
        return isFinite(frame) && frame > 0 ? frame : 0
    }

    function setUpRange() {
        inpoint = frameNumber(mResInfo.inpoint)
        outpoint = frameNumber(mResInfo.outpoint)
        standardRate = Number(mResInfo.standardRate) || 25
        standardScale = Number(mResInfo.standardScale) || 1
        startMsTime = resModel.frameToMs(inpoint, standardRate, standardScale)
        endMsTime = resModel.frameToMs(outpoint, standardRate, standardScale)
        console.log("setResoureInfo startMsTime:" + startMsTime + " endMsTime:" + endMsTime)
        hasOutPoint = outpoint > 0 && endMsTime >= startMsTime

        var durationMs = resModel.frameToMs(frameNumber(mResInfo.duration), standardRate, standardScale)
        // Without an out point the span ends where the media ends.
        var spanEnd = hasOutPoint ? endMsTime : durationMs
        if (mResInfo.markPoint === true && spanEnd >= startMsTime)
            bar.markPoint(startMsTime, spanEnd, durationMs)
        else
            bar.hideMark()
    }

    // The first file of the list that matches, as its address.
    function fileUrl(matches) {
        var files = mResInfo.files
        if (!files)
            return ""
        for (var i = 0; i < files.length; ++i) {
            if (matches(files[i]))
                return files[i].streamMediaPath + "/" + files[i].fileName
        }
        return ""
    }

    function play() {
        if (isPicture) {
            videoOutput.visible = false
            player.stop()
            // A stopped player keeps its source; Space or a tap must not start it unseen.
            player.source = ""
            imageViewId.visible = true
            imageViewId.source = fileUrl(function(file) { return file.fileTypeId === "ICON" })
            return
        }
        videoOutput.visible = true
        imageViewId.visible = false
        imageViewId.source = ""
        var url = fileUrl(function(file) { return file.fileType === 2 })
        console.log("play url:" + url)
        if (url === "") {
            player.source = ""
            return
        }
        // New media is put on the in point by the range rule once it has loaded; the same media
        // again (a reload) goes back to the in point at once.
        if (String(player.source) === url) {
            player.setPosition(startMsTime)
        } else {
            // Nothing more comes of the earlier media.
            mediaEndMayFollow = false
            player.source = url
        }
        player.play()
    }

    // Where playback holds at the out point. An out point at (or past) the media's end holds on
    // the last frame: a media that has ended forgets its position and will not play on.
    function holdMsTime() {
        var frameMs = 1000 * standardScale / standardRate
        return player.duration > 0 ? Math.min(endMsTime, Math.max(startMsTime, player.duration - frameMs)) : endMsTime
    }

    // Keeps the position between the in and out points: before the in point it moves to the in
    // point; at or past the out point the player pauses there.
    function applyRange() {
        var position = player.position
        if (position < startMsTime) {
            player.setPosition(startMsTime)
        } else if (hasOutPoint && position >= holdMsTime()) {
            if (player.playbackState === MediaPlayer.PlayingState)
                mediaEndMayFollow = true
            holdAtOutPoint()
        }
    }

    // The media ran into its end. After playback held at the out point, this can be late news
    // of the end it ran into then, coming after play at the out point replayed from the in point
    // or a seek went back into the range: the back end has stopped the player for it, so it
    // plays on (or stays paused) where it was sent. Otherwise playback holds at the out point.
    function mediaEnded() {
        var position = player.position
        var late = mediaEndMayFollow && position < holdMsTime()
        mediaEndMayFollow = false
        if (!late) {
            holdAtOutPoint()
            return
        }
        if (playedBeforeStop)
            player.play()
        else
            player.pause()
        player.setPosition(position)
    }

    function holdAtOutPoint() {
        var hold = holdMsTime()
        player.pause()
        if (player.position !== hold)
            player.setPosition(hold)
    }

    function startOrPause() {
        if (player.playbackState === MediaPlayer.PlayingState) {
            player.pause()
            return
        }
        if (hasOutPoint && player.position >= holdMsTime())
            player.setPosition(startMsTime)
        player.play()
    }

    // A seek lands inside the range at once, as the range rule would put it; the media back end
    // may hold the window for a while on every seek it takes.
    function seekInRange(ms) {
        var target = Math.max(startMsTime, ms)
        if (hasOutPoint)
            target = Math.min(target, holdMsTime())
        else if (player.duration > 0)
            target = Math.min(target, player.duration)
        player.setPosition(target)
    }

    function seekTo(t) {
        seekInRange(t)
    }

    function seekToForFrame(frameCount) {
        seekInRange(resModel.frameToMs(frameCount, standardRate, standardScale))
    }

    function msToTimeCode(ms) {
        return resModel.msToTimeCode(ms)
    }

    function frameToTimeCode(frame) {
        return resModel.frameToTimeCode(frame, standardRate, standardScale)
    }

    // The out point as a time code; without one, the end of the media.
    function getOutpointMs() {
        if (!resModel)
            return "00:00:00:00"
        var frame = hasOutPoint || !mResInfo ? outpoint : frameNumber(mResInfo.duration)
        return resModel.frameToTimeCode(frame, standardRate, standardScale)
    }

    // One step of the volume keys, kept within 0 to 1 and on the tenths it started from.
    function stepVolume(step) {
        var volume = Math.min(1, Math.max(0, audio.volume + step))
        var tenths = Math.round(volume * 10) / 10
        return Math.abs(volume - tenths) < 0.0001 ? tenths : volume
    }

    // ---- Layout ----

    // The opacity masks (MaskEffects.qml), null until loaded: once what plays has its first
    // frame on screen, or once a face portrait asks for them.
    property QtObject masks: null
    property Component maskComponent: null

    function loadMasks() {
        if (maskComponent)
            return
        maskComponent = Qt.createComponent("component/MaskEffects.qml", Component.Asynchronous)
        if (maskComponent.status === Component.Loading)
            maskComponent.statusChanged.connect(makeMasks)
        else
            makeMasks()
    }

    function makeMasks() {
        if (maskComponent.status === Component.Ready)
            masks = maskComponent.createObject(appWindow, {"videoRadius": recVideoId.radius})
        else if (maskComponent.status === Component.Error)
            console.log("masks:" + maskComponent.errorString())
    }

    function viewSize(full, areaWidth, areaHeight, info) {
        var w = info ? Number(info.width) : NaN
        var h = info ? Number(info.height) : NaN
        var portrait = w > 0 && h > 0 && w / h <= 1
        var height = full ? areaHeight - 10 : areaHeight
        var width
        if (portrait)
            width = w * height / h
        else
            width = full ? 16 * height / 9 : areaWidth
        return Qt.size(width, height)
    }

    // The edit button shows for users who may edit a production-library resource, but not on
    // the face tab, whose rows edit on their own, and only while a resource is shown.
    property bool editButtonWanted: false
    readonly property bool resourceShown: !loading && loadFailure === "" && mResInfo !== undefined && mResInfo !== null

    function updateEditButton() {
        editButtonWanted = isProductLib && userCanEdit && !infoTabsId.faceTabCurrent()
    }

    TitleBar {
        id: titleBarId
        objectName: "titleBarObjName"
        windowId: appWindow
        width: appWindow.width
        height: 40
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
    }

    Rectangle {
        id: recVideoId
        objectName: "recVideoObjName"
        width: appWindow.fullScreen ? appWindow.width : 450
        height: !appWindow.fullScreen ? 253 : appWindow.isPicture ? appWindow.height : appWindow.height - bar.height
        anchors.top: appWindow.fullScreen ? titleBarId.top : titleBarId.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        color: "black"
        radius: 4

        // Nothing shows outside the rounded corners. The opacity mask takes over once the first
        // frame of what plays is on screen: its layer pass and shaders would hold that frame
        // back. Until then, and on a renderer without shader effects, the corners are covered
        // in the window's colour.
        // Frames prepared since what plays brought its first frame (0: none yet); two frames on,
        // the frame that took the content in has been drawn.
        property int contentFrames: 0
        readonly property bool contentShown: contentFrames > 2
        layer.enabled: contentShown && appWindow.masks !== null && GraphicsInfo.api !== GraphicsInfo.Software
                       && GraphicsInfo.api !== GraphicsInfo.Unknown
        layer.effect: appWindow.masks ? appWindow.masks.video : null
        Connections {
            target: videoOutput.videoSink
            enabled: recVideoId.contentFrames === 0
            function onVideoFrameChanged() {
                recVideoId.contentFrames = 1
            }
        }
        Connections {
            target: appWindow
            enabled: recVideoId.contentFrames > 0 && !recVideoId.contentShown
            function onAfterAnimating() {
                ++recVideoId.contentFrames
            }
        }
        onContentShownChanged: appWindow.loadMasks()

        // A tap plays or pauses once it is clear that no second tap follows; a double tap
        // switches full screen without touching playback.
        MouseArea {
            id: videoTapAreaId
            anchors.fill: parent
            onClicked: singleTapTimerId.restart()
            onDoubleClicked: {
                singleTapTimerId.stop()
                appWindow.fullPlayer()
            }
            Timer {
                id: singleTapTimerId
                interval: Qt.styleHints.mouseDoubleClickInterval
                onTriggered: appWindow.startOrPause()
            }
        }

        Image {
            id: imageViewId
            objectName: "imageViewObjName"
            width: appWindow.mediaViewSize.width
            height: appWindow.mediaViewSize.height
            anchors.horizontalCenter: parent.horizontalCenter
            fillMode: Image.PreserveAspectCrop
            smooth: true
            visible: true
            onStatusChanged: {
                if (status === Image.Error)
                    console.log("---imageViewId onStatusChanged---status Error ")
                else if (status === Image.Ready && recVideoId.contentFrames === 0)
                    recVideoId.contentFrames = 1
            }
        }

        VideoOutput {
            id: videoOutput
            objectName: "videoOutputObjName"
            width: appWindow.mediaViewSize.width
            height: appWindow.mediaViewSize.height
            anchors.centerIn: parent
            fillMode: VideoOutput.Stretch
            visible: false

            MediaPlayer {
                id: player
                objectName: "playerObjName"
                videoOutput: videoOutput
                audioOutput: AudioOutput {
                    id: audio
                    objectName: "audioObjName"
                }
                loops: MediaPlayer.Once

                onPositionChanged: appWindow.applyRange()
                onPlaybackStateChanged: {
                    if (playbackState !== MediaPlayer.StoppedState)
                        appWindow.playedBeforeStop = playbackState === MediaPlayer.PlayingState
                }
                // Some back ends drop a seek made before the media has loaded.
                onMediaStatusChanged: {
                    if (mediaStatus === MediaPlayer.LoadedMedia || mediaStatus === MediaPlayer.BufferedMedia)
                        appWindow.applyRange()
                    // Playback ran into the media's end between two position reports, or the news
                    // of an end it held at comes late.
                    else if (mediaStatus === MediaPlayer.EndOfMedia && appWindow.hasOutPoint)
                        appWindow.mediaEnded()
                }
                onErrorOccurred: function(error, errorString) {
                    console.log("onErrorOccurred:" + errorString)
                }
            }

            ErrorDialog {
                id: errorDialogId
                objectName: "errorDialogObjName"
                player: player
                // Dismissing the failure ends the viewer. Where the window stands is read before it
                // closes: a closed window need not keep its place.
                onClosed: {
                    var atStart = resModel.inInitPosition()
                    appWindow.close()
                    if (atStart)
                        resModel.sendBroadcast("close")
                }
            }
        }

        // While the resource loads, and after its load failed, with a way to try again.
        Column {
            objectName: "loadStateObjName"
            anchors.centerIn: parent
            width: parent.width - 40
            spacing: 12
            visible: appWindow.loading || appWindow.loadFailure !== ""

            Text {
                objectName: "loadStateTextObjName"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: appWindow.loading ? "正在加载资源..." : "资源加载失败:" + appWindow.loadFailure
                font.family: "微软雅黑"
                font.pixelSize: 14
                // The video area is black in both themes.
                color: "#FFFFFF"
            }
            SimpleButton {
                objectName: "loadRetryObjName"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64
                height: 26
                visible: !appWindow.loading
                text: "重试"
                onClick: appWindow.retryLoad()
            }
        }

        RoundedCorners {
            objectName: "videoCornersObjName"
            visible: !recVideoId.layer.enabled
            radius: recVideoId.radius
            outerColor: configId.themeColor
        }
    }

    PlayerBar {
        id: bar
        objectName: "playerBarObjName"
        anchors.top: recVideoId.bottom
        anchors.topMargin: 0.3
        anchors.horizontalCenter: parent.horizontalCenter
        player: player
        visible: videoOutput.visible
    }

    InfoTabs {
        id: infoTabsId
        anchors.fill: parent
        mainWindow: appWindow
        tabBarTop: (bar.visible ? bar.y + bar.height : recVideoId.y + recVideoId.height) + 10
        // The pages share the space under the tab bar; the player bar counts also while hidden.
        pageHeight: appWindow.height - titleBarId.height - recVideoId.height - infoTabsId.tabBarHeight - bar.height - 13
        onTabShown: appWindow.updateEditButton()
    }

    IconButton {
        id: editBtnId
        objectName: "editBtnObjName"
        anchors.right: parent.right
        anchors.rightMargin: 18
        anchors.top: bar.visible ? bar.bottom : recVideoId.bottom
        anchors.topMargin: 18
        visible: appWindow.editButtonWanted && appWindow.resourceShown
        iconType: !appWindow.inEditMode ? "icon_edit_btn"
                  : configId.currentTheme === 0 ? "edit_confirm" : "edit_confirm_back"
        opacity: appWindow.committingEdits || appWindow.leavingEditMode ? 0.4 : 1
        onClicked: appWindow.toggleEditMode()
    }

    // The changes of the last edit mode wait for the platform: said in the title bar, where the
    // tabs leave no room beside the edit button.
    Text {
        objectName: "commitWaitObjName"
        anchors.left: titleBarId.left
        anchors.leftMargin: 12
        anchors.verticalCenter: titleBarId.verticalCenter
        visible: (appWindow.committingEdits || appWindow.leavingEditMode) && !appWindow.fullScreen
        text: "保存中..."
        textFormat: Text.PlainText
        font.family: "微软雅黑"
        font.pixelSize: 12
        color: "#2D7FF0"
    }

    Alert {
        id: alertId
        objectName: "alertObjName"
        mainwindow: appWindow
        mWidth: 180
        mHeight: 100
    }

    MyMessageDialog {
        id: myMessageDialog
        objectName: "messageDialogObjName"
        mainwindow: appWindow
        width: 260
        height: 146
        // A face deletion waits for the platform with the dialog open, showing the wait.
        onConfirm: {
            waiting = true
            // The outcome closes this question only: not one asked after it was withdrawn.
            var asked = data
            var known = catalogueEditsId.confirmDeletion(operationId, data, function() {
                if (myMessageDialog.data !== asked || !myMessageDialog.waiting)
                    return
                myMessageDialog.waiting = false
                myMessageDialog.close()
            })
            if (!known)
                waiting = false
        }
    }

    ListLoad { id: voiceLoadId }
    ListLoad { id: faceLoadId }
    ListLoad { id: ocrLoadId }
    ListLoad { id: ocrLogoLoadId }

    CatalogueEdits {
        id: catalogueEditsId
        mainWindow: appWindow
        infoTabs: infoTabsId
    }

    Config {
        id: configId
        currentTheme: appWindow.resModel ? appWindow.resModel.getTheme() : -1
    }

    Connections {
        target: appWindow.resModel
        function onEscPressed() {
            if (appWindow.visibility === Window.FullScreen)
                appWindow.fullPlayer()
        }
        function onSpacePressed() {
            appWindow.startOrPause()
        }
        function onLeftPressed() {
            appWindow.seekInRange(player.position - 5000)
        }
        function onRightPressed() {
            appWindow.seekInRange(player.position + 5000)
        }
        function onUpPressed() {
            if (audio.volume !== 1)
                audio.volume = appWindow.stepVolume(0.1)
        }
        function onDownPressed() {
            if (audio.volume !== 0)
                audio.volume = appWindow.stepVolume(-0.1)
        }
        function onCurrentTheme() {
            configId.currentTheme = appWindow.resModel.getTheme()
        }
    }

    // Closing ends the viewer: the media pipeline stops before the video output that it feeds
    // is destroyed with the window.
    onClosing: {
        player.stop()
        player.source = ""
    }

    Component.onCompleted: Util.initRoot(appWindow)
    // The masks may still be compiling when the window goes: their late completion must not call
    // into a window that is no more.
    Component.onDestruction: {
        if (maskComponent && maskComponent.status === Component.Loading)
            maskComponent.statusChanged.disconnect(makeMasks)
    }
}

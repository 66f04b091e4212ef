import QtQml

// The viewer's catalogue edits of edit mode: speech and OCR deletions and text edits wait in
// queues until edit mode ends and are then sent (commitEdits); face deletions confirmed in the
// dialog are sent at once. The window keeps the queues on its own members for the pages and
// emits its signals for them.
//
// Every edit belongs to the load of the resource it was made on (shownLoad): an answer that
// comes after another load (a hand-over or a retry) is told as that resource's notice and
// changes no row, queue or mark of what is shown now.
QtObject {
    id: edits

    // The window: the model, the shown resource, the alert and the pages' signals.
    property var mainWindow
    // The window's tabs, for the face page.
    property var infoTabs

    // Counts the loads of the shown resource; every edit remembers the one it was made on.
    property int shownLoad: 0

    property var shouldRemovedVoiceIdList: []
    property var shouldRemovedOcrIdList: []
    property var shouldEditVoiceList: []
    property var shouldEditOcrList: []

    // One queued edit per speech item: the last text wins.
    function putEditVoiceItem(data, contentChange) {
        var list = shouldEditVoiceList.filter(function(item) { return item.id !== data.id })
        list.push({"id": data.id, "inPointChange": data.inPoint, "outPointChange": data.outPoint,
                   "contentChange": contentChange})
        shouldEditVoiceList = list
    }

    // One queued edit per OCR detail, named by the item's id and the detail's index.
    function putEditOcrItem(id, inPoint, outPoint, index, contentChange) {
        var list = shouldEditOcrList.filter(function(item) { return item.id !== id || item.index !== index })
        list.push({"id": id, "inPointChange": inPoint, "outPointChange": outPoint, "index": index,
                   "contentChange": contentChange})
        shouldEditOcrList = list
    }

    // A text edited back to what the platform holds is no edit: it leaves the queue.
    function takeBackEditVoiceItem(id) {
        if (shouldEditVoiceList.some(function(item) { return item.id === id }))
            shouldEditVoiceList = shouldEditVoiceList.filter(function(item) { return item.id !== id })
    }

    function takeBackEditOcrItem(id, index) {
        var other = function(item) { return item.id !== id || item.index !== index }
        if (!shouldEditOcrList.every(other))
            shouldEditOcrList = shouldEditOcrList.filter(other)
    }

    // The queued text of a speech item or an OCR detail, undefined when none is queued. The rows
    // show it in place of the stored text, also when they are built again before the save; the
    // queue is passed so that a binding follows its changes.
    function queuedVoiceText(queue, id) {
        for (var i = 0; i < queue.length; ++i) {
            if (queue[i].id === id)
                return queue[i].contentChange
        }
        return undefined
    }

    function queuedOcrText(queue, id, index) {
        for (var i = 0; i < queue.length; ++i) {
            if (queue[i].id === id && queue[i].index === index)
                return queue[i].contentChange
        }
        return undefined
    }

    function changeList(type, elements) {
        return [{"type": type, "datalist": elements}]
    }

    // A failure notice with its reason.
    function failureText(what, failure) {
        return failure ? what + ":" + failure : what
    }

    // What an edit remembers of where it was made: the load and the resource's name.
    function origin() {
        var name = mainWindow.getAttributeValue("正题名")
        if (name === undefined || name === null || String(name) === "")
            name = mainWindow.mResInfo && mainWindow.mResInfo.name ? mainWindow.mResInfo.name : ""
        return {"load": shownLoad, "name": String(name)}
    }

    function isShown(from) {
        return from.load === shownLoad
    }

    // An edit's outcome joins the outcomes still on screen, so that a later one does not hide
    // an earlier one; an edit of a resource no longer shown names it.
    function tell(from, text) {
        mainWindow.alertAlong(isShown(from) ? text : "「" + from.name + "」" + text)
    }

    // ---- Face saves ----

    // Face saves by face id: {"waiting", "failed", "faceName", "groupLabel"}. A save that waits
    // or was refused outlives its row: a row built again shows it.
    property var faceSaves: ({})

    function setFaceSave(id, state) {
        var saves = Object.assign({}, faceSaves)
        if (state)
            saves[id] = state
        else
            delete saves[id]
        faceSaves = saves
    }

    // The face row's save: the face with the typed name and the chosen group (its label and
    // type), sent at once. The window's face takes them once the platform has confirmed them; a
    // refusal keeps them for another try.
    function saveFace(item, faceName, groupLabel, groupType) {
        var id = item.id
        if (faceSaves[id] && faceSaves[id].waiting)
            return
        var face = Object.assign({}, item, {"version": 1, "groupType": groupType, "faceName": faceName})
        var from = origin()
        setFaceSave(id, {"waiting": true, "failed": false, "faceName": faceName, "groupLabel": groupLabel})
        mainWindow.resModel.updateFaceInfo(face, function(ok, failure) {
            if (!isShown(from)) {
                tell(from, ok ? "操作成功" : failureText("操作失败", failure))
                return
            }
            if (!ok) {
                setFaceSave(id, {"waiting": false, "failed": true, "faceName": faceName, "groupLabel": groupLabel})
                tell(from, failureText("操作失败", failure))
                return
            }
            setFaceSave(id, null)
            var faces = mainWindow.faceInfoModelList
            for (var i = 0; i < faces.length; ++i) {
                if (faces[i].id === id)
                    faces[i].version = 1
            }
            tell(from, "操作成功")
            infoTabs.facePage().updateFaceInfo(id, faceName, groupLabel)
        })
    }

    // ---- Deletions ----

    // Speech items whose deletion is queued, with their place in the window's list, so that a
    // deletion the platform does not confirm shows them again.
    property var removedVoiceItems: []

    // The confirm dialog's "确定": speech and OCR deletions wait for the end of edit mode, face
    // deletions are sent at once. finished() is called once the deletion is done (at once for
    // queued ones, after the platform's answer for faces); false for an unknown deletion.
    function confirmDeletion(id, data, finished) {
        console.log("id:" + id + " data:" + JSON.stringify(data))
        switch (id) {
        case "删除语音数据":
            var voices = mainWindow.voiceInfoModelList
            for (var i = 0; i < voices.length; ++i) {
                if (voices[i].id === data.itemData.id)
                    removedVoiceItems = removedVoiceItems.concat([{"item": voices[i], "index": i}])
            }
            mainWindow.removeVoiceItem(data.index)
            shouldRemovedVoiceIdList = shouldRemovedVoiceIdList.concat([{"id": data.itemData.id}])
            finished()
            break
        case "删除OCR数据":
            mainWindow.removeOcrItem(data)
            shouldRemovedOcrIdList = shouldRemovedOcrIdList.concat([data])
            console.log("VideoPlayer shouldRemovedOcrIdList:" + JSON.stringify(shouldRemovedOcrIdList))
            finished()
            break
        case "删除时码段":
        case "删除人脸数据":
            var face = data.itemData
            var element = {"id": face.id, "faceName": face.faceName, "faceId": face.faceId}
            if (id === "删除时码段")
                element.index = data.faceDetail.startFrame
            var from = origin()
            mainWindow.resModel.removeFaceCode(face.resourceId, face.rootId, changeList("ResourceInfoFace", [element]),
                                               function(removed, failure) {
                if (removed && isShown(from)) {
                    if (id === "删除时码段")
                        mainWindow.removeFaceCodeSuccess(data.faceDetail.startFrame)
                    else
                        infoTabs.facePage().removeFaceItem(face.id)
                }
                finished()
                tell(from, removed ? "删除成功" : failureText("删除失败", failure))
            })
            break
        default:
            return false
        }
        return true
    }

    // ---- The commit of edit mode ----

    // The queued changes are being sent: the queues stay, and the rows show their texts as
    // waiting, until the last answer.
    property bool committing: false
    // Text edits the platform refused, in the queues' form: the rows show the stored texts and
    // mark these as not saved; the next edit mode starts with them queued again.
    property var unsavedVoiceList: []
    property var unsavedOcrList: []
    // The description of the shown resource on its way to the platform: {"text", "waiting",
    // "failed"}, null when none waits and none was refused. A refused one is offered again by
    // the next edit mode.
    property var descriptionSave: null
    // The description the basic page hands over as edit mode ends, sent first by the commit:
    // {"text", "reload"}.
    property var queuedDescription: null

    function queueDescription(text, reload) {
        queuedDescription = {"text": text, "reload": reload}
    }

    // Sends the queued changes one after the other, each kind only when queued; a failed step
    // does not stop the later ones. The queues are emptied after the last answer.
    function commitEdits() {
        console.log("===shouldRemovedVoiceIdList===" + JSON.stringify(shouldRemovedVoiceIdList))
        console.log("===shouldEditVoiceList===" + JSON.stringify(shouldEditVoiceList))
        var resourceId = mainWindow.mResInfo.id
        var model = mainWindow.resModel
        var from = origin()
        var shown = function() { return isShown(from) }
        var description = queuedDescription
        queuedDescription = null
        var removedVoices = shouldRemovedVoiceIdList
        var removedOcr = shouldRemovedOcrIdList
        var voiceEdits = shouldEditVoiceList
        var ocrEdits = shouldEditOcrList
        var voiceItems = removedVoiceItems
        removedVoiceItems = []
        var steps = []
        if (description) {
            descriptionSave = {"text": description.text, "waiting": true, "failed": false}
            steps.push(function(next) {
                model.updateMetaData(resourceId, {"描述": description.text}, function(ok, failure) {
                    if (!ok)
                        console.log("updateMetaData fail")
                    if (shown()) {
                        descriptionSave = ok ? null : {"text": description.text, "waiting": false, "failed": true}
                        if (ok && description.reload)
                            model.loadResourceDetail()
                    }
                    tell(from, ok ? "保存成功" : failureText("保存失败", failure))
                    next()
                })
            })
        }
        if (removedVoices.length > 0) {
            steps.push(function(next) {
                // Speech items carry no root id: the resource's own, when it has one.
                var rootId = mainWindow.mResInfo.rootId
                rootId = rootId === undefined || rootId === null ? "" : String(rootId)
                model.removeFaceCode(resourceId, rootId, changeList("ResourceInfoVoice", removedVoices),
                                     function(ok, failure) {
                    console.log(ok ? "VideoPlayer RemovedVoiceIdList success" : "VideoPlayer RemovedVoiceIdList fail")
                    if (!ok) {
                        if (shown())
                            restoreVoiceItems(voiceItems)
                        tell(from, failureText("删除失败", failure))
                    }
                    next()
                })
            })
        }
        if (removedOcr.length > 0) {
            steps.push(function(next) {
                model.removeOcrDetailContent(resourceId, removedOcr, function(ok, failure) {
                    console.log(ok ? "VideoPlayer RemovedOcrList success" : "VideoPlayer RemovedOcrList fail")
                    if (shown()) {
                        if (ok)
                            dropOcrDetails(removedOcr)
                        // The OCR list is loaded again: what the platform holds shows.
                        mainWindow.updateOcrItem()
                    }
                    if (!ok)
                        tell(from, failureText("删除失败", failure))
                    next()
                })
            })
        }
        if (voiceEdits.length > 0) {
            steps.push(function(next) {
                model.updateIntelMetadataBatch(resourceId, changeList("ResourceInfoVoice", voiceEdits),
                                               function(ok, failure) {
                    if (ok) {
                        console.log("VideoPlayer updateIntelMetadataBatch ResourceInfoVoice success")
                        if (shown())
                            mainWindow.updateVoiceItem(voiceEdits)
                        tell(from, "保存成功")
                    } else {
                        console.log("VideoPlayer updateIntelMetadataBatch ResourceInfoVoice fail")
                        if (shown())
                            unsavedVoiceList = voiceEdits
                        tell(from, failureText("保存失败", failure))
                    }
                    next()
                })
            })
        }
        if (ocrEdits.length > 0) {
            steps.push(function(next) {
                model.updateIntelMetadataBatch(resourceId, changeList("ResourceInfoOcr", ocrEdits),
                                               function(ok, failure) {
                    console.log(ok ? "VideoPlayer updateIntelMetadataBatch ResourceInfoOcr success"
                                   : "VideoPlayer updateIntelMetadataBatch ResourceInfoOcr fail")
                    if (shown()) {
                        if (!ok)
                            unsavedOcrList = ocrEdits
                        mainWindow.updateOcrItem()
                    }
                    tell(from, ok ? "保存成功" : failureText("保存失败", failure))
                    next()
                })
            })
        }
        var step = 0
        var next = function() {
            if (step < steps.length) {
                steps[step++](next)
                return
            }
            // A new load has already ended this commit for what is shown.
            if (!shown())
                return
            committing = false
            clearEditQueues()
        }
        committing = true
        next()
    }

    // Speech items whose deletion was refused go back to their places in the window's list.
    function restoreVoiceItems(removed) {
        var list = mainWindow.voiceInfoModelList.slice()
        for (var i = removed.length - 1; i >= 0; --i) {
            var at = Math.min(removed[i].index, list.length)
            list.splice(at, 0, removed[i].item)
        }
        mainWindow.voiceInfoModelList = list
    }

    // OCR texts whose deletion the platform confirmed leave the window's lists, and so does an
    // item left without texts; until then the rows only hide them (OcrItem.qml).
    function dropOcrDetails(removed) {
        var gone = function(item, detail) {
            return removed.some(function(r) { return r.id === item.id && r.index === detail.index })
        }
        var without = function(list) {
            var result = []
            for (var i = 0; i < list.length; ++i) {
                var details = (list[i].ocrDetails || []).filter(function(detail) { return !gone(list[i], detail) })
                if (details.length > 0)
                    result.push(Object.assign({}, list[i], {"ocrDetails": details}))
            }
            return result
        }
        mainWindow.ocrInfoModelList = without(mainWindow.ocrInfoModelList)
        mainWindow.ocrLogoInfoModelList = without(mainWindow.ocrLogoInfoModelList)
    }

    // Whether an OCR text's deletion is queued (or being sent): its row hides it.
    function ocrRemovalQueued(queue, id, index) {
        return queue.some(function(r) { return r.id === id && r.index === index })
    }

    // A new load of the shown resource: what was queued, sent or refused on the one shown so far
    // stays with it. Commits and saves still waiting go on and are told by that resource's name.
    function beginLoad() {
        shownLoad += 1
        committing = false
        clearEditQueues()
        queuedDescription = null
        descriptionSave = null
        unsavedVoiceList = []
        unsavedOcrList = []
        faceSaves = ({})
    }

    // Edit mode begins: the edits that were refused are queued again for another try.
    function requeueUnsaved() {
        shouldEditVoiceList = unsavedVoiceList
        shouldEditOcrList = unsavedOcrList
        unsavedVoiceList = []
        unsavedOcrList = []
        if (descriptionSave && descriptionSave.failed)
            descriptionSave = null
    }

    function clearEditQueues() {
        shouldRemovedVoiceIdList = []
        shouldRemovedOcrIdList = []
        shouldEditVoiceList = []
        shouldEditOcrList = []
        removedVoiceItems = []
    }
}

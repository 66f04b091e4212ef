import QtQml

// The viewer's catalogue edits of edit mode: speech and OCR deletions and text edits wait in
// queues until edit mode ends and are then sent (commitEdits); face deletions confirmed in the
// dialog are sent at once. The window keeps the queues on its own members for the pages and
// emits its signals for them.
QtObject {
    id: edits

    // The window: the model, the shown resource, the alert and the pages' signals.
    property var mainWindow
    // The window's tabs, for the face page.
    property var infoTabs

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

    // The confirm dialog's "确定": speech and OCR deletions wait for the end of edit mode, face
    // deletions are sent at once. True for a known deletion, after which the dialog closes.
    function confirmDeletion(id, data) {
        console.log("id:" + id + " data:" + JSON.stringify(data))
        switch (id) {
        case "删除语音数据":
            mainWindow.removeVoiceItem(data.index)
            shouldRemovedVoiceIdList = shouldRemovedVoiceIdList.concat([{"id": data.itemData.id}])
            break
        case "删除OCR数据":
            mainWindow.removeOcrItem(data)
            shouldRemovedOcrIdList = shouldRemovedOcrIdList.concat([data])
            console.log("VideoPlayer shouldRemovedOcrIdList:" + JSON.stringify(shouldRemovedOcrIdList))
            break
        case "删除时码段":
        case "删除人脸数据":
            var face = data.itemData
            var element = {"id": face.id, "faceName": face.faceName, "faceId": face.faceId}
            if (id === "删除时码段")
                element.index = data.faceDetail.startFrame
            var removed = mainWindow.resModel.removeFaceCode(face.resourceId, face.rootId,
                                                             changeList("ResourceInfoFace", [element]))
            if (removed) {
                if (id === "删除时码段")
                    mainWindow.removeFaceCodeSuccess(data.faceDetail.startFrame)
                else
                    infoTabs.facePage().removeFaceItem(face.id)
            }
            mainWindow.alert(removed ? "删除成功" : "删除失败")
            break
        default:
            return false
        }
        return true
    }

    // Sends the queued changes, each kind only when queued; a failed step does not stop the
    // later ones.
    function commitEdits() {
        console.log("===shouldRemovedVoiceIdList===" + JSON.stringify(shouldRemovedVoiceIdList))
        console.log("===shouldEditVoiceList===" + JSON.stringify(shouldEditVoiceList))
        var resourceId = mainWindow.mResInfo.id
        if (shouldRemovedVoiceIdList.length > 0) {
            // Speech items carry no root id: the resource's own, when it has one.
            var rootId = mainWindow.mResInfo.rootId
            rootId = rootId === undefined || rootId === null ? "" : String(rootId)
            var voiceRemoved = mainWindow.resModel.removeFaceCode(resourceId, rootId,
                                                                  changeList("ResourceInfoVoice", shouldRemovedVoiceIdList))
            console.log(voiceRemoved ? "VideoPlayer RemovedVoiceIdList success" : "VideoPlayer RemovedVoiceIdList fail")
        }
        if (shouldRemovedOcrIdList.length > 0) {
            if (mainWindow.resModel.removeOcrDetailContent(resourceId, shouldRemovedOcrIdList)) {
                console.log("VideoPlayer RemovedOcrList success")
                mainWindow.updateOcrItem()
            } else {
                console.log("VideoPlayer RemovedOcrList fail")
            }
        }
        if (shouldEditVoiceList.length > 0) {
            if (mainWindow.resModel.updateIntelMetadataBatch(resourceId,
                                                             changeList("ResourceInfoVoice", shouldEditVoiceList))) {
                console.log("VideoPlayer updateIntelMetadataBatch ResourceInfoVoice success")
                mainWindow.updateVoiceItem(shouldEditVoiceList)
                mainWindow.alert("保存成功")
            } else {
                console.log("VideoPlayer updateIntelMetadataBatch ResourceInfoVoice fail")
                mainWindow.alert("保存失败")
            }
        }
        if (shouldEditOcrList.length > 0) {
            var ocrSaved = mainWindow.resModel.updateIntelMetadataBatch(resourceId,
                                                                        changeList("ResourceInfoOcr", shouldEditOcrList))
            console.log(ocrSaved ? "VideoPlayer updateIntelMetadataBatch ResourceInfoOcr success"
                                 : "VideoPlayer updateIntelMetadataBatch ResourceInfoOcr fail")
            mainWindow.updateOcrItem()
            mainWindow.alert(ocrSaved ? "保存成功" : "保存失败")
        }
    }

    function clearEditQueues() {
        shouldRemovedVoiceIdList = []
        shouldRemovedOcrIdList = []
        shouldEditVoiceList = []
        shouldEditOcrList = []
    }
}

.pragma library
// The confirm step of the move and copy dialogs.

// Sends the move or copy to the folder clicked in the shown tab; false (the dialog stays open)
// after a toast when there is no folder to send to. The window shows that it waits until the
// model tells the outcome.
function send(qresModel, root, folderId, isMove, resList) {
    var verb = isMove ? "移动" : "复制"
    if (folderId === "") {
        root.showToast("请选择要" + verb + "到的目录")
        return false
    }
    if (folderId === "_GROUP_DOMAIN_") {
        root.showToast("不能" + verb + "到项目根目录,请重新选择")
        return false
    }
    if (isMove) {
        var ids = []
        for (var i = 0; i < resList.length; ++i)
            ids.push(resList[i].id)
        qresModel.moveResource({ "folderId": folderId, "resourceList": ids, "resourceInfoList": resList })
    } else {
        qresModel.copyResource({ "folderId": folderId, "saveStyle": 1, "resourceList": resList })
    }
    root.showLoading()
    return true
}

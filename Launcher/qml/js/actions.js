.pragma library
.import "global.js" as G
// The library's blocking platform actions as the user meets them: the window shows that it
// waits, and a failure says what failed and why. model is the library model (QresModel).

// Runs action while the window shows that it waits; returns what it returned.
function waitFor(action) {
    if (G.root)
        G.root.showLoading()
    try {
        return action()
    } finally {
        if (G.root)
            G.root.hideLoading()
    }
}

// After a blocking action of the model that failed: says what failed and why, unless the
// platform refused without words (the caller then says so). True when it said something.
function toldFailure(model, what) {
    var reason = model.lastFailure()
    if (reason === "")
        return false
    G.root.showToast(model.failedText(what, reason))
    return true
}

// Whether the platform allows the operation on the ids (joined by ","), asked while the window
// waits. A check without a usable answer says so; a refusal says refusal. accept tells an
// answer that allows it (default: canOperate).
function permitted(model, operation, ids, refusal, accept) {
    var answer = waitFor(function () { return model.userCanOpearte(operation, ids) })
    if (answer && (accept ? accept(answer) : answer.canOperate === true))
        return true
    if (!toldFailure(model, "获取操作权限"))
        G.root.showToast(refusal)
    return false
}

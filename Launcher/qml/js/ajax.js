.pragma library
// Signed GET of the tenant service.

// The signing constant comes from Launcher.ini through the shell; it is never written here.
var signatureKey = ""

function setSignatureKey(key) {
    signatureKey = key === undefined || key === null ? "" : String(key)
}

function signature(timestamp) {
    return Qt.md5(signatureKey + timestamp)
}

// Calls success(text, object) on status 200 (an empty object when the text is no JSON), else
// failure(text, status).
function get(url, success, failure) {
    var timestamp = String(Date.now())
    console.log("timestamp===" + timestamp)
    var xhr = new XMLHttpRequest()
    xhr.onreadystatechange = function () {
        if (xhr.readyState !== XMLHttpRequest.DONE)
            return
        console.log("userLogin handleResponse:", xhr.responseText)
        if (xhr.status === 200) {
            var object = {}
            try {
                object = JSON.parse(xhr.responseText)
            } catch (e) {
                object = {}
            }
            if (object === null || typeof object !== "object")
                object = {}
            if (success)
                success(xhr.responseText, object)
        } else if (failure) {
            failure(xhr.responseText, xhr.status)
        }
    }
    xhr.open("GET", url)
    xhr.setRequestHeader("signature", signature(timestamp))
    xhr.setRequestHeader("appkey", "1")
    xhr.setRequestHeader("timestamp", timestamp)
    xhr.send()
}

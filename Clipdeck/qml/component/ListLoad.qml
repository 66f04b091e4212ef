import QtQuick

// Where the load of one catalogue list stands: waiting for the platform, or why it failed.
QtObject {
    property bool loading: false
    // Empty unless the last load failed.
    property string failure: ""

    function start() {
        loading = true
        failure = ""
    }

    function fail(reason) {
        loading = false
        failure = reason
    }

    function finish() {
        loading = false
        failure = ""
    }
}

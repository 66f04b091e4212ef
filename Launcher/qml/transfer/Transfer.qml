import QtQuick 2.15

// Stand-in for the tasks view until the task views land: the named object and the function
// the shell calls.
Item {
    id: transfer

    // The last content handed over: "transfer", "download", "import" or "resourceLib".
    property string content: ""

    signal active(var content)

    onActive: transfer.content = content

    Item {
        objectName: "transRightRunningPanelObjectName"
    }
}

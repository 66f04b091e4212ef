import QtQuick 2.15

// Status of a download: 0 and 1 waiting, 2 paused, 3 running, 4 failed, 5 finished.
Image {
    property int status: -1
    readonly property var files: ({ 0: "stop.png", 1: "stop.png", 2: "pause.png", 3: "Running.svg",
                                    4: "Error.png", 5: "Successful.png" })

    width: 16
    height: 16
    sourceSize: Qt.size(32, 32)
    fillMode: Image.Stretch
    source: files[status] !== undefined ? "../assets/images/icons/file/" + files[status] : ""
}

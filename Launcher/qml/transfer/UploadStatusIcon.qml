import QtQuick 2.15

// Status of an upload: 1 failed, 2 waiting, 3 paused, 4 uploading, 5 ingesting, 6 finished.
Image {
    property int status: -1
    readonly property var files: ({ 1: "Error.png", 2: "stop.png", 3: "pause.png", 4: "Running.svg",
                                    5: "Running.png", 6: "Successful.png" })

    width: 16
    height: 16
    sourceSize: Qt.size(32, 32)
    fillMode: Image.Stretch
    source: files[status] !== undefined ? "../assets/images/icons/file/" + files[status] : ""
}

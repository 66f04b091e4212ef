import QtQuick 2.15
import QtQuick.Dialogs 1.3

// A file or folder dialog made when it is needed (from a Component) and gone once answered.
FileDialog {
    id: chooser

    signal chosen(var urls)

    onAccepted: {
        chooser.chosen(selectFolder ? [fileUrl] : fileUrls)
        chooser.destroy()
    }
    onRejected: chooser.destroy()
}

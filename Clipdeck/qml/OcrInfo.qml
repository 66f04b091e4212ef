import QtQuick

// The OCR titles and logos page, in its smallest form: the page's frame in the window. Its lists come with
// the information pages.
Rectangle {
    property var mMainWindow

    color: config.backgroundColor
}

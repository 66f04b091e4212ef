import QtQuick

// The basic-information page of a picture resource, in its smallest form: the page's frame in the
// window. Its fields come with the information pages.
Rectangle {
    property var mainAppid

    color: config.backgroundColor
}

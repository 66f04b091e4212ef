import QtQuick 2.15
import QtQuick.Controls 2.15

// Stand-in for the move-or-copy dialog until the library views land.
Popup {
    width: 650
    height: 500
    modal: true
}

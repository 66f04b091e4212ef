import QtQuick 2.15
import QtQuick.Controls 2.15

// Stand-in for the import dialog until the upload views land: the two functions the header
// calls. The last request is kept.
Popup {
    id: dialog

    property var lastRequest: null

    function openImportFileDialog(urls, offset, isAssetLib) {
        lastRequest = { "kind": "files", "urls": urls, "offset": offset, "isAssetLib": isAssetLib }
    }

    function importFolderInAllFilesTo(urls, offset, isAssetLib) {
        lastRequest = { "kind": "folder", "urls": urls, "offset": offset, "isAssetLib": isAssetLib }
    }

    width: 650
    height: 500
    modal: true
}

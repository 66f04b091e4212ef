import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G
import "../js/util.js" as Util

// The path bar: the folder path of the page's library, its entries clickable.
Item {
    id: nav

    property bool isAssetLib: false
    property var toolBar: null
    property var treeModelObject: null
    property var folderPath: [{ "id": "", "folderName": "资源库", "originName": "资源库" }]
    readonly property var shownEntries: entriesShown(folderPath)
    readonly property bool showBack: folderPath.length > ((selectedDomainType === 0 || selectedDomainType === 3) ? 1 : 2)
    property int selectedDomainType: 0
    readonly property var config: G.root ? G.root.config : null

    signal pathTabClick(string folderId)

    height: 16

    // Up to 12 entries all; with more the first three, "..." and the last three.
    function entriesShown(path) {
        var out = []
        if (path.length <= 12) {
            for (var i = 0; i < path.length; ++i)
                out.push({ "entry": path[i], "at": i })
            return out
        }
        for (var a = 0; a < 3; ++a)
            out.push({ "entry": path[a], "at": a })
        out.push({ "entry": null, "at": -1 })
        for (var b = path.length - 3; b < path.length; ++b)
            out.push({ "entry": path[b], "at": b })
        return out
    }

    function refreshFolderPath(entries) {
        var path = entries
        if (typeof path === "string")
            path = JSON.parse(path)
        if (!path || path.length === 0)
            return
        var copy = []
        for (var i = 0; i < path.length; ++i)
            copy.push(path[i])
        var selected = Util.generateSelectedTreeModelJsonData(copy)
        if (isAssetLib) {
            G.currentFolderPathJsonForAssetLib = copy
            G.currentPathNavFolderIdForAssetLib = copy[copy.length - 1].id
            G.selectedTreeModelJsonDataForAssetLib = selected
        } else {
            G.currentFolderPathJson = copy
            G.currentPathNavFolderId = copy[copy.length - 1].id
            G.selectedTreeModelJsonData = selected
        }
        selectedDomainType = selected.domainType === undefined ? 0 : selected.domainType
        folderPath = copy
        if (toolBar && toolBar.fileList)
            toolBar.fileList.pathChanged()
    }

    function appendFolderPath(entry) {
        if (folderPath.length > 0 && folderPath[folderPath.length - 1].id === entry.id)
            return
        refreshFolderPath(folderPath.concat([entry]))
    }

    function clickable(entry) {
        return entry && entry.domainType !== 100 && entry.domainType !== 13 && entry.domainId !== "_GROUP_DOMAIN_"
    }

    function clickEntry(at) {
        var entry = folderPath[at]
        if (!clickable(entry))
            return
        var selected = Util.generateSelectedTreeModelJsonData(folderPath.slice(0, at + 1))
        if (isAssetLib) {
            G.currentPathNavFolderIdForAssetLib = entry.id
            G.selectedTreeModelJsonDataForAssetLib = selected
        } else {
            G.currentPathNavFolderId = entry.id
            G.selectedTreeModelJsonData = selected
        }
        if (toolBar)
            toolBar.resetSearchFilterStatus()
        if (entry.domainType === 14 || entry.domainType === 15 || entry.domainType === 17) {
            if (treeModelObject)
                treeModelObject.onTreeViewItemClick(entry.folderId)
            return
        }
        refreshFolderPath(folderPath.slice(0, at + 1))
        pathTabClick(entry.id)
    }

    onFolderPathChanged: {
        var names = []
        for (var i = 0; i < folderPath.length; ++i)
            names.push(i === 0 ? "abc" : folderPath[i].folderName)
        if (!isAssetLib)
            BaseSlotsClass.recordCurrentNavPath(names.join("\\"))
    }

    Flickable {
        id: flick
        anchors.left: backButton.visible ? backButton.right : parent.left
        anchors.leftMargin: backButton.visible ? 4 : 0
        anchors.right: parent.right
        height: parent.height
        contentWidth: row.width
        contentX: Math.max(0, row.width - width)
        clip: true
        interactive: false

        Row {
            id: row
            height: parent.height
            spacing: 4

            Repeater {
                model: nav.shownEntries

                Row {
                    spacing: 4
                    readonly property bool last: index === nav.shownEntries.length - 1

                    Text {
                        objectName: "pathEntry"
                        width: Math.min(implicitWidth, 160)
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                        text: modelData.entry ? String(modelData.entry.originName !== undefined
                                                       ? modelData.entry.originName : modelData.entry.folderName)
                                              : "..."
                        font.family: "微软雅黑"
                        font.pixelSize: 13
                        font.bold: true
                        color: parent.last || entryArea.containsMouse
                               ? (nav.config ? nav.config.pathNavTabHoverColor : "#2D7FF0")
                               : (nav.config ? nav.config.pathNavTabColor : "#333333")
                        MouseArea {
                            id: entryArea
                            anchors.fill: parent
                            hoverEnabled: true
                            enabled: modelData.entry !== null
                            cursorShape: nav.clickable(modelData.entry) ? Qt.PointingHandCursor : Qt.ArrowCursor
                            onClicked: nav.clickEntry(modelData.at)
                        }
                    }

                    Text {
                        visible: !parent.last
                        text: "/"
                        font.pixelSize: 13
                        font.bold: true
                        color: nav.config ? nav.config.pathNavTabColor : "#333333"
                    }
                }
            }
        }
    }

    // Outside the scrolled entries, so that deep paths never push it out of reach.
    Text {
        id: backButton
        objectName: "pathBackButton"
        visible: nav.showBack
        text: "返回上一级 |"
        font.family: "微软雅黑"
        font.pixelSize: 13
        font.bold: true
        color: backArea.containsMouse ? (nav.config ? nav.config.pathNavTabHoverColor : "#2D7FF0")
                                      : (nav.config ? nav.config.pathNavTabColor : "#333333")
        MouseArea {
            id: backArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: nav.clickEntry(nav.folderPath.length - 2)
        }
    }
}

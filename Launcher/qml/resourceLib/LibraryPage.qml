import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// A library page: the folder tree at the left; path bar, search box, tool bar, file list and
// footer at the right. Pan and AssetLib set the library and the tree.
Item {
    id: page

    property bool isAssetLib: false
    property Component treeComponent: null
    property var treeModelObject: null
    readonly property alias pathNav: pathNav
    readonly property alias searchBox: searchBox
    readonly property alias toolBar: toolBar
    readonly property alias fileList: fileList
    readonly property alias footer: footer
    readonly property alias leftPanel: leftPanel
    readonly property var tree: treeLoader.item
    readonly property var config: G.root ? G.root.config : null

    signal active(var content)

    // The tool bar's download: the checked items into the chosen folder. The tasks badge
    // follows the task table; the items' marks what really started.
    function downloadChecked(path) {
        var items = fileList.getCheckedResObjList()
        if (items.length === 0) {
            G.root.showToast("请至少选择一条资源！")
            return
        }
        fileList.checkAll(false)
        fileList.applyBatchResults(items, QresModel.batchToDownload(items, isAssetLib, path))
    }

    // The tree highlights the folder the path bar ends with, the folder the page shows.
    function followPath() {
        var path = pathNav.folderPath
        if (!tree || !path || path.length === 0)
            return
        var selected = isAssetLib ? G.selectedTreeModelJsonDataForAssetLib : G.selectedTreeModelJsonData
        tree.showFolder(path[path.length - 1].id, path.length > 1 ? path[path.length - 2].id : "",
                        selected ? selected.domainType : -1)
    }

    Connections {
        target: G.root
        function onMinimized() {
            leftPanel.SplitView.preferredWidth = 182
        }
    }

    SplitView {
        anchors.fill: parent
        orientation: Qt.Horizontal

        handle: Rectangle {
            implicitWidth: 2
            color: page.config ? page.config.backgroundColor : "#F7F7F7"
        }

        Item {
            id: leftPanel
            SplitView.minimumWidth: page.width * 0.165
            SplitView.preferredWidth: 250

            Loader {
                id: treeLoader
                anchors.fill: parent
                sourceComponent: page.treeComponent
                onLoaded: {
                    item.toolBar = toolBar
                    item.itemClick.connect(searchBox.resetSearchBox)
                }
            }
        }

        Item {
            id: rightPanel
            SplitView.minimumWidth: page.width * 0.56
            SplitView.fillWidth: true

            PathNav {
                id: pathNav
                objectName: page.isAssetLib ? "assetLibPathNavObjName" : "pathNavObjName"
                x: 14
                y: 12
                width: parent.width * 0.97
                isAssetLib: page.isAssetLib
                toolBar: toolBar
                treeModelObject: page.treeModelObject
                onPathTabClick: searchBox.toFullSearch()
                onFolderPathChanged: page.followPath()
            }

            SearchBox {
                id: searchBox
                objectName: page.isAssetLib ? "assetLibSearchBoxObjectName" : "searchBoxObjectName"
                x: 14
                y: pathNav.y + pathNav.height + 10
                width: parent.width - 28
                isAssetLib: page.isAssetLib
                toolBar: toolBar
            }

            PanToolsBar {
                id: toolBar
                objectName: page.isAssetLib ? "assetPanToolsBarCombObjectName" : "panToolsBarCombObjectName"
                y: searchBox.visible ? searchBox.y + searchBox.height + 4 : pathNav.y + pathNav.height + 6
                width: parent.width
                isAssetLib: page.isAssetLib
                fileList: fileList
                footer: footer
                treeModelObject: page.treeModelObject
                onShouldShowSearchBox: searchBox.visible = show
                onDownloadClicked: page.downloadChecked(path)
            }

            FileList {
                id: fileList
                objectName: page.isAssetLib ? "assetLibFileListObjectName" : "resoureLibFileListObjectName"
                x: 6
                y: toolBar.y + toolBar.height
                width: parent.width - 12
                height: footer.y - y
                isAssetLib: page.isAssetLib
                toolBar: toolBar
                footer: footer
                treeModelObject: page.treeModelObject
                onFolderClick: searchBox.toFullSearch()
                onPicSearchRet: searchBox.picSearchRet()
            }

            FileListFooter {
                id: footer
                y: parent.height - height - 4
                width: parent.width
                toolBar: toolBar
                Component.onCompleted: if (!page.isAssetLib) G.setFileListFooterCombId(footer)
            }
        }
    }
}

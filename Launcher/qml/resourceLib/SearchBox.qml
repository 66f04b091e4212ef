import QtQuick 2.15
import QtQuick.Controls 2.15
import QtGraphicalEffects 1.15
import "../comps"
import "../js/global.js" as G
import "../js/util.js" as Util

// The search box of a library page: keyword or intent text, resource type, and picture or face
// search from an image file (cut out in the cropper page) or a camera photo. Every search runs
// through the page's tool bar.
Rectangle {
    id: searchBox

    property bool isAssetLib: false
    property var toolBar: null
    property bool useVectorSearch: false
    property bool showPicSearch: false
    property bool showFaceSearch: false
    property bool isFaceSearch: false
    property bool inLoading: false
    property url chosenImage: ""
    property string picImgBase64: ""
    property bool resetting: false
    property string logoSource: ""
    readonly property alias keyWordsInput: keyWordsInput
    readonly property alias resourceTypeBox: typeBox
    readonly property alias searchPopup: searchPopup
    // Made on first use: the cropper brings the web engine, the camera the media stack.
    property var cropperPopup: null
    property var cameraPopup: null
    readonly property var config: G.root ? G.root.config : null
    readonly property bool hasText: keyWordsInput.text.trim() !== ""
    readonly property var typeNames: ["全部", "视音频", "音频", "图片", "文档", "其他", "文件夹"]

    height: 55
    radius: 6
    color: config ? config.searchBoxBackColor : "#FFFFFF"
    border.width: 1
    border.color: config ? config.inputBorderColor : "#CDCDCD"

    function pathNavFolderId() {
        return toolBar ? toolBar.pathNavFolderId() : ""
    }

    function toFullSearch() {
        if (resetting || !toolBar)
            return
        if (logoSource === "") {
            var keyword = keyWordsInput.text.trim()
            if (toolBar.useKeywordsSearch || keyword === "")
                toolBar.enableComboBoxSort(true, 0)
            else
                toolBar.enableComboBoxSort(false, 5)
        }
        toolBar.searchRereshResourceList("", pathNavFolderId(), toolBar.getResourceType(), keyWordsInput.text.trim(), 1)
    }

    function resetSearchBox() {
        resetting = true
        keyWordsInput.text = ""
        logoSource = ""
        if (toolBar) {
            toolBar.searchedKeywords = ""
            toolBar.searchResourceIds = ""
            toolBar.picSearchBase64 = ""
            toolBar.enableComboBoxSort(true, 0)
        }
        QresModel.clearSearchKeyFrameIconUrl()
        resetting = false
    }

    function endLoading() {
        inLoading = false
        searchPopup.close()
    }

    function picSearchRet() {
        endLoading()
        // Nothing found: no similarity order to keep, the sort box is usable again.
        if (toolBar && toolBar.fileList && toolBar.fileList.resourceCount === 0)
            toolBar.enableComboBoxSort(true, 0)
    }

    // ids: the resources found; none, with why when the platform gave no usable answer.
    function imageResourceSearchResult(ids, reason) {
        endLoading()
        var text = ids === undefined || ids === null ? "" : String(ids)
        if (text === "") {
            toolBar.searchResourceIds = ""
            logoSource = ""
            toolBar.enableComboBoxSort(true, 0)
            G.root.showToast(QresModel.failedText(isFaceSearch ? "人脸检索" : "图片检索", reason ? String(reason) : ""))
            return
        }
        toolBar.searchResourceIds = text
        toFullSearch()
    }

    function togglePopup(face) {
        isFaceSearch = face
        if (searchPopup.opened)
            searchPopup.close()
        else
            searchPopup.open()
    }

    // An image chosen for a picture or face search goes to the cropper first.
    function imageChosen(url) {
        chosenImage = url
        if (!cropperPopup) {
            cropperPopup = Util.createOnce("qrc:/qml/resourceLib/CropperPopup.qml", searchBox)
            cropperPopup.accepted.connect(cropAccepted)
        }
        cropperPopup.openWith(url)
    }

    // The crop arrived from the cropper page.
    function cropAccepted(result) {
        if (!result) {
            G.root.showToast("获取检索图片失败")
            return
        }
        inLoading = true
        logoSource = String(chosenImage)
        if (cropperPopup)
            cropperPopup.close()
        toolBar.enableComboBoxSort(false, 0)
        QresModel.clearSearchKeyFrameIconUrl()
        if (isFaceSearch) {
            toolBar.picSearchBase64 = ""
            BaseSlotsClass.toFaceSearchResource(result, isAssetLib)
        } else if (G.useKnn) {
            toolBar.picSearchBase64 = result
            toolBar.useKeywordsSearch = true
            toFullSearch()
        } else {
            BaseSlotsClass.toPicSearchResource(result, isAssetLib)
        }
    }

    // A photo of the camera popup.
    function photoAccepted(base64) {
        if (!base64) {
            G.root.showToast("拍照后才能进行图片检索失哟")
            return
        }
        QresModel.clearSearchKeyFrameIconUrl()
        toolBar.enableComboBoxSort(false, 0)
        BaseSlotsClass.toFaceSearchResource(base64, isAssetLib)
        if (cameraPopup)
            cameraPopup.close()
        inLoading = true
        logoSource = "data:image/png;base64," + base64
    }

    Component.onCompleted: {
        if (toolBar) {
            toolBar.keyWordsInput = keyWordsInput
            toolBar.resourceTypeBox = typeBox
        }
    }

    Connections {
        target: G.root
        function onUpdateEnvSig(env) {
            // The model hands 1 or 0.
            searchBox.useVectorSearch = env.useVectorSearch === true || Number(env.useVectorSearch) === 1
            var mode = Number(env.searchMode)
            searchBox.showPicSearch = mode === 1 || mode === 3
            searchBox.showFaceSearch = mode === 2 || mode === 3
        }
        function onHeaderPressed() {
            searchBox.searchPopup.close()
        }
    }

    Rectangle {
        id: field
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width - x - switchRow.width - typeBox.width - 40
        height: 36
        radius: 18
        color: searchBox.config ? searchBox.config.inputFlatColor : "#FFFFFF"
        border.width: 1
        border.color: searchBox.config ? searchBox.config.inputBorderColor : "#CDCDCD"

        Image {
            id: logo
            objectName: "searchLogo"
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 26
            height: 26
            visible: searchBox.logoSource !== ""
            source: searchBox.logoSource
            fillMode: Image.PreserveAspectCrop
            layer.enabled: true
            layer.effect: OpacityMask {
                maskSource: Rectangle { width: 26; height: 26; radius: 13 }
            }
        }

        TextField {
            id: keyWordsInput
            objectName: "keyWordsInput"
            x: logo.visible ? logo.width + 10 : 10
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - x - buttons.width - 12
            height: 32
            maximumLength: 22
            selectByMouse: true
            placeholderText: searchPopup.opened ? (searchBox.isFaceSearch ? "以人脸搜资源" : "以图片搜资源") : "请输入关键词"
            font.family: "微软雅黑"
            font.pixelSize: 14
            color: searchBox.config ? searchBox.config.searchBoxTextColor : "#333333"
            // The style's near-black is hard to read on its blue selection.
            selectedTextColor: "#FFFFFF"
            background: Item {}
            onTextChanged: {
                if (text.trim() === "" && !searchBox.resetting)
                    searchBox.toFullSearch()
            }
            onAccepted: searchBox.toFullSearch()
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            IconButton {
                objectName: "searchButton"
                width: 18
                height: 18
                iconType: "search"
                visible: searchBox.hasText || (!searchBox.showPicSearch && !searchBox.showFaceSearch)
                onClicked: searchBox.toFullSearch()
            }

            IconButton {
                objectName: "clearSearchButton"
                width: 16
                height: 16
                iconType: "close"
                visible: searchBox.logoSource !== "" || searchBox.hasText
                onClicked: {
                    searchBox.resetSearchBox()
                    searchBox.toFullSearch()
                }
            }

            IconButton {
                objectName: "pictureSearchButton"
                width: 18
                height: 18
                iconType: "pic-search"
                visible: searchBox.showPicSearch && !searchBox.hasText
                onClicked: searchBox.togglePopup(false)
            }

            IconButton {
                objectName: "faceSearchButton"
                width: 18
                height: 18
                iconType: "face-search"
                visible: searchBox.showFaceSearch && !searchBox.hasText
                onClicked: searchBox.togglePopup(true)
            }
        }
    }

    // The modes sit on the field colour: the box itself is blue in the dark theme, so a blue
    // chosen button would vanish on it.
    Rectangle {
        id: switchRow
        objectName: "searchModeSwitch"
        anchors.left: field.right
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        visible: searchBox.useVectorSearch
        width: visible ? modeRow.implicitWidth + 4 : 0
        height: 32
        radius: 6
        color: searchBox.config ? searchBox.config.inputFlatColor : "#FFFFFF"
        border.width: 1
        border.color: searchBox.config ? searchBox.config.inputBorderColor : "#CDCDCD"

        Row {
            id: modeRow
            anchors.centerIn: parent
            spacing: 0

            Repeater {
                model: [{ "text": "关键词", "keyword": true }, { "text": "意图", "keyword": false }]
                Rectangle {
                    objectName: modelData.keyword ? "keywordModeButton" : "intentModeButton"
                    readonly property bool current: searchBox.toolBar && searchBox.toolBar.useKeywordsSearch === modelData.keyword
                    readonly property bool usable: modelData.keyword || !searchBox.toolBar || searchBox.toolBar.picSearchBase64 === ""
                    width: 56
                    height: 28
                    radius: 4
                    // Dark enough for white text (AA) and apart from the field colour of both themes.
                    color: current ? "#1E6AD8" : "transparent"
                    opacity: usable ? 1 : 0.4
                    Text {
                        anchors.centerIn: parent
                        text: modelData.text
                        font.family: "微软雅黑"
                        font.pixelSize: 13
                        color: parent.current ? "#FFFFFF" : (searchBox.config ? searchBox.config.themeTextColor : "#333333")
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: parent.usable
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            searchBox.toolBar.useKeywordsSearch = modelData.keyword
                            searchBox.toFullSearch()
                        }
                    }
                }
            }
        }
    }

    ComboBoxPlus {
        id: typeBox
        objectName: "resourceTypeBox"
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 90
        model: searchBox.typeNames
        onCurrentIndexChanged: {
            if (!searchBox.toolBar || searchBox.toolBar.resetting || searchBox.resetting)
                return
            searchBox.toolBar.searchRereshResourceList("", searchBox.pathNavFolderId(),
                                                      searchBox.toolBar.getResourceType(),
                                                      keyWordsInput.text.trim(), 1)
        }
    }

    // ---- picture and face search

    Popup {
        id: searchPopup
        objectName: "pictureSearchPopup"
        x: field.x
        y: field.y + field.height + 4
        width: field.width
        height: 183
        modal: false
        closePolicy: Popup.CloseOnEscape

        onOpened: {
            G.pictureSearchPopOpened = true
            if (G.root)
                G.root.movable = false
        }
        onClosed: popupReleaseTimer.restart()

        background: Rectangle {
            radius: 6
            color: searchBox.config ? searchBox.config.dialogThemeColor : "#FFFFFF"
            border.width: 1
            border.color: searchBox.config ? searchBox.config.inputBorderColor : "#CDCDCD"
        }

        contentItem: Item {
            Column {
                anchors.centerIn: parent
                spacing: 8
                visible: !searchBox.inLoading

                IconFont {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 40
                    height: 40
                    type: "upload-picture"
                }

                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    Text {
                        objectName: "uploadPictureText"
                        text: "点击上传 "
                        color: "#2D7FF0"
                        font.family: "微软雅黑"
                        font.pixelSize: 13
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: imageDialog.createObject(searchBox).open()
                        }
                    }
                    Text {
                        visible: searchBox.isFaceSearch
                        text: "或 "
                        font.family: "微软雅黑"
                        font.pixelSize: 13
                        color: searchBox.config ? searchBox.config.themeTextColor : "#333333"
                    }
                    Text {
                        objectName: "takePhotoText"
                        visible: searchBox.isFaceSearch
                        text: "拍照"
                        color: "#2D7FF0"
                        font.family: "微软雅黑"
                        font.pixelSize: 13
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: {
                                if (!searchBox.cameraPopup) {
                                    searchBox.cameraPopup = Util.createOnce("qrc:/qml/resourceLib/CameraPopup.qml", searchBox)
                                    searchBox.cameraPopup.finished.connect(searchBox.photoAccepted)
                                }
                                searchBox.cameraPopup.open()
                            }
                        }
                    }
                }

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: searchBox.isFaceSearch
                    text: "(建议上传图片中仅有一个人脸,以提高识别准确率)"
                    font.family: "微软雅黑"
                    font.pixelSize: 12
                    color: searchBox.config ? searchBox.config.grayNoticeColor : "#777777"
                }

                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "图片格式支持JPG、PNG"
                    font.family: "微软雅黑"
                    font.pixelSize: 12
                    color: searchBox.config ? searchBox.config.grayNoticeColor : "#777777"
                }
            }

            Column {
                anchors.centerIn: parent
                spacing: 8
                visible: searchBox.inLoading
                BusyIndicator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    running: searchBox.inLoading
                }
                Text {
                    text: "正在加载图片..."
                    font.family: "微软雅黑"
                    font.pixelSize: 13
                    color: searchBox.config ? searchBox.config.themeTextColor : "#333333"
                }
            }
        }
    }

    Timer {
        id: popupReleaseTimer
        interval: 1000
        onTriggered: {
            G.pictureSearchPopOpened = false
            if (G.root)
                G.root.movable = true
        }
    }

    Component {
        id: imageDialog
        ChooserDialog {
            title: "选择图片"
            nameFilters: ["Image files (*.jpg *.png)"]
            onChosen: searchBox.imageChosen(urls[0])
        }
    }

}

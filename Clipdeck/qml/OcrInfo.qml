import QtQuick
import QtQuick.Controls.Basic
import "component"

// The OCR tab: for a video the titles-and-content list and the LOGO list, chosen by two radio
// buttons; for a picture the titles-and-content list alone. Exports the list shown; its rows
// edit and delete texts in edit mode.
Rectangle {
    id: page

    property var mMainWindow
    property bool mInEditMode: false

    readonly property bool isVideo: mMainWindow && mMainWindow.mResInfo ? mMainWindow.mResInfo.type === 0 : false

    color: config.backgroundColor

    function exportList() {
        var list = titlesPanelId.visible ? mMainWindow.ocrInfoModelList : mMainWindow.ocrLogoInfoModelList
        if (!list || list.length === 0) {
            mMainWindow.alert("没数据,不能导出")
            return
        }
        mMainWindow.alert(mMainWindow.resModel.exportOcrInfoToDestop(list) ? "导出到了您的桌面上" : "导出失败")
    }

    Connections {
        target: page.mMainWindow
        function onInEditModeChanged() {
            console.log("OcrInfo onInEditModeChanged:" + page.mMainWindow.inEditMode)
            page.mInEditMode = page.mMainWindow.inEditMode
        }
        // Another resource opens: the page starts again on its titles list.
        function onLoadingChanged() {
            if (page.mMainWindow.loading)
                radioTitlesId.checked = true
        }
        function onUpdateOcrItem() {
            page.mMainWindow.resModel.loadIntelCatalogdata(!titlesPanelId.visible)
        }
        // The rows hide the text as its deletion is queued (OcrItem.qml).
        function onRemoveOcrItem(data) {
            console.log("onRemoveOcrItem data:" + JSON.stringify(data))
        }
    }

    Item {
        id: topRowId
        width: page.width * 0.95
        height: 26

        Text {
            id: areaLabelId
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            visible: page.isVideo
            text: "识别区域"
            font.family: "微软雅黑"
            font.pixelSize: 13
            color: config.themeTextColor
        }
        MyRadioButton {
            id: radioTitlesId
            objectName: "radioTitlesObjName"
            anchors.left: areaLabelId.right
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(60, implicitWidth)
            visible: page.isVideo
            text: "标题及内容"
            checked: true
        }
        MyRadioButton {
            id: radioLogoId
            objectName: "radioLogoObjName"
            anchors.left: radioTitlesId.right
            anchors.leftMargin: 20
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(60, implicitWidth)
            visible: page.isVideo
            text: "LOGO"
            onClicked: page.mMainWindow.resModel.loadIntelCatalogdata(true)
        }
        SimpleButton {
            objectName: "ocrExportObjName"
            anchors.right: parent.right
            anchors.rightMargin: -10
            anchors.verticalCenter: parent.verticalCenter
            width: 60
            height: 26
            text: "导出"
            onClick: page.exportList()
        }
    }

    Rectangle {
        id: titlesPanelId
        objectName: "ocrTitlesPanelObjName"
        anchors.top: topRowId.bottom
        anchors.topMargin: 6
        width: page.width
        height: page.height - topRowId.height
        color: config.backgroundColor
        visible: radioTitlesId.checked

        Item {
            y: 16
            width: parent.width
            height: parent.height - 28
            clip: true

            ListView {
                id: titlesListId
                objectName: "ocrTitlesListObjName"
                width: parent.width
                height: parent.height - 10
                visible: !titlesNoticeId.shown
                model: page.mMainWindow ? page.mMainWindow.ocrInfoModelList : []
                delegate: OcrItem {
                    required property var modelData
                    required property int index
                    width: titlesListId.width
                    itemData: modelData
                    mIndex: index
                }
                ScrollBar.vertical: ThinScrollBar {}
            }
        }

        ListLoadNotice {
            id: titlesNoticeId
            objectName: "ocrTitlesLoadNoticeObjName"
            y: 70
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 40
            load: page.mMainWindow ? page.mMainWindow.listLoads.ocr : null
            what: page.isVideo ? "标题及内容" : "OCR"
            onRetry: page.mMainWindow.resModel.loadIntelCatalogdata(false)
        }
    }

    Rectangle {
        id: logoPanelId
        objectName: "ocrLogoPanelObjName"
        anchors.top: topRowId.bottom
        width: page.width
        height: page.height - topRowId.height
        color: config.backgroundColor
        visible: radioLogoId.checked

        ListView {
            id: logoListId
            objectName: "ocrLogoListObjName"
            width: parent.width
            height: parent.height - 10
            visible: !logoNoticeId.shown
            clip: true
            model: page.mMainWindow ? page.mMainWindow.ocrLogoInfoModelList : []
            delegate: OcrItem {
                required property var modelData
                required property int index
                width: logoListId.width
                itemData: modelData
                mIndex: index
            }
            ScrollBar.vertical: ThinScrollBar {}
        }

        ListLoadNotice {
            id: logoNoticeId
            objectName: "ocrLogoLoadNoticeObjName"
            y: 76
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width - 40
            load: page.mMainWindow ? page.mMainWindow.listLoads.ocrLogo : null
            what: "LOGO"
            onRetry: page.mMainWindow.resModel.loadIntelCatalogdata(true)
        }
    }
}

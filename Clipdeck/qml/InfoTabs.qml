import QtQuick
import QtQuick.Controls.Basic
import "component"

// The viewer window's information tabs: the tab bar and, under it, the page area, where the page
// of the current tab shows. The tabs a resource has and its basic page follow its type
// (setTabsForType). The window places the tab bar and sizes the pages; this layer spans the
// window's content, so the tab bar and the pages stand in the window's coordinates.
Item {
    id: tabs

    // The window, which the pages read the resource and the catalogue from.
    property var mainWindow
    // Where the tab bar stands, and the height of the pages under it.
    property real tabBarTop: 0
    property real pageHeight: 0
    readonly property alias tabBarHeight: tabBarId.height

    // The basic page of the shown resource's type.
    property Item basicPage: basicInfoId

    // A tab was shown (clicked, or chosen by the window): the window follows with its edit button.
    signal tabShown()

    // ---- Functions the window calls ----

    function setTabsForType(type) {
        switch (type) {
        case 0:
            basicPage = basicInfoId
            setTab(tabBtnVoiceId, true, "qrc:/images/voice_tab_icon.png", "语音内容")
            setTab(tabBtnFaceId, true, "qrc:/images/face_tab_icon.png", "人物识别")
            setTab(tabBtnOcrId, true, "qrc:/images/basic_tab_icon", "OCR")
            placeTab(tabBtnOcrId, 3)
            break
        case 1:
            basicPage = pageIn(basicAudioInfoHolder)
            setTab(tabBtnVoiceId, true, "qrc:/images/voice_tab_icon.png", "语音内容")
            setTab(tabBtnFaceId, false, "", "")
            setTab(tabBtnOcrId, false, "", "")
            // Back from a picture's place, so that no empty slot stands before the speech tab.
            placeTab(tabBtnOcrId, 3)
            break
        case 3:
            basicPage = pageIn(basicInfoImageHolder)
            tabBtnInfoId.enabled = true
            tabBtnInfoId.text = "基本信息"
            setTab(tabBtnVoiceId, false, "", "")
            setTab(tabBtnFaceId, false, "", "")
            setTab(tabBtnOcrId, true, "qrc:/images/basic_tab_icon", "OCR")
            placeTab(tabBtnOcrId, 1)
            break
        default:
            return
        }
        var onBasicTab = tabBarId.currentItem === tabBtnInfoId
        for (var i = 0; i < basicHolders.length; ++i)
            basicHolders[i].visible = onBasicTab && pageOf(basicHolders[i]) === basicPage
    }

    // Back to the basic tab (a second start).
    function showBasicTab() {
        tabBarId.currentIndex = 0
        showTab(tabBtnInfoId)
    }

    // The catalogue pages, built when first asked for (their data comes).
    function voicePage() {
        return pageIn(voiceInfoHolder)
    }

    function facePage() {
        return pageIn(faceInfoHolder)
    }

    function ocrPage() {
        return pageIn(ocrInfoHolder)
    }

    // Whether the face tab is the current one (the window's edit button does not show there).
    function faceTabCurrent() {
        return tabBarId.currentItem === tabBtnFaceId
    }

    // ---- The tabs and their pages ----

    function setTab(tab, enabled, iconSource, title) {
        tab.enabled = enabled
        tab.icon.source = iconSource
        tab.mTilteText = title
    }

    // The OCR tab stands right of the face tab for videos and audio, right of the basic tab for
    // pictures.
    function placeTab(tab, index) {
        for (var i = 0; i < tabBarId.count; ++i) {
            if (tabBarId.itemAt(i) === tab) {
                if (i !== index)
                    tabBarId.moveItem(i, index)
                return
            }
        }
    }

    // Each page stands in a holder under the tab bar: the video's basic page is its own holder,
    // the others are built on first use (pageIn).
    readonly property var basicHolders: [basicInfoId, basicAudioInfoHolder, basicInfoImageHolder]
    readonly property var catalogueHolders: [voiceInfoHolder, faceInfoHolder, ocrInfoHolder]

    // The page of a holder, null while it is not built.
    function pageOf(holder) {
        return holder === basicInfoId ? holder : holder.item
    }

    function pageIn(holder) {
        if (holder !== basicInfoId)
            holder.active = true
        return pageOf(holder)
    }

    function showTab(tab) {
        var shown = tab === tabBtnVoiceId ? voiceInfoHolder : tab === tabBtnFaceId ? faceInfoHolder
                  : tab === tabBtnOcrId ? ocrInfoHolder : null
        if (shown)
            pageIn(shown)
        var holders = basicHolders.concat(catalogueHolders)
        for (var i = 0; i < holders.length; ++i)
            holders[i].visible = shown ? holders[i] === shown : pageOf(holders[i]) === basicPage
        tabShown()
    }

    TabBar {
        id: tabBarId
        objectName: "tabBarObjName"
        y: tabs.tabBarTop
        anchors.left: parent.left
        anchors.leftMargin: 12
        width: tabs.width * 0.89
        background: Rectangle {
            color: config.themeColor
        }

        TabButton {
            id: tabBtnInfoId
            objectName: "tabBtnInfoObjName"
            icon.source: "qrc:/images/basic_tab_icon"
            text: "基本信息"
            onClicked: tabs.showTab(tabBtnInfoId)
        }
        TabButton {
            id: tabBtnVoiceId
            objectName: "tabBtnVoiceObjName"
            property string mTilteText
            icon.source: "qrc:/images/voice_tab_icon.png"
            text: mTilteText
            onClicked: tabs.showTab(tabBtnVoiceId)
        }
        TabButton {
            id: tabBtnFaceId
            objectName: "tabBtnFaceObjName"
            property string mTilteText
            icon.source: "qrc:/images/face_tab_icon.png"
            text: mTilteText
            onClicked: tabs.showTab(tabBtnFaceId)
        }
        TabButton {
            id: tabBtnOcrId
            objectName: "tabBtnOcrObjName"
            property string mTilteText
            icon.source: "qrc:/images/basic_tab_icon"
            text: mTilteText
            onClicked: tabs.showTab(tabBtnOcrId)
        }
    }

    // The pages, one at a time in the space under the tab bar.
    Item {
        id: pageAreaId
        width: tabs.width - 2
        height: tabs.pageHeight
        anchors.top: tabBarId.bottom
        anchors.horizontalCenter: parent.horizontalCenter

        BasicInfo {
            id: basicInfoId
            objectName: "basicInfoObjName"
            mainAppid: tabs.mainWindow
            anchors.fill: parent
        }
        // The pages that a resource may never show are built when first needed: the basic pages
        // of audio and pictures for their types, the catalogue pages when their data comes or
        // their tab opens. Built with the window, they held back its first frame.
        Loader {
            id: basicAudioInfoHolder
            anchors.fill: parent
            active: false
            visible: false
            sourceComponent: BasicAudioInfo {
                objectName: "basicAudioInfoObjName"
                mainAppid: tabs.mainWindow
            }
        }
        Loader {
            id: basicInfoImageHolder
            anchors.fill: parent
            active: false
            visible: false
            sourceComponent: BasicInfoImage {
                objectName: "basicInfoImageObjName"
                mainAppid: tabs.mainWindow
            }
        }
        Loader {
            id: voiceInfoHolder
            anchors.fill: parent
            active: false
            visible: false
            sourceComponent: VoiceInfo {
                objectName: "voiceInfoObjName"
                mMainWindow: tabs.mainWindow
                mInEditMode: tabs.mainWindow.inEditMode
            }
        }
        Loader {
            id: faceInfoHolder
            anchors.fill: parent
            active: false
            visible: false
            sourceComponent: FaceInfo {
                objectName: "faceInfoObjName"
                mMainWindow: tabs.mainWindow
            }
        }
        Loader {
            id: ocrInfoHolder
            anchors.fill: parent
            active: false
            visible: false
            sourceComponent: OcrInfo {
                objectName: "ocrInfoObjName"
                mMainWindow: tabs.mainWindow
                mInEditMode: tabs.mainWindow.inEditMode
            }
        }
    }
}

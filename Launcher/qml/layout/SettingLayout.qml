import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G
import "../comps"

// The settings dialog: four pages over the user setting object, the start-on-power choice and
// the drag mode, which mounts or unmounts at once.
Dialog {
    id: dialog

    property var config: G.root.config
    property var baseSlotsClass: BaseSlotsClass.model()
    property var contentJson: ({})
    property bool isStartOnPower: false
    property bool canMountRclone: false
    property bool rcloneMounted: false
    property int activeIndex: 0
    readonly property var pageNames: ["基本设置", "资源库设置", "上传设置", "下载设置"]
    readonly property alias page: pageLoader

    function getDownloadPath() {
        return baseSlotsClass.getDownloadPath()
    }

    function getDragPath() {
        return baseSlotsClass.getDragPath()
    }

    function place() {
        x = (G.root.width - width) / 2 + 20
        y = (G.root.height - height) / 2
    }

    function selectPage(index) {
        activeIndex = index
        var source = index >= 0 && index <= 3 ? "SettingFragment" + (index + 1) + ".qml" : "SettingFragment1.qml"
        pageLoader.setSource(source, { "settingDialogId": dialog })
    }

    function openDialog() {
        contentJson = JSON.parse(baseSlotsClass.getMySetting())
        isStartOnPower = baseSlotsClass.isStartOnPower()
        place()
        open()
        canMountRclone = baseSlotsClass.canMountRclone()
        if (canMountRclone)
            rcloneMounted = baseSlotsClass.rcloneMounted()
        pageLoader.source = ""
        selectPage(0)
    }

    function confirm() {
        baseSlotsClass.saveOrUpdateMySetting(JSON.stringify(contentJson))
        baseSlotsClass.enableStartOnPower(isStartOnPower)
        close()
    }

    width: 540
    height: 386
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0
    header: null
    footer: null

    onOpened: G.root.movable = false
    onClosed: {
        G.root.movable = true
        if (pageLoader.item && pageLoader.item.dialogClosed)
            pageLoader.item.dialogClosed()
    }

    Connections {
        target: G.root
        function onVisibilityChanged() {
            if (dialog.opened)
                dialog.place()
        }
    }

    background: Rectangle {
        color: dialog.config.dialogThemeColor
        border.width: 0.6
        border.color: dialog.config.currentTheme === 1 ? "#3F4145" : "#C0C0C0"
    }

    contentItem: Item {
        DialogTitle {
            id: title
            width: parent.width
            height: 36
            title: "设置"
            showClose: true
            color: dialog.config.dialogThemeColor
            lableColor: dialog.config.dialogTextColor
            onClose: dialog.close()
        }

        Rectangle {
            id: pageList
            x: 9
            y: title.height
            width: 112
            height: 302
            radius: 1.5
            color: dialog.config.dialogBackColor

            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 7

                Repeater {
                    model: dialog.pageNames
                    delegate: TabButtonPlus {
                        objectName: "settingPage" + index
                        width: 98
                        height: 36
                        text: modelData
                        active: dialog.activeIndex === index
                        onClicked: dialog.selectPage(index)
                    }
                }
            }
        }

        Rectangle {
            anchors.right: parent.right
            anchors.rightMargin: 11
            y: title.height
            width: 402
            height: 302
            radius: 1.5
            color: dialog.config.dialogBackColor

            Loader {
                id: pageLoader
                anchors.fill: parent
            }
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 11
            anchors.bottom: parent.bottom
            height: 48
            spacing: 10

            MyButton {
                objectName: "settingCancel"
                width: 72
                height: 30
                anchors.verticalCenter: parent.verticalCenter
                text: "取消"
                onClicked: dialog.close()
            }
            MyButton {
                objectName: "settingConfirm"
                width: 72
                height: 30
                anchors.verticalCenter: parent.verticalCenter
                text: "确定"
                isComfirmBtn: true
                onClicked: dialog.confirm()
            }
        }
    }
}

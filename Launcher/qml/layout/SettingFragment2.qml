import QtQuick 2.15
import "../js/global.js" as G
import "../comps"

// 资源库设置: which file a drag hands out, and the drag mode that mounts the shared storage.
Item {
    id: page

    property var settingDialogId: null
    readonly property var content: settingDialogId ? settingDialogId.contentJson : ({})
    readonly property alias failureNotice: failureNotice
    readonly property alias dragModeBox: dragModeBox

    function dragModeClicked(on) {
        if (on) {
            if (settingDialogId.baseSlotsClass.mountRclone()) {
                failureNotice.visible = false
                G.root.showToast("开启拖拽模式成功")
            } else {
                dragModeBox.checked = false
                failureNotice.visible = true
                G.root.showToast("开启拖拽模式失败")
                settingDialogId.baseSlotsClass.unMountRclone()
            }
        } else {
            settingDialogId.baseSlotsClass.unMountRclone()
            G.root.showToast("关闭了拖拽模式")
        }
        settingDialogId.rcloneMounted = dragModeBox.checked
    }

    Column {
        x: 10
        y: 10
        spacing: 10

        SettingTitle {
            text: "拖拽资源码率设置"
        }

        Row {
            spacing: 10

            MyRadioButton {
                objectName: "dragHighCode"
                text: "高码"
                checked: page.content.dragUseHightCodeFile === true
                onCheckedChanged: if (checked) page.settingDialogId.contentJson.dragUseHightCodeFile = true
            }
            MyRadioButton {
                objectName: "dragLowCode"
                text: "低码"
                checked: page.content.dragUseHightCodeFile === false
                onCheckedChanged: if (checked) page.settingDialogId.contentJson.dragUseHightCodeFile = false
            }
        }

        SettingTitle {
            visible: page.settingDialogId && page.settingDialogId.canMountRclone
            text: "开启拖拽模式"
        }

        Text {
            id: failureNotice
            visible: false
            color: "#FF0000"
            font.family: "微软雅黑"
            font.pixelSize: 12
            // What the mount program needs of the system to mount the shared storage.
            text: G.isWindowOs ? "请安装bin目录下的winfsp软件并重启系统"
                : Qt.platform.os === "osx" ? "请安装bin目录下的macfuse软件并重启系统"
                : "请安装fuse3软件并确保当前用户可以使用/dev/fuse"
        }

        MyCheckBox {
            id: dragModeBox
            objectName: "dragModeBox"
            visible: page.settingDialogId && page.settingDialogId.canMountRclone
            width: 80
            height: 20
            padding: 0
            checked: page.settingDialogId ? page.settingDialogId.rcloneMounted : false
            onClicked: page.dragModeClicked(checked)
        }
    }
}

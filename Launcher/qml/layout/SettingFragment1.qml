import QtQuick 2.15
import "../comps"

// 基本设置: window on top, start with the computer, work mode.
Item {
    id: page

    property var settingDialogId: null
    readonly property var content: settingDialogId ? settingDialogId.contentJson : ({})

    Column {
        x: 10
        y: 10
        spacing: 10

        MyCheckBox {
            objectName: "topMainWindowBox"
            width: 80
            height: 20
            padding: 0
            text: "主窗口顶置"
            checked: page.content.isTopMainWindow === true
            onCheckedChanged: page.settingDialogId.contentJson.isTopMainWindow = checked
        }

        MyCheckBox {
            objectName: "startOnPowerBox"
            width: 80
            height: 20
            padding: 0
            text: "开机启动"
            checked: page.settingDialogId ? page.settingDialogId.isStartOnPower : false
            onCheckedChanged: page.settingDialogId.isStartOnPower = checked
        }

        SettingTitle {
            text: "工作方式"
        }

        Row {
            spacing: 10

            MyRadioButton {
                objectName: "workModeShare"
                text: "网络共享"
                checked: page.content.workMode === 0
                onCheckedChanged: if (checked) page.settingDialogId.contentJson.workMode = 0
            }
            MyRadioButton {
                objectName: "workModeHttp"
                text: "HTTP/HTTPS"
                checked: page.content.workMode === 1
                onCheckedChanged: if (checked) page.settingDialogId.contentJson.workMode = 1
            }
        }
    }
}

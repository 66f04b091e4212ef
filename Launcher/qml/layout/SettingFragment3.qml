import QtQuick 2.15
import "../js/global.js" as G

// 上传设置: how many uploads run at once.
Item {
    id: page

    property var settingDialogId: null
    readonly property alias field: field

    Column {
        x: 10
        y: 10
        spacing: 10

        SettingTitle {
            text: "最多支持同时上传任务数"
        }

        Row {
            spacing: 10

            CountField {
                id: field
                objectName: "maxUploadField"
                text: page.settingDialogId ? String(Math.min(page.settingDialogId.contentJson.maxUploadTaskCount, 12)) : ""
                onValueEdited: page.settingDialogId.contentJson.maxUploadTaskCount = value
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "只能输入1~12之间的数字"
                font.family: "微软雅黑"
                font.pixelSize: 12
                color: G.root.config.grayNoticeColor
            }
        }
    }
}

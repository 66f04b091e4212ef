import QtQuick 2.15
import QtQuick.Controls 2.15
import "../comps"

// Shows a created share link; its one button copies the link to the clipboard.
LibraryDialog {
    id: dialog

    property string shareUrl: ""
    property string resourceName: ""
    property string fileType: ""
    property int expireValue: 0
    readonly property var lines: ["链接地址：" + shareUrl,
                                  "文件名称：" + resourceName,
                                  expireValue <= 0 ? "有效期  ：永久" : "有效期  ：" + expireValue + "天",
                                  "文件类型：" + fileType]

    function openDialog(strUrl, name, type, expire) {
        shareUrl = strUrl
        resourceName = name
        fileType = type
        expireValue = expire
        place()
        open()
    }

    titleText: "分享文件链接"
    titleHeight: 50
    width: 550
    height: 230
    offsetXRatio: -0.165
    offsetY: -136

    Column {
        x: 30
        y: 16
        width: parent.width - 60
        spacing: 8

        Repeater {
            model: dialog.lines
            delegate: Text {
                objectName: "shareLinkLine" + index
                // The window's end takes the lines out of the column before they go.
                width: parent ? parent.width : 0
                text: modelData
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: "微软雅黑"
                font.pixelSize: 13
                color: dialog.config ? dialog.config.themeTextColor : "#333333"
            }
        }
    }

    MyButton {
        objectName: "copyShareLink"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        width: 110
        height: 30
        text: "复制文件链接"
        isComfirmBtn: true
        onClicked: {
            dialog.close()
            dialog.qresModel.saveShareResLink(dialog.shareUrl)
        }
    }
}

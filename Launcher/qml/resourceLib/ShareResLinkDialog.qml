import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G
import "../comps"

// Creates a share link of one resource: the name shown for it, how long it stays valid and
// which of its files it hands out. The validity fields keep their values between openings.
LibraryDialog {
    id: dialog

    property string resourceId: ""
    readonly property var fileTypeChoices: typeBox.model
    readonly property alias nameField: nameField
    readonly property alias daysField: daysField
    readonly property alias customChoice: customChoice
    readonly property alias foreverChoice: foreverChoice
    readonly property alias typeBox: typeBox
    readonly property alias createButton: createButton
    readonly property alias successDialog: successDialog

    function openDialog(resourceObj) {
        resourceId = resourceObj.id
        nameField.text = resourceObj.name
        typeBox.model = resourceObj.fileType === 2 ? ["低码"] : ["低码", "高码"]
        typeBox.currentIndex = 0
        place()
        open()
    }

    function createLink() {
        if (waiting)
            return
        var expire = customChoice.checked ? parseInt(daysField.text, 10) : 0
        var fileType = typeBox.currentIndex === 1 ? 1 : 2
        var link = whileWaiting(function () {
            return qresModel.createShareResLink(resourceId, nameField.text, fileType, expire)
        })
        if (link === "") {
            G.root.showToast(failedText("创建分享链接"))
            return
        }
        close()
        successDialog.openDialog(link, nameField.text, typeBox.currentText, expire)
    }

    titleText: "分享文件链接"
    width: 350
    height: 245
    offsetXRatio: -0.165
    offsetY: -136

    Column {
        x: 24
        y: 14
        width: parent.width - 48
        spacing: 10

        Row {
            spacing: 10
            Text {
                width: 60
                height: 30
                text: "文件名称"
                verticalAlignment: Text.AlignVCenter
                font.family: "微软雅黑"
                font.pixelSize: 13
                color: dialog.config ? dialog.config.themeTextColor : "#333333"
            }
            DialogTextField {
                id: nameField
                objectName: "shareNameField"
                width: 220
            }
        }

        Row {
            spacing: 10
            Text {
                width: 60
                height: 26
                text: "有效期"
                verticalAlignment: Text.AlignVCenter
                font.family: "微软雅黑"
                font.pixelSize: 13
                color: dialog.config ? dialog.config.themeTextColor : "#333333"
            }
            Column {
                spacing: 2
                Row {
                    spacing: 4
                    MyRadioButton {
                        id: customChoice
                        objectName: "shareCustomDays"
                        height: 26
                        text: "自定义"
                        checked: true
                    }
                    DialogTextField {
                        id: daysField
                        objectName: "shareDaysField"
                        width: 60
                        height: 26
                        text: "7"
                        validator: IntValidator { bottom: 1 }
                    }
                    Text {
                        height: 26
                        text: "天"
                        verticalAlignment: Text.AlignVCenter
                        font.family: "微软雅黑"
                        font.pixelSize: 13
                        color: dialog.config ? dialog.config.themeTextColor : "#333333"
                    }
                }
                MyRadioButton {
                    id: foreverChoice
                    objectName: "shareForever"
                    height: 26
                    text: "永久"
                }
            }
        }

        Row {
            spacing: 10
            Text {
                width: 60
                height: 26
                text: "文件类型"
                verticalAlignment: Text.AlignVCenter
                font.family: "微软雅黑"
                font.pixelSize: 13
                color: dialog.config ? dialog.config.themeTextColor : "#333333"
            }
            MyComboBox {
                id: typeBox
                objectName: "shareFileType"
                width: 150
                height: 26
                model: ["低码", "高码"]
            }
        }
    }

    Row {
        // The window's end takes the row out of the dialog before the dialog goes.
        anchors.right: parent ? parent.right : undefined
        anchors.rightMargin: 24
        anchors.bottom: parent ? parent.bottom : undefined
        anchors.bottomMargin: 14
        spacing: 10

        MyButton {
            id: createButton
            objectName: "createShareLink"
            width: 80
            height: 30
            text: "创建链接"
            isComfirmBtn: true
            // A custom validity needs a number of days; an empty field would make the link permanent.
            enabled: !dialog.waiting && (!customChoice.checked || daysField.acceptableInput)
            onClicked: dialog.createLink()
        }

        MyButton {
            objectName: "cancelShareLink"
            width: 72
            height: 30
            text: "取消"
            onClicked: dialog.close()
        }
    }

    ButtonGroup {
        buttons: [customChoice, foreverChoice]
    }

    ShareResLinkSuccessDialog {
        id: successDialog
    }
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import QtMultimedia 5.15
import QtGraphicalEffects 1.15
import "../comps"
import "../js/global.js" as G
import "../js/util.js" as Util

// "拍照上传": a live camera view and a round preview of the photo taken for a face search.
Popup {
    id: camera

    property string photoBase64: ""
    readonly property var config: G.root ? G.root.config : null

    signal finished(string base64)

    function keepPhoto() {
        preview.grabToImage(function (result) {
            var path = QresModel.getCaptureIconSavePath()
            if (result.saveToFile(path))
                camera.photoBase64 = BaseSlotsClass.filePathToBase64(path)
        })
    }

    width: 520
    height: 380
    modal: true
    closePolicy: Popup.NoAutoClose
    padding: 0

    onOpened: {
        photoBase64 = ""
        previewImage.source = ""
        if (G.root)
            Util.placeInWindow(camera, (G.root.width - width) / 2, (G.root.height - height) / 2)
        cameraLoader.active = true
    }
    onClosed: cameraLoader.active = false

    background: Rectangle {
        color: camera.config ? camera.config.dialogBackColor : "#F7F7F7"
        border.width: 0.6
        border.color: camera.config && camera.config.currentTheme === 1 ? "#3F4145" : "#C0C0C0"
    }

    contentItem: Item {
        DialogTitle {
            id: title
            width: parent.width
            title: "拍照上传"
            showClose: true
            color: camera.config ? camera.config.dialogThemeColor : "#D0CFCF"
            lableColor: camera.config ? camera.config.dialogTextColor : "#636363"
            onClose: camera.close()
        }

        Loader {
            id: cameraLoader
            x: 20
            y: 50
            width: 300
            height: 225
            active: false
            sourceComponent: Item {
                readonly property bool ready: device.cameraStatus === Camera.ActiveStatus
                function capture() { device.imageCapture.capture() }
                function stop() { device.stop() }
                function restart() { device.start() }
                Camera {
                    id: device
                    imageCapture.onImageCaptured: previewImage.source = preview
                }
                VideoOutput {
                    anchors.fill: parent
                    source: device
                    fillMode: VideoOutput.PreserveAspectCrop
                }
            }
        }

        Item {
            id: preview
            x: 350
            y: 90
            width: 150
            height: 150
            Image {
                id: previewImage
                anchors.fill: parent
                fillMode: Image.PreserveAspectCrop
                visible: false
                onStatusChanged: if (status === Image.Ready) camera.keepPhoto()
            }
            OpacityMask {
                anchors.fill: parent
                source: previewImage
                maskSource: Rectangle { width: 150; height: 150; radius: 75 }
            }
        }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 14
            spacing: 10

            MyButton {
                width: 70; height: 30; text: "拍照"
                visible: cameraLoader.item && cameraLoader.item.ready
                onClicked: cameraLoader.item.capture()
            }
            MyButton {
                width: 90; height: 30; text: "关闭摄像头"
                onClicked: if (cameraLoader.item) cameraLoader.item.stop()
            }
            MyButton {
                width: 70; height: 30; text: "重置"
                onClicked: {
                    camera.photoBase64 = ""
                    previewImage.source = ""
                    if (cameraLoader.item)
                        cameraLoader.item.restart()
                }
            }
            MyButton {
                objectName: "cameraDoneButton"
                width: 70; height: 30; text: "完成"; isComfirmBtn: true
                onClicked: camera.finished(camera.photoBase64)
            }
        }
    }
}

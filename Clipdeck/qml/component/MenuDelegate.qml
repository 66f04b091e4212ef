import QtQuick
import QtQuick.Controls.Basic

// One entry of the drop-down menu: its text, an optional second line, and the look of the
// current and the highlighted entry.
MenuItem {
    id: control

    property bool currentItemChecked: false
    property bool enableBackHover: false
    property real textLeftMargin: 1
    property string noteText: ""
    property var backgroundPressedColorMap: ({0: "#EBF2FC", 1: "#292B2E"})

    implicitWidth: 110
    implicitHeight: 29
    hoverEnabled: true
    leftPadding: 20
    topPadding: 0
    bottomPadding: 0
    font.family: "微软雅黑"
    font.pixelSize: 13

    readonly property color pressedColor: backgroundPressedColorMap[config.currentTheme]
                                          || backgroundPressedColorMap[0]

    // The style's own check mark and arrow stay out: the content draws its own.
    indicator: null
    arrow: null

    contentItem: Item {
        Image {
            id: checkImageId
            objectName: "menuCheckObjName"
            x: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 12
            height: 11
            source: "qrc:/images/checked.png"
            visible: !control.enableBackHover && control.currentItemChecked
        }
        Text {
            id: labelId
            anchors.centerIn: parent
            text: control.text
            font: control.font
            textFormat: Text.PlainText
            opacity: control.enabled ? 1 : 0.3
            color: control.enableBackHover
                   ? (control.currentItemChecked ? "#2D7FF0" : config.dialogTextColor)
                   : (control.highlighted && !control.currentItemChecked ? "#2D7FF0" : config.dialogTextColor)
        }
        Text {
            objectName: "menuNoteObjName"
            anchors.left: checkImageId.right
            anchors.leftMargin: control.textLeftMargin
            anchors.top: labelId.bottom
            anchors.topMargin: 3
            text: control.noteText
            textFormat: Text.PlainText
            visible: control.noteText !== ""
            font.family: "微软雅黑"
            font.pixelSize: 11
            color: config.dialogTextColor
        }
    }

    background: Rectangle {
        radius: 4
        opacity: control.enabled ? 1 : 0.3
        color: (control.enableBackHover ? control.highlighted : control.currentItemChecked)
               ? control.pressedColor : "transparent"
    }
}

import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// Text button of the views, also the confirm button of dialogs.
Button {
    id: control

    property var config: G.root ? G.root.config : null
    property bool isComfirmBtn: false
    property bool needGradient: false
    property string iconType: ""
    property real iconLeftMargin: 3
    property real backgroundRadius: 4
    // 0 normal, 1 hovered, 2 pressed, 3 disabled; set on events, not bound.
    property int btnState: enabled ? 0 : 3
    readonly property int theme: config && config.currentTheme === 1 ? 1 : 0

    property var textColorMap: ({ 0: ["#333333", "#2D7FF0", "#0B61DB", "#333333"],
                                  1: ["#E3E8ED", "#E3E8ED", "#E3E8ED", "#5B6166"] })
    property var borderColorMap: ({ 0: ["#C0C0C0", "#2D7FF0", "#0B61DB", "#C0C0C0"],
                                    1: ["#151517", "#151517", "#000000", "#36383B"] })
    property var backColorMap: ({ 0: ["#F7F7F7", "#F7F7F7", "#F7F7F7", "#F5F5F5"],
                                  1: ["#393B40", "#5C5F66", "#2E3033", "#2D2E30"] })
    // A confirm button looks the same in both themes.
    property var confirmTextColors: ["#FFFFFF", "#FFFFFF", "#FFFFFF", "#333333"]
    property var confirmBorderColors: ["#2D7FF0", "#2D7FF0", "#0B61DB", "#C0C0C0"]
    property var confirmBackColors: ["#2D7FF0", "#0B61DB", "#2D7FF0", "#F5F5F5"]

    readonly property color textColor: needGradient ? "#FFFFFF"
                                       : (isComfirmBtn ? confirmTextColors : textColorMap[theme])[btnState]
    readonly property color borderColor: (isComfirmBtn ? confirmBorderColors : borderColorMap[theme])[btnState]
    readonly property color backColor: (isComfirmBtn ? confirmBackColors : backColorMap[theme])[btnState]

    hoverEnabled: true
    font.family: "微软雅黑"
    font.pixelSize: 12

    onEnabledChanged: btnState = enabled ? 0 : 3
    onPressed: if (enabled) btnState = 2
    onReleased: if (enabled) btnState = 0
    onHoveredChanged: {
        if (!enabled || needGradient)
            return
        btnState = hovered ? 1 : 0
    }
    onThemeChanged: btnState = enabled ? 0 : 3

    contentItem: Item {
        implicitWidth: label.implicitWidth + (control.iconType !== "" ? 25 : 0)
        implicitHeight: label.implicitHeight

        IconFont {
            id: icon
            visible: control.iconType !== ""
            type: control.iconType
            width: 15
            height: 15
            x: control.iconLeftMargin - control.leftPadding
            anchors.verticalCenter: parent.verticalCenter
            color: control.btnState === 1 ? "#2D7FF0"
                   : control.needGradient ? "#FFFFFF" : (control.theme === 0 ? "#333333" : "#FFFFFF")
        }

        Text {
            id: label
            text: control.text
            font: control.font
            color: control.textColor
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: control.iconType !== "" ? Text.AlignLeft : Text.AlignHCenter
            anchors.fill: parent
            anchors.leftMargin: control.iconType !== "" ? icon.x + icon.width + 5 : 0
        }
    }

    background: Rectangle {
        implicitWidth: 72
        implicitHeight: 30
        radius: control.backgroundRadius
        border.width: 1
        border.color: control.borderColor
        color: control.backColor
        gradient: control.needGradient ? buttonGradient : null

        Gradient {
            id: buttonGradient
            GradientStop { position: 0; color: "#80BFFF" }
            GradientStop { position: 1; color: "#2D7FF0" }
        }
    }
}

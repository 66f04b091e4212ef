import QtQuick 2.15
import QtQuick.Controls 2.15
import "../js/global.js" as G

// Plain drop-down box; the label stands before the current text.
ComboBox {
    id: control

    property var config: G.root ? G.root.config : null
    property string lable: ""

    font.family: "微软雅黑"
    font.pixelSize: 14

    indicator: IconFont {
        x: control.width - width - 11
        y: 8
        width: 12
        height: 5.8
        type: "more-down"
        color: control.config ? control.config.themeTextColor : "#333333"
    }

    contentItem: Text {
        leftPadding: 13
        rightPadding: 28
        text: control.lable + control.displayText
        font: control.font
        color: control.config ? control.config.themeTextColor : "#333333"
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: Rectangle {
        implicitWidth: 110
        implicitHeight: 26
        radius: 4
        color: control.config ? control.config.inputFlatColor : "#FFFFFF"
        border.width: 1
        border.color: control.config ? control.config.inputBorderColor : "#CDCDCD"
    }

    delegate: ItemDelegate {
        width: control.width
        highlighted: control.highlightedIndex === index
        contentItem: Text {
            text: control.textRole ? (Array.isArray(control.model) ? modelData[control.textRole] : model[control.textRole])
                                   : modelData
            font.family: "微软雅黑"
            font.pixelSize: 14
            elide: Text.ElideRight
            verticalAlignment: Text.AlignVCenter
            color: control.currentIndex === index && control.config ? control.config.treeItemHoverColor
                   : (control.config ? control.config.themeTextColor : "#333333")
        }
        background: Rectangle {
            color: control.currentIndex === index && control.config ? control.config.treeItemCheckedBackColor
                   : "transparent"
        }
    }

    popup: Popup {
        y: control.height
        width: control.width
        implicitHeight: Math.min(contentItem.implicitHeight, 160)
        padding: 1

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.popup.visible ? control.delegateModel : null
            currentIndex: control.highlightedIndex
            ScrollBar.vertical: ScrollBar {
                width: 11
                contentItem: Rectangle {
                    implicitWidth: 6
                    radius: 3
                    color: control.config ? control.config.srollBarHandlerColor : "#CBCBCB"
                }
            }
        }

        background: Rectangle {
            color: control.config ? control.config.inputFlatColor : "#FFFFFF"
            border.width: 1
            border.color: control.config ? control.config.inputBorderColor : "#CDCDCD"
            radius: 4
        }
    }
}

import QtQuick 2.15
import "../../comps"
import "../../js/global.js" as G

// Header of the import file list: check-all box, 名称, 类型.
Rectangle {
    id: header

    readonly property alias checkAll: checkAll

    signal checkAllToggled(bool checked)

    height: 36
    color: G.root.config.listHeaderBarBackColor

    MyCheckBox {
        id: checkAll
        objectName: "importCheckAll"
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        onClicked: header.checkAllToggled(checked)
    }
    Text {
        x: 36
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        text: "名称"
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: G.root.config.currentTheme === 1 ? G.root.config.themeTextColor : "#666666"
    }
    Text {
        x: 232
        height: parent.height
        verticalAlignment: Text.AlignVCenter
        text: "类型"
        font.family: "微软雅黑"
        font.pixelSize: 14
        color: G.root.config.currentTheme === 1 ? G.root.config.themeTextColor : "#666666"
    }
}

import QtQuick 2.15
import "../../js/global.js" as G
import "../../comps"

// A principal row: its box and the members of the columns ({member, width}), as plain text.
Rectangle {
    id: row

    property var panel: null
    property var columns: []
    // Given by the list's delegate loader.
    readonly property var principal: parent ? parent.principal : null
    readonly property int rowIndex: parent ? parent.rowIndex : 0
    readonly property var config: G.root ? G.root.config : null

    height: 30
    color: config ? (rowIndex % 2 === 0 ? config.listItemBackColor0 : config.listItemBackColor1) : "transparent"

    MyCheckBox {
        objectName: "principalBox"
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        checked: row.principal !== null && row.principal.checked === true
        onToggled: row.panel.setRowChecked(row.rowIndex, checked)
    }

    Row {
        x: 40
        width: parent.width - x
        height: parent.height
        Repeater {
            model: row.columns
            delegate: Text {
                objectName: "principalColumn" + index
                width: modelData.width * parent.width - 6
                height: parent.height
                verticalAlignment: Text.AlignVCenter
                text: row.principal && row.principal[modelData.member] !== undefined
                      && row.principal[modelData.member] !== null ? String(row.principal[modelData.member]) : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: "微软雅黑"
                font.pixelSize: 13
                color: row.config ? row.config.itemTextColor : "#333333"
            }
        }
    }
}

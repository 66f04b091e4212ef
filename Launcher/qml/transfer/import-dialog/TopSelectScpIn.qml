import QtQuick 2.15
import "../../comps"
import "../../js/global.js" as G

// The ingest configuration; the choice is kept in the user's settings.
Row {
    id: row

    property var dialog: null
    property bool loading: false
    readonly property alias combo: combo

    function reload() {
        loading = true
        combo.model = G.combBoxScpInModel
        // A saved rule the platform no longer offers is not shown, so none is chosen.
        var index = G.lastSelectScpIndex
        combo.currentIndex = index >= 0 && index < G.combBoxScpInModel.length ? index : -1
        loading = false
        // The rule shown is the rule submitted, also when it was restored from the settings.
        useShownRule()
    }

    // What is submitted is what is shown: nothing shown, no rule.
    function useShownRule() {
        if (combo.currentIndex >= 0) {
            G.mapSelectScpToScpInId(combo.currentIndex)
        } else {
            G.scpInId = ""
            G.fileNameRule = ""
        }
    }

    // Rules are offered but none is chosen.
    function ruleMissing() {
        return G.combBoxScpInModel.length > 0 && combo.currentIndex < 0
    }

    height: 30
    spacing: 12

    FieldLabel { text: "入库规则" }

    ComboBoxPlus {
        id: combo
        objectName: "importScpIn"
        width: 180
        height: 26
        anchors.verticalCenter: parent.verticalCenter
        currentIndex: -1
        onCurrentIndexChanged: {
            if (row.loading || currentIndex < 0)
                return
            G.mapSelectScpToScpInId(currentIndex)
            G.lastSelectScpIndex = currentIndex
            var content = row.dialog.settings()
            content.lastScpInIndex = currentIndex
            BaseSlotsClass.saveOrUpdateMySetting(JSON.stringify(content))
        }
    }
}

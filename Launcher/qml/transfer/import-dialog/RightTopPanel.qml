import QtQuick 2.15

// The three fields above the tag rows: resource name, classification, ingest configuration.
Column {
    id: topPanel

    property var catlogPanel: null
    readonly property alias resourceName: resourceName
    readonly property alias classify: classify
    readonly property alias scpIn: scpIn

    spacing: 6

    TopResourceName { id: resourceName; catlogPanel: topPanel.catlogPanel }
    TopSelectClassify { id: classify; catlogPanel: topPanel.catlogPanel }
    TopSelectScpIn { id: scpIn; dialog: topPanel.catlogPanel ? topPanel.catlogPanel.dialog : null }
}

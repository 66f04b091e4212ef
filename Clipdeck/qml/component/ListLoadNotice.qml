import QtQuick

// In place of a catalogue list while it loads, and after its load failed: why, and "重试" to
// load it again.
Column {
    id: notice

    // The list's load (ListLoad.qml) and what the list holds, as the texts name it.
    property QtObject load: null
    property string what
    readonly property bool shown: load !== null && (load.loading || load.failure !== "")

    signal retry()

    visible: shown
    spacing: 12

    Text {
        objectName: "listLoadTextObjName"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        text: !notice.load ? "" : notice.load.loading ? "正在加载" + notice.what + "..."
                                                      : notice.what + "加载失败:" + notice.load.failure
        font.family: "微软雅黑"
        font.pixelSize: 13
        color: config.themeTextColor
    }
    SimpleButton {
        objectName: "listLoadRetryObjName"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 64
        height: 26
        visible: notice.load !== null && !notice.load.loading
        text: "重试"
        onClick: notice.retry()
    }
}

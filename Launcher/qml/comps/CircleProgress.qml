import QtQuick 2.15

// Ring spinner: a waiting indicator, not a measured progress.
Canvas {
    id: ring

    property real barWidth: 2
    property color foregroundColor: "white"
    property color backgroundColor: "#000000"
    property real minValue: 0
    property real maxValue: 100
    property real value: 0
    property int counter: 0

    width: 16
    height: 16

    onValueChanged: requestPaint()
    onVisibleChanged: {
        if (!visible)
            counter = 0
    }

    onPaint: {
        var ctx = getContext("2d")
        ctx.reset()
        var r = (Math.min(width, height) - barWidth) / 2
        var cx = width / 2
        var cy = height / 2
        var start = -Math.PI / 2
        var span = maxValue > minValue ? value / (maxValue - minValue) : 0
        ctx.lineWidth = barWidth
        ctx.strokeStyle = backgroundColor
        ctx.beginPath()
        ctx.arc(cx, cy, r, 0, 2 * Math.PI)
        ctx.stroke()
        ctx.strokeStyle = foregroundColor
        ctx.beginPath()
        ctx.arc(cx, cy, r, start, start + span * 2 * Math.PI)
        ctx.stroke()
    }

    Timer {
        interval: 1000
        repeat: true
        running: ring.visible
        onTriggered: {
            ring.counter += 10
            ring.value = ring.counter % 100
        }
    }
}

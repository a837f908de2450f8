pragma ComponentBehavior: Bound

import QtQuick

// The microphone level meter: nine 5-point bars that grow with `level` and
// ripple from the last bar to the first about once a second; at level 0 they
// rest at 14 % of `meterHeight` (5 points at least). Redrawn at most 20 times
// a second while shown.
Item {
    id: meter
    property real level: 0
    property color tint: "white"
    property real meterHeight: 34
    // Seconds of the ripple's clock; the timer below moves it while shown.
    property real time: Date.now() / 1000

    // One bar's height at `t` seconds.
    function barHeight(index: int, t: real): real {
        const wave = 0.5 + 0.5 * Math.sin(6 * t + 0.9 * index)
        const loud = Math.min(meter.level * (0.55 + 0.45 * wave), 1)
        return Math.max(meter.meterHeight * (0.14 + 0.86 * loud), 5)
    }

    implicitWidth: 9 * 5 + 8 * 5
    implicitHeight: meterHeight
    Accessible.ignored: true

    Timer {
        interval: 50
        repeat: true
        running: meter.visible && meter.level > 0
        onTriggered: meter.time = Date.now() / 1000
    }

    Row {
        anchors.centerIn: parent
        spacing: 5
        Repeater {
            model: 9
            Rectangle {
                id: bar
                required property int index
                objectName: "levelBar" + index
                anchors.verticalCenter: parent.verticalCenter
                width: 5
                height: meter.barHeight(bar.index, meter.time)
                radius: 2.5
                antialiasing: true
                color: meter.tint
            }
        }
    }
}

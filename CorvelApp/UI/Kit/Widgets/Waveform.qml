import Quelby.Kit
import QtQuick

// Five animated level bars, 23 points wide; still when not playing or under
// reduced motion (then their clock stops too). `time` is the bars' phase
// (WaveformBars).
Item {
    id: root
    property color color: Colors.label
    property bool playing: false
    property real waveHeight: 14
    property alias time: bars.time
    readonly property bool moving: bars.moving

    implicitWidth: 23
    implicitHeight: waveHeight
    Accessible.ignored: true

    WaveformBars {
        id: bars
        objectName: "waveformBars"
        anchors.fill: parent
        color: root.color
        playing: root.playing
        reduced: Motion.reduced
        factor: Motion.factor
        waveHeight: root.waveHeight
    }
}

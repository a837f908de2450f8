pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// Four level bars in `color`, moving with `amp` and `speed` (still at 6.8
// high when amp is 0), redrawn at most 30 times a second; under reduced
// motion they are drawn once and stand still.
Row {
    id: bars
    property color color: "white"
    property real amp: 0
    property real speed: 1
    property real level: 0
    property real t: VoiceLook.referenceSeconds(Date.now())

    spacing: 2.5
    height: 18

    Timer {
        interval: 33
        repeat: true
        running: bars.visible && bars.amp > 0 && !Motion.reduced
        onTriggered: bars.t = VoiceLook.referenceSeconds(Date.now())
    }
    Repeater {
        model: 4
        delegate: Rectangle {
            required property int index
            objectName: "voiceBar"
            anchors.verticalCenter: parent.verticalCenter
            width: 3
            height: VoiceLook.barHeight(index, bars.t, bars.amp, bars.speed)
            radius: 1.5
            color: bars.color
        }
    }
}

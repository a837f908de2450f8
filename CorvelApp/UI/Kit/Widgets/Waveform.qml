pragma ComponentBehavior: Bound

import Quelby.Kit
import QtQuick

// Five animated level bars, 23 points wide; still when not playing or under
// reduced motion (then the frame clock stops too).
Item {
    id: root
    property color color: Colors.label
    property bool playing: false
    property real waveHeight: 14
    // The bars' phase in seconds divided by the motion factor: set from the
    // wall clock (seconds since 1 January 2001) when the bars start moving, so
    // that waveforms shown together move together, then advanced by the frame
    // clock in steps of 1/30 s.
    property real time: 0
    readonly property bool moving: playing && !Motion.reduced

    implicitWidth: 23
    implicitHeight: waveHeight
    Accessible.ignored: true

    FrameAnimation {
        // Frame time not yet turned into steps.
        property real pending: 0
        running: root.moving && root.visible
        onRunningChanged: {
            if (!running)
                return
            pending = 0
            root.time = (Date.now() / 1000 - 978307200) / Motion.factor
        }
        onTriggered: {
            pending += frameTime
            const steps = Kit.waveformSteps(pending)
            if (steps === 0)
                return
            const step = Kit.waveformStepSeconds()
            pending -= steps * step
            root.time += steps * step / Motion.factor
        }
    }

    Row {
        anchors.centerIn: parent
        spacing: 2
        Repeater {
            model: 5
            Rectangle {
                objectName: "bar" + index
                required property int index
                anchors.verticalCenter: parent.verticalCenter
                width: 3
                height: Kit.waveformBarHeight(index, root.waveHeight, root.playing, Motion.reduced, root.time)
                radius: 1.5
                color: root.color
            }
        }
    }
}

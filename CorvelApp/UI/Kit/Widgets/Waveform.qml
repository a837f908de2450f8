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
    // Seconds since 1 January 2001 divided by the motion factor; advanced by the frame clock.
    property real time: 0
    readonly property bool moving: playing && !Motion.reduced

    implicitWidth: 23
    implicitHeight: waveHeight
    Accessible.ignored: true

    FrameAnimation {
        running: root.moving && root.visible
        onTriggered: {
            const t = (Date.now() / 1000 - 978307200) / Motion.factor
            if (Math.abs(t - root.time) >= 1 / 30)
                root.time = t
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

import Quelby.Kit
import QtQuick

// A periodic wiggle of `target` while `active`, 1.2 seconds between wiggles.
// A movement, so it stops under reduced motion.
// It rests while the target is hidden: a hidden item that changes still
// makes its window draw a frame.
SequentialAnimation {
    id: wiggle
    property Item target
    property bool active: false
    running: active && !Motion.reduced && target !== null && target.visible
    loops: Animation.Infinite
    onRunningChanged: if (!running && target) target.rotation = 0

    NumberAnimation { target: wiggle.target; property: "rotation"; to: -14; duration: Motion.ms(0.07) }
    NumberAnimation { target: wiggle.target; property: "rotation"; to: 12; duration: Motion.ms(0.1) }
    NumberAnimation { target: wiggle.target; property: "rotation"; to: -8; duration: Motion.ms(0.09) }
    NumberAnimation { target: wiggle.target; property: "rotation"; to: 0; duration: Motion.ms(0.08) }
    PauseAnimation { duration: Motion.ms(1.2) }
}

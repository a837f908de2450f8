import Quelby.Kit
import QtQuick

// Repeating pulse of `target`'s opacity while `active`; an opacity change,
// so it keeps running under reduced motion.
// It rests while the target is hidden: a hidden item that changes still
// makes its window draw a frame.
SequentialAnimation {
    id: pulse
    property Item target
    property bool active: false
    running: active && target !== null && target.visible
    loops: Animation.Infinite
    onRunningChanged: if (!running && target) target.opacity = 1

    NumberAnimation { target: pulse.target; property: "opacity"; from: 1; to: 0.35; duration: Motion.ms(0.6); easing.type: Easing.InOutSine }
    NumberAnimation { target: pulse.target; property: "opacity"; to: 1; duration: Motion.ms(0.6); easing.type: Easing.InOutSine }
}

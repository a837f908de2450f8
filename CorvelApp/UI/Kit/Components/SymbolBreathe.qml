import Quelby.Kit
import QtQuick

// Repeating breathe of `target` while `active`: it swells a little and
// softens; under reduced motion only the softening stays.
// It rests while the target is hidden: a hidden item that changes still
// makes its window draw a frame.
ParallelAnimation {
    id: breathe
    property Item target
    property bool active: false
    running: active && target !== null && target.visible
    loops: Animation.Infinite
    onRunningChanged: if (!running && target) { target.opacity = 1; target.scale = 1 }

    SequentialAnimation {
        NumberAnimation { target: breathe.target; property: "scale"; from: 1; to: Motion.reduced ? 1 : 1.08; duration: Motion.ms(1.1); easing.type: Easing.InOutSine }
        NumberAnimation { target: breathe.target; property: "scale"; to: 1; duration: Motion.ms(1.1); easing.type: Easing.InOutSine }
    }
    SequentialAnimation {
        NumberAnimation { target: breathe.target; property: "opacity"; from: 1; to: 0.6; duration: Motion.ms(1.1); easing.type: Easing.InOutSine }
        NumberAnimation { target: breathe.target; property: "opacity"; to: 1; duration: Motion.ms(1.1); easing.type: Easing.InOutSine }
    }
}

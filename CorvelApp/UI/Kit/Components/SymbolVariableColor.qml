import Quelby.Kit
import QtQuick

// The variable-colour effect on a single-layer glyph: its colour steps down
// and back up in three beats, repeating while `active`. Opacity only, so it
// is kept under reduced motion.
// It rests while the target is hidden: a hidden item that changes still
// makes its window draw a frame.
SequentialAnimation {
    id: effect
    property Item target
    property bool active: false
    running: active && target !== null && target.visible
    loops: Animation.Infinite
    onRunningChanged: if (!running && target) target.opacity = 1

    PropertyAction { target: effect.target; property: "opacity"; value: 0.35 }
    PauseAnimation { duration: Motion.ms(0.22) }
    PropertyAction { target: effect.target; property: "opacity"; value: 0.65 }
    PauseAnimation { duration: Motion.ms(0.22) }
    PropertyAction { target: effect.target; property: "opacity"; value: 1 }
    PauseAnimation { duration: Motion.ms(0.44) }
}

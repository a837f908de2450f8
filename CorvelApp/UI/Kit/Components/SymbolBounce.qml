import Quelby.Kit
import QtQuick

// A discrete bounce of `target`: replays whenever `trigger` changes (a
// TapCounter's count). Under reduced motion nothing moves.
SequentialAnimation {
    id: bounce
    property Item target
    property int trigger: 0
    onTriggerChanged: if (!Motion.reduced && target) restart()

    NumberAnimation { target: bounce.target; property: "scale"; to: 0.82; duration: Motion.ms(0.09); easing.type: Easing.OutQuad }
    MotionAnimation { target: bounce.target; property: "scale"; to: 1; curve: Motion.press }
}

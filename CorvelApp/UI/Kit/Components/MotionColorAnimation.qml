import Quelby.Kit
import QtQuick

// A colour animation driven by a motion token.
ColorAnimation {
    property motionCurve curve: Motion.snappy
    duration: curve.duration
    easing: curve.easing
}

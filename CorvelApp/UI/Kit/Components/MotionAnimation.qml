import Quelby.Kit
import QtQuick

// A number animation driven by a motion token (Motion.snappy, Motion.open ...):
// the token's duration and curve, a spring's whole course or, under reduced
// motion, a short ease-in-out.
NumberAnimation {
    property motionCurve curve: Motion.snappy
    duration: curve.duration
    easing: curve.easing
}

import Quelby.Kit
import QtQuick

// A colour animation driven by a motion token.
ColorAnimation {
    property var curve: Motion.snappy
    duration: curve.duration
    easing: curve.easing
}

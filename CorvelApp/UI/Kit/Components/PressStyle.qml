import Quelby.Kit
import QtQuick
import QtQuick.Templates as T

// A button in the kit's press style: the label shrinks to `pressScale`
// (not under reduced motion) and dims to 0.8 while pressed, animated with
// Motion.press; `sound` names the cue played when a press begins ("" = silent).
T.AbstractButton {
    id: control
    property real pressScale: 0.96
    property string sound: ""

    padding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    focusPolicy: Qt.NoFocus

    readonly property real feedbackScale: pressed && !Motion.reduced ? pressScale : 1
    readonly property real feedbackOpacity: pressed ? 0.8 : 1

    scale: feedbackScale
    opacity: feedbackOpacity
    Behavior on scale { MotionAnimation { curve: Motion.press } }
    Behavior on opacity { MotionAnimation { curve: Motion.press } }

    onPressedChanged: {
        if (pressed && sound !== "")
            Kit.playCue(sound)
    }
}

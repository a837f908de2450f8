import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// Content that enters and leaves with the voice view's blur-fade: hidden it
// is transparent and blurred by 6, shown it is opaque and sharp; under
// reduced motion a plain fade. The blur is the content drawn at a lower
// resolution and scaled up smoothly.
Item {
    id: fade
    property bool shown: true
    property motionCurve curve: VoiceLook.size(Motion.reduced, Motion.factor)
    property real progress: shown ? 1 : 0
    readonly property real radius: Motion.reduced ? 0 : Math.max(0, 1 - progress) * 6

    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height
    opacity: Math.min(1, Math.max(0, progress))
    visible: progress > 0.001
    Behavior on progress { MotionAnimation { curve: fade.curve } }
    layer.enabled: radius > 0.05
    layer.smooth: true
    layer.textureSize: VoiceLook.reducedSize(width, height, 1 + radius)
}

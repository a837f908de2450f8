import Quelby.Kit
import Quelby.Panel
import Quelby.PanelParts
import QtQuick

// The glow window's content: the ring of the look being shown, cross-fading
// over 0.6 s from the look before, the whole breathing slowly (still under
// reduced motion, where the colours do not turn either). It fades in over
// 0.5 s when shown and out when hidden (longer after an answer). Frames are
// drawn only while the ring is active, at most 30 a second.
Item {
    id: view
    property GlowController glow: null
    property real t: VoiceLook.referenceSeconds(Date.now())
    readonly property bool active: glow !== null && glow.active
    readonly property bool showing: glow !== null && glow.showing

    opacity: showing ? 1 : 0
    Behavior on opacity {
        NumberAnimation {
            duration: view.showing ? 500 : (view.glow ? view.glow.fadeOut * 1000 : 600)
            easing.type: Easing.InOutQuad
        }
    }

    Timer {
        interval: 33
        repeat: true
        running: view.active
        onTriggered: view.t = VoiceLook.referenceSeconds(Date.now())
    }

    Item {
        objectName: "glowRings"
        anchors.fill: parent
        visible: view.active
        opacity: Math.min(1, VoiceLook.glowBreath(view.t, Motion.reduced))
        Repeater {
            model: [GlowMode.Calm, GlowMode.Thinking, GlowMode.Done, GlowMode.Error]
            delegate: Loader {
                required property int modelData
                readonly property real weight: view.glow ? VoiceLook.glowWeight(modelData, view.glow.mode, view.glow.prevMode,
                                                                                view.glow.modeAt, view.t) : 0
                anchors.fill: parent
                // A look that does not show is not built, nor any while the ring is off.
                active: view.active && weight > 0.01
                opacity: (modelData === GlowMode.Calm ? 0.7 : 1) * weight
                sourceComponent: GlowRing {
                    objectName: "glowRing"
                    look: modelData
                    angle: Motion.reduced ? 0 : (60 * view.t) % 360
                }
            }
        }
    }
}

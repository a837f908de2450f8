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

    function weightOf(look) {
        return glow ? VoiceLook.glowWeight(look, glow.mode, glow.prevMode, glow.modeAt, t) : 0
    }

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
        GlowRing {
            look: GlowMode.Calm
            weight: view.weightOf(GlowMode.Calm)
            strength: 0.7 * weight
        }
        GlowRing {
            look: GlowMode.Thinking
            weight: view.weightOf(GlowMode.Thinking)
            angle: Motion.reduced ? 0 : (60 * view.t) % 360
        }
        GlowRing {
            look: GlowMode.Done
            weight: view.weightOf(GlowMode.Done)
        }
        GlowRing {
            look: GlowMode.Error
            weight: view.weightOf(GlowMode.Error)
        }
    }
}

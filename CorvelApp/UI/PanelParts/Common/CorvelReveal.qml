import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// The one-time appear animation of an activity region: `target` starts
// hidden (scaled to 92 % about its top centre when `scales`), waits `delay`
// seconds times the motion factor and then springs in. Under reduced motion
// it fades in at once without scaling. Once shown it stays shown.
QtObject {
    id: reveal
    default property list<QtObject> parts
    property Item target: null
    property real delay: 0
    property bool scales: false
    property bool shown: false
    // Reduced motion as it was when the region appeared.
    property bool wasReduced: false
    property bool started: false

    function start() {
        if (!target || started)
            return
        started = true
        wasReduced = Motion.reduced
        const look = ActivityKit.reveal(shown, scales, wasReduced)
        target.transformOrigin = Item.Top
        target.scale = look.x
        target.opacity = look.y
        if (shown)
            return
        wait.interval = ActivityKit.revealWait(delay, Motion.factor, wasReduced)
        wait.start()
    }

    onTargetChanged: start()
    Component.onCompleted: start()

    parts: [
        Timer {
            id: wait
            repeat: false
            onTriggered: {
                reveal.shown = true
                const curve = ActivityKit.revealCurve(Motion.factor, reveal.wasReduced)
                grow.duration = curve.duration
                grow.easing = curve.easing
                fade.duration = curve.duration
                fade.easing = curve.easing
                show.start()
            }
        },
        ParallelAnimation {
            id: show
            NumberAnimation { id: grow; target: reveal.target; property: "scale"; to: 1 }
            NumberAnimation { id: fade; target: reveal.target; property: "opacity"; to: 1 }
        }
    ]
}

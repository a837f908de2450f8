import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// The clock of one system moment view: it starts when the view appears,
// ticks at `interval` seconds only inside the moment's window (2 × the
// motion factor) and is `finished` 2.05 × the factor after the start.
// progress() gives an element's eased progress at the current tick.
Item {
    id: clock
    property real interval: 1 / 60
    // Tests stop the ticks and set `now` themselves.
    property bool ticking: true
    readonly property real begin: Date.now() / 1000
    property real now: begin
    readonly property real factor: Motion.factor
    readonly property real elapsed: now - begin
    readonly property bool finished: elapsed >= 2.05 * factor

    function progress(duration, delay) {
        return SystemParts.momentProgress(elapsed, duration, delay, factor, Motion.reduced)
    }

    Timer {
        objectName: "momentTicks"
        interval: Math.max(1, Math.round(clock.interval * 1000))
        repeat: true
        running: clock.ticking && !clock.finished
        onTriggered: {
            // The last tick lands on the window's end, then on the finish.
            const t = Date.now() / 1000
            const end = clock.begin + 2 * clock.factor
            clock.now = t < end ? t : Math.max(t, clock.begin + 2.05 * clock.factor)
        }
    }
}

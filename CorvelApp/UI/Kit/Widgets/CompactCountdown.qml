import Quelby.Kit
import QtQuick

// The countdown's remaining time, refreshed twice a second: orange while it
// runs, secondary and frozen while paused.
Text {
    id: root
    property real endsAt: 0                 // seconds since the epoch
    property real pausedRemaining: -1       // seconds; negative while running
    property real now: Date.now() / 1000
    property bool live: true
    readonly property bool paused: pausedRemaining >= 0

    text: Kit.countdownText(paused ? pausedRemaining : endsAt - now)
    font: Typo.data
    color: paused ? Colors.secondary : Colors.orange
    maximumLineCount: 1
    wrapMode: Text.NoWrap

    Timer {
        interval: 500
        repeat: true
        running: root.live && !root.paused
        onTriggered: root.now = Date.now() / 1000
    }
}

import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// The countdown to a meeting's start: "in 5m" in the meeting's colour, red
// in the last minute, and "Now" in red from the start on. Read again every
// 15 seconds, so it may lag the clock by that much.
NumericText {
    id: countdown
    // The start, seconds since the epoch.
    property real startsAt: NaN
    property color tint: Colors.accent
    property bool live: true
    property real now: Date.now() / 1000
    readonly property real minutes: ActivityKit.meetingMinutes(startsAt, now)

    text: ActivityKit.meetingCountdown(minutes)
    font: Typo.time
    color: minutes > 1 ? tint : Colors.red
    countsDown: true

    Timer {
        interval: 15000
        repeat: true
        running: countdown.live && countdown.visible && !isNaN(countdown.startsAt)
        onTriggered: countdown.now = Date.now() / 1000
    }
}

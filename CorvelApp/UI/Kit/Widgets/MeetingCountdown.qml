import Quelby.Kit
import QtQuick

// Minutes until the meeting about to start ("5m"), or "Now"; nothing when no
// meeting is near. Refreshed every 15 seconds.
Text {
    id: root
    property real startsAt: NaN   // the soon event's start, seconds since the epoch; NaN for none
    property bool isOnDisc: false
    property real now: Date.now() / 1000
    property bool live: true
    readonly property bool hasEvent: !isNaN(startsAt)
    readonly property real minutes: hasEvent ? Kit.meetingMinutes(startsAt - now) : 0

    visible: hasEvent
    text: hasEvent ? Kit.meetingLabel(minutes) : ""
    font: isOnDisc ? Typo.make(11.5, 700, true) : Typo.data
    color: Kit.meetingColor(minutes, isOnDisc)
    fontSizeMode: Text.HorizontalFit
    minimumPointSize: font.pointSize * 0.8
    maximumLineCount: 1
    wrapMode: Text.NoWrap

    Timer {
        interval: 15000
        repeat: true
        running: root.live && root.hasEvent
        onTriggered: root.now = Date.now() / 1000
    }
}

import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The open activity of the next meeting: a camera (with a link) or calendar
// symbol left of the notch, the countdown right of it, the title and time
// range below, and one button: "Join" through the link, or "Open" for the
// calendar. Without a meeting: "No meeting", no countdown, no button.
ActivityRegions {
    id: activity
    property CalendarNext calendar: null
    property bool live: true
    readonly property MeetingActivityModel parts: parts

    leadingHeight: 0
    centered: false
    spoken: qsTr("Next meeting")
    leadTarget: symbol

    MeetingActivityModel {
        id: parts
        calendar: activity.calendar
    }
    // Whether a meeting is soon changes with the time as well as with the calendar.
    Timer {
        interval: 15000
        repeat: true
        running: activity.live && activity.visible
        onTriggered: parts.now = Date.now() / 1000
    }

    leading: Item {
        objectName: "meetingLead"
        width: 36
        height: Math.min(36, activity.leadingFit)
        SystemGlyph {
            id: symbol
            objectName: "meetingSymbol"
            anchors.centerIn: parent
            name: parts.symbol
            size: 22
            weight: 600
            color: parts.tint
            Accessible.ignored: true
        }
    }

    trailing: MeetingTime {
        objectName: "meetingTime"
        visible: parts.hasEvent
        width: visible ? implicitWidth : 0
        startsAt: parts.startsAt
        tint: parts.tint
        // The activity's own 15-second refresh drives it.
        live: false
        now: parts.now
    }

    center: ActivityText {
        objectName: "meetingText"
        width: activity.innerWidth
        title: parts.title
        subtitle: parts.range
        titleFont: Typo.title
        subtitleLines: 1
    }

    footer: CorvelButtonRow {
        objectName: "meetingButtons"
        width: activity.innerWidth
        CorvelCapsule {
            objectName: "meetingJoin"
            visible: parts.hasEvent
            title: parts.hasLink ? qsTr("Join") : qsTr("Open")
            symbol: parts.hasLink ? "video.fill" : ""
            tint: parts.hasLink ? parts.tint : null
            onClicked: parts.join()
        }
    }
}

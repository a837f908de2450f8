import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The open activity of a focus break: a cup left of the notch, the break's
// countdown right of it, the breathing guide in the middle and a button that
// skips the break. The countdown is read again once a second.
ActivityRegions {
    id: activity
    // The focus session (named so: Item has a focus of its own).
    property FocusSession session: null
    property bool live: true
    readonly property FocusActivityModel parts: parts

    leadingHeight: 0
    centered: true
    spoken: qsTr("Break")
    leadTarget: cup

    FocusActivityModel {
        id: parts
        focus: activity.session
    }
    Timer {
        interval: 1000
        repeat: true
        running: activity.live && activity.visible
        onTriggered: parts.now = Date.now() / 1000
    }

    leading: Item {
        objectName: "breakLead"
        width: 36
        height: Math.min(36, activity.leadingFit)
        SystemGlyph {
            id: cup
            objectName: "breakCup"
            anchors.centerIn: parent
            name: "cup.and.saucer.fill"
            size: 22
            weight: 600
            color: Colors.sun
            Accessible.ignored: true
        }
    }

    trailing: NumericText {
        objectName: "breakClock"
        text: parts.clock
        font: Typo.time
        color: parts.paused ? Colors.secondary : Colors.sun
        countsDown: !parts.stopwatch
        Accessible.role: Accessible.StaticText
        Accessible.name: parts.breakClockLabel
    }

    center: Item {
        width: activity.innerWidth
        height: guide.implicitHeight
        BreathingCircle {
            id: guide
            objectName: "breathingGuide"
            anchors.horizontalCenter: parent.horizontalCenter
            live: activity.live
        }
    }

    footer: CorvelButtonRow {
        objectName: "breakButtons"
        width: activity.innerWidth
        CorvelCapsule {
            objectName: "breakSkip"
            title: qsTr("Skip break")
            onClicked: parts.skip()
        }
    }
}

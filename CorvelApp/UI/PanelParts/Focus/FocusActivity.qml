import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The open activity of a running focus session: the growing plant left of
// the notch, the clock right of it, the task or tag with a status line below
// and the row of buttons (resume, cancel, finish, pause, give up). Everything
// is read again once a second.
ActivityRegions {
    id: activity
    // The focus session (named so: Item has a focus of its own).
    property FocusSession session: null
    property PlannerStore planner: null
    // Whether the once-a-second refresh runs (tests stop it).
    property bool live: true
    readonly property FocusActivityModel parts: parts

    leadingHeight: 0
    centered: false
    spoken: parts.spoken

    FocusActivityModel {
        id: parts
        focus: activity.session
        planner: activity.planner
    }
    Timer {
        interval: 1000
        repeat: true
        running: activity.live && activity.visible
        onTriggered: parts.now = Date.now() / 1000
    }

    leading: Item {
        objectName: "focusLead"
        readonly property real side: Math.min(36, activity.leadingFit)
        width: side
        height: side
        ZoomedPlant {
            objectName: "focusPlant"
            anchors.fill: parent
            stage: parts.stage
            species: parts.species
            opacity: parts.paused ? 0.5 : 1
            Behavior on opacity { MotionAnimation { curve: Motion.snappy } }
            Behavior on factor { MotionAnimation { curve: Motion.snappy } }
        }
    }

    trailing: NumericText {
        objectName: "focusClock"
        text: parts.clock
        font: Typo.time
        color: parts.paused ? Colors.secondary : Colors.focus
        countsDown: !parts.stopwatch
        Accessible.role: Accessible.StaticText
        Accessible.name: parts.clockLabel
    }

    center: ActivityText {
        objectName: "focusText"
        width: activity.innerWidth
        title: parts.title
        subtitle: parts.subtitle
        titleFont: Typo.title
        subtitleLines: 1
        dot: parts.hasDot ? parts.dot : null
    }

    footer: CorvelButtonRow {
        objectName: "focusButtons"
        width: activity.innerWidth
        CorvelCapsule {
            objectName: "focusResume"
            visible: parts.showsResume
            title: qsTr("Resume")
            tint: Colors.focus
            onClicked: parts.resume()
        }
        CorvelCapsule {
            objectName: "focusCancel"
            visible: parts.showsCancel
            title: qsTr("Cancel")
            onClicked: parts.cancel()
        }
        CorvelCapsule {
            objectName: "focusFinish"
            visible: parts.showsFinish
            title: qsTr("Finish")
            tint: Colors.focus
            onClicked: parts.finish()
        }
        CorvelCapsule {
            objectName: "focusPause"
            visible: parts.showsPause
            title: qsTr("Pause 5m")
            onClicked: parts.pause()
        }
        CorvelCapsule {
            objectName: "focusGiveUp"
            visible: parts.showsGiveUp
            title: parts.giveUpTitle
            tint: parts.armed ? Colors.coral : null
            onClicked: parts.giveUp()
        }
        HoldCapsule {
            objectName: "focusHold"
            visible: parts.showsHold
            title: qsTr("Hold to give up")
            seconds: 2
            onActivated: parts.holdGiveUp()
        }
    }
}

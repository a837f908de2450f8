import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The open coding-agent activity: the agent that most needs attention, its
// mark left of the notch and how long it has run right of it, the agent and
// project with its last step below, and a button to its terminal.
ActivityRegions {
    id: activity
    property AgentsState agents: null
    property bool live: true

    // The mark's ring (34 points) fits beside the notch; the row grows only
    // for a notch lower than the ring (the virtual notch of a screen without one).
    leadingHeight: metrics.notch.height < 34 ? 28 : 0
    centered: false
    spoken: qsTr("Coding agent")

    AgentsView {
        id: view
        agents: activity.agents
    }

    leading: Item {
        width: 36
        height: 36
        ClaudeMark {
            objectName: "agentActivityMark"
            anchors.centerIn: parent
            status: view.primaryStatus
            size: 28
            kind: view.primaryKind
        }
    }

    trailing: AgentElapsed {
        objectName: "agentActivityElapsed"
        hasSession: view.hasPrimary
        status: view.hasPrimary ? view.primaryStatus : AgentStatus.Idle
        startedAt: view.primaryStartedAt
        font: Typo.time
        height: implicitHeight
        live: activity.live
    }

    center: ActivityText {
        objectName: "agentActivityText"
        width: activity.innerWidth
        title: view.activityTitle
        subtitle: view.activitySubtitle
        titleFont: Typo.title
        subtitleLines: 1
    }

    footer: CorvelButtonRow {
        objectName: "agentActivityButtons"
        width: activity.innerWidth
        CorvelCapsule {
            objectName: "agentActivityOpen"
            visible: view.hasPrimary
            title: qsTr("Open")
            symbol: "arrow.up.right"
            tint: Kit.statusColor(view.primaryStatus)
            onClicked: activity.agents.activateSession(view.primaryID)
        }
    }
}

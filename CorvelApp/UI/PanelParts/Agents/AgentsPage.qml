pragma ComponentBehavior: Bound
import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The open panel's agents page: one card per coding agent found on this
// machine, or the empty state. Scans the agents when it appears and again
// now and then while it stays (AgentsState.setPageShown).
Item {
    id: page
    property AgentsState agents: null
    property corvelMetrics metrics
    property real pageHeight: 204
    property bool shown: visible

    implicitWidth: AgentGlyphs.pageWidth(metrics.notch.width)
    implicitHeight: pageHeight
    clip: true

    AgentsView {
        id: view
        agents: page.agents
    }

    // Only a page that was shown reports leaving, so hidden copies of it
    // (the frames of other pages) never stop the shown one's rescans.
    property bool reported: false
    function follow() {
        if (!page.agents || page.shown === page.reported)
            return
        page.reported = page.shown
        page.agents.setPageShown(page.shown)
    }
    onShownChanged: follow()
    onAgentsChanged: follow()
    Component.onCompleted: follow()
    Component.onDestruction: {
        if (page.agents && page.reported)
            page.agents.setPageShown(false)
    }

    HubGroup {
        objectName: "agentsEmpty"
        visible: view.tools.count === 0
        width: page.width
        HubEmpty {
            width: parent.width
            symbol: "sparkle"
            title: qsTr("No coding agents found")
            subtitle: qsTr("Install Claude Code, Codex, Cursor or another agent and it shows up here.")
            tint: Colors.sun
        }
    }

    Flickable {
        id: list
        objectName: "agentsList"
        visible: view.tools.count > 0
        width: page.width
        height: page.pageHeight
        contentWidth: width
        contentHeight: cards.implicitHeight + 14
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: cards
            width: list.width
            spacing: 6
            Repeater {
                model: view.tools
                ToolCard {
                    required property var model
                    width: cards.width
                    tool: model
                    agents: page.agents
                    live: page.shown
                }
            }
        }
    }
    // The last tenth fades out into the panel's black.
    Rectangle {
        objectName: "agentsFade"
        visible: list.visible
        y: page.pageHeight * 0.9
        width: page.width
        height: page.pageHeight * 0.1
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: "black" }
        }
    }
}

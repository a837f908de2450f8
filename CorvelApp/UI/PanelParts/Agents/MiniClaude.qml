import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The apps page's coding-agent card: the primary session's mark, what it is
// doing, how many sessions run, and a chip that opens the agents page.
Row {
    id: mini
    property AgentsState agents: null
    signal show()

    spacing: 12

    AgentsView {
        id: view
        agents: mini.agents
    }

    ClaudeMark {
        objectName: "miniMark"
        anchors.verticalCenter: parent.verticalCenter
        status: view.primaryStatus
        size: 40
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: mini.width - 48 - mini.spacing
        spacing: 3
        Text {
            objectName: "miniAgentTitle"
            width: parent.width
            text: view.miniTitle
            font: Typo.make(13, 600)
            color: Colors.label
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            objectName: "miniAgentCount"
            width: parent.width
            text: view.countText
            font: Typo.small
            color: Colors.secondary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        // The chip has 4 points of its own above it, on top of the stack's spacing.
        Item {
            width: showClaude.width
            height: showClaude.height + 4
            HubChip {
                id: showClaude
                objectName: "miniShowClaude"
                y: 4
                title: qsTr("Show Claude")
                symbol: "sparkle"
                chipHeight: 26
                onClicked: mini.show()
            }
        }
    }
}

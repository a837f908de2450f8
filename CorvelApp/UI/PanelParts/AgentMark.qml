import Quelby.Kit
import QtQuick

// A coding agent's mark: its tile (the agent's tint with its monogram)
// inside a status ring, with a status badge at the lower trailing corner
// while it waits for input or is done.
Item {
    id: mark
    property real size: 22
    property int status: AgentStatus.None
    property color tint: Colors.accent
    property string monogram: ""
    property string agentName: ""

    implicitWidth: size + 8
    implicitHeight: size + 8
    Accessible.role: Accessible.Graphic
    Accessible.name: agentName

    readonly property real tileRadius: size * 0.28
    // The ring follows the tile's rounded square 3 points out, so it never
    // crosses the tile's corners.
    Rectangle {
        objectName: "agentRing"
        anchors.centerIn: parent
        visible: Kit.showsRing(mark.status)
        width: mark.size + 6
        height: width
        radius: mark.tileRadius + 3
        color: "transparent"
        border.width: 1.5
        border.color: mark.tint
        antialiasing: true
    }
    Rectangle {
        objectName: "agentTile"
        anchors.centerIn: parent
        width: mark.size
        height: mark.size
        radius: mark.tileRadius
        color: mark.tint
        Text {
            anchors.centerIn: parent
            text: mark.monogram
            font: Typo.make(mark.size * 0.5, 700, true)
            color: Colors.on(mark.tint)
        }
    }
    StatusBadge {
        objectName: "agentBadge"
        visible: mark.status === AgentStatus.NeedsInput || mark.status === AgentStatus.Done
        readonly property real diameter: Math.max(10, mark.size * 0.38)
        size: diameter
        x: mark.width - width
        y: mark.height - height
        status: mark.status === AgentStatus.None ? AgentStatus.Idle : mark.status
    }
}

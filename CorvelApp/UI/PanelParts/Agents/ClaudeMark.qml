import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// A coding agent and its session's status: the agent's tile inside its
// status ring, with the status badge at the bottom-trailing corner while it
// waits for input or is done. A kind of -1 draws the primary agent.
Item {
    id: mark
    property int status: AgentStatus.None
    property real size: 28
    property int kind: -1
    readonly property int drawnKind: kind >= 0 ? kind : AgentIcons.primaryKind

    width: size + 8
    height: size + 8
    implicitWidth: size + 8
    implicitHeight: size + 8
    Accessible.role: Accessible.Graphic
    Accessible.name: AgentGlyphs.displayName(drawnKind)

    StatusSpin {
        objectName: "markSpin"
        anchors.centerIn: parent
        status: mark.status
        tint: AgentGlyphs.tint(mark.drawnKind)
        size: mark.size + 6
        corner: (mark.size + 6) * 0.3
    }
    AgentTile {
        objectName: "markTile"
        anchors.centerIn: parent
        kind: mark.drawnKind
        size: mark.size
    }
    StatusBadge {
        objectName: "markBadge"
        visible: mark.status === AgentStatus.NeedsInput || mark.status === AgentStatus.Done
        size: AgentGlyphs.badgeSize(mark.size)
        status: mark.status === AgentStatus.None ? AgentStatus.Idle : mark.status
        // Bottom-trailing, one point out each way.
        x: mark.width - width + 1
        y: mark.height - height + 1
    }
}

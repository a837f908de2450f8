import Quelby.Kit
import QtQuick

// A coding agent's status as a coloured disc with a glyph and a dark ring.
Item {
    id: root
    property int status: AgentStatus.Idle
    property real size: 12

    implicitWidth: size + 3
    implicitHeight: size + 3

    Rectangle {
        anchors.centerIn: parent
        width: root.size + 3
        height: width
        radius: width / 2
        color: "black"
    }
    Rectangle {
        objectName: "badgeDisc"
        anchors.centerIn: parent
        width: root.size
        height: width
        radius: width / 2
        color: Kit.statusColor(root.status)
    }
    SystemGlyph {
        id: mark
        objectName: "badgeGlyph"
        anchors.centerIn: parent
        visible: name !== ""
        name: Kit.statusSymbol(root.status)
        size: root.size * Kit.statusSymbolScale(root.status)
        weight: 900
        color: Colors.ink
    }
    SymbolVariableColor { target: mark; active: root.status === AgentStatus.Working && !Motion.reduced }
    SymbolWiggle { target: mark; active: root.status === AgentStatus.NeedsInput }
}

import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// A coding agent's tile: the icon of its application when one is known, else
// its brand tile (its monogram on its tint) at 90 % of the side, centred.
Item {
    id: tile
    property int kind: 0
    property real size: 28
    // Reread when a scan finds the agent's application.
    readonly property string icon: iconsRevision >= 0 ? AgentIcons.iconFor(kind) : ""
    property int iconsRevision: 0

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size

    Connections {
        target: AgentIcons
        function onIconsChanged() { tile.iconsRevision += 1 }
    }

    AppIconView {
        objectName: "tileIcon"
        anchors.fill: parent
        visible: tile.icon !== ""
        icon: tile.icon
        size: tile.size
    }
    Rectangle {
        objectName: "tileBrand"
        visible: tile.icon === ""
        anchors.centerIn: parent
        width: tile.size * 0.9
        height: width
        radius: width * 0.28
        color: AgentGlyphs.tint(tile.kind)
        antialiasing: true
        Text {
            anchors.centerIn: parent
            text: AgentGlyphs.monogram(tile.kind)
            font: Typo.make(tile.size * 0.38, 700, true)
            color: Colors.on(parent.color)
        }
    }
}

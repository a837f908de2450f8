import Quelby.Kit
import Quelby.Main
import QtQuick

// An application's icon from its desktop entry, else its first letter on a
// green tile. Its parent gives it a size.
Item {
    id: tile
    property string icon: ""
    property string name: ""

    AppIconView {
        objectName: "appTileIcon"
        visible: tile.icon !== ""
        anchors.fill: parent
        icon: tile.icon
        size: Math.min(tile.width, tile.height)
    }
    Rectangle {
        objectName: "appTileLetter"
        visible: tile.icon === ""
        anchors.fill: parent
        radius: 8
        color: GardenTones.leaf
        Text {
            anchors.centerIn: parent
            text: tile.name.length > 0 ? tile.name.charAt(0).toUpperCase() : ""
            font: Typo.make(13, 700, true)
            color: Colors.ink
        }
    }
}

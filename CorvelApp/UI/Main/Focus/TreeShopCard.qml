pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import QtQuick

// The seven species: owned ones are chosen for the next tree with a click,
// locked ones bought with coins or unlocked by a longer streak.
Column {
    id: card
    required property FocusSectionModel body

    spacing: 12

    CardLabel { caption: "Trees" }
    Flow {
        id: grid
        // Columns at least 92 wide, 10 apart.
        readonly property int columns: Math.max(1, Math.floor((width + 10) / 102))
        readonly property real tile: (width - (columns - 1) * 10) / columns
        width: card.width
        spacing: 10
        Repeater {
            model: card.body.shop
            Column {
                id: tile
                required property int species
                required property string name
                required property bool owned
                required property bool current
                required property bool canBuy
                required property string status
                required property string price
                required property string unlock
                objectName: "shopTile"
                width: grid.tile
                spacing: 6
                PressStyle {
                    objectName: "shopArt"
                    width: parent.width
                    height: 72
                    pressScale: 0.97
                    Accessible.name: tile.name
                    background: Rectangle {
                        radius: 14
                        color: GardenTones.plot
                        border.width: tile.current ? 2 : 1
                        border.color: tile.current ? Colors.lime : Ink.line
                    }
                    contentItem: Item {
                        PlantArt {
                            anchors.centerIn: parent
                            width: 56
                            height: 56
                            stage: 5
                            species: tile.species
                            ground: true
                            grey: !tile.owned
                            opacity: tile.owned ? 1 : 0.35
                        }
                        SystemGlyph {
                            visible: !tile.owned
                            anchors.centerIn: parent
                            anchors.horizontalCenterOffset: 24
                            anchors.verticalCenterOffset: -26
                            name: "lock.fill"
                            size: 11
                            weight: 700
                            color: Ink.dim
                        }
                    }
                    onClicked: if (tile.owned) card.body.choose(tile.species)
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: tile.name
                    font: Typo.make(12, 600)
                    color: tile.owned ? Ink.text : Ink.dim
                }
                Text {
                    objectName: "shopStatus"
                    visible: tile.owned
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: tile.status
                    font: Typo.make(11, 400)
                    color: tile.current ? Colors.lime : Ink.faint
                }
                MainButton {
                    objectName: "buy"
                    visible: !tile.owned && tile.canBuy
                    anchors.horizontalCenter: parent.horizontalCenter
                    title: tile.price
                    style: MainButtonStyle.Secondary
                    compact: true
                    onClicked: card.body.buy(tile.species)
                }
                Text {
                    objectName: "shopPrice"
                    visible: !tile.owned && !tile.canBuy
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: tile.price
                    font: Typo.make(11, 600)
                    color: GardenTones.faded(Colors.sun, 0.8)
                }
                Text {
                    visible: !tile.owned
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: tile.unlock
                    font: Typo.make(10.5, 400)
                    color: Ink.faint
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import Quelby.Kit
import Quelby.Main
import Quelby.Modules
import QtQuick

// The home page's garden card: the last 60 days as small plots, oldest first
// and today last, under the count of trees planted and the legend; a hint on
// a first run; the collection of the seven species with their unlock state.
// Reads the garden only.
GardenPanel {
    id: card
    objectName: "gardenGrid"
    required property GardenState garden
    readonly property GardenCards cards: cards

    wash: false
    padding: 18

    GardenCards {
        id: cards
        garden: card.garden
    }

    Column {
        width: parent.width
        spacing: 14

        Item {
            width: parent.width
            height: Math.max(heading.height, legend.height)
            Column {
                id: heading
                spacing: 3
                CardLabel { caption: "Your garden" }
                Text {
                    objectName: "gardenCount"
                    text: cards.countLine
                    font: Typo.make(17, 700)
                    color: Ink.text
                }
            }
            Row {
                id: legend
                objectName: "gardenLegend"
                anchors.right: parent.right
                anchors.bottom: heading.bottom
                spacing: 12
                Repeater {
                    model: [
                        { label: "Planted", tone: GardenTones.leaf },
                        { label: "Rain day", tone: GardenTones.leafLight },
                        { label: "Missed", tone: GardenTones.dry },
                        { label: "Today", tone: GardenTones.pemble }
                    ]
                    Row {
                        id: item
                        required property var modelData
                        spacing: 5
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 7; height: 7; radius: 3.5
                            color: item.modelData.tone
                        }
                        Text {
                            text: item.modelData.label
                            font: Typo.make(11.5, 500)
                            color: Ink.dim
                        }
                    }
                }
            }
        }

        Item {
            id: field
            objectName: "gardenPlots"
            // Columns between 52 and 72 wide, 8 apart, as many as fit.
            readonly property int columns: Math.max(1, Math.floor((width + 8) / 60))
            readonly property real cell: Math.min(72, (width - (columns - 1) * 8) / columns)
            width: parent.width
            height: plots.height
            Grid {
                id: plots
                x: (field.width - width) / 2
                columns: field.columns
                spacing: 8
                Repeater {
                    model: cards.days
                    GardenPlot {
                        id: cell
                        required status
                        required species
                        required isToday
                        required tip
                        objectName: "plot"
                        width: field.cell
                        stage: cell.isToday ? cards.stage : 0
                    }
                }
            }
        }

        Text {
            objectName: "gardenHint"
            visible: !cards.hasHistory
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Every day you reach your goals plants a tree here. Your first plot is waiting at the end of the row."
            font: Typo.make(12.5, 400)
            color: Ink.dim
        }
        HairLine {}

        Column {
            objectName: "treeCollection"
            width: parent.width
            spacing: 10
            CardLabel { caption: "Tree collection" }
            Row {
                id: shelf
                width: parent.width
                spacing: 10
                readonly property real tile: (width - 6 * spacing) / 7
                Repeater {
                    model: cards.collection
                    Rectangle {
                        id: tile
                        required property int species
                        required property string name
                        required property bool unlocked
                        required property string caption
                        objectName: "collectionTile"
                        width: shelf.tile
                        height: tileColumn.height + 16
                        radius: 12
                        color: Qt.rgba(1, 1, 1, unlocked ? 0.05 : 0.025)
                        Column {
                            id: tileColumn
                            y: 8
                            width: parent.width
                            spacing: 4
                            PlantArt {
                                width: parent.width
                                height: 62
                                stage: 5
                                species: tile.species
                                ground: true
                                grey: !tile.unlocked
                                opacity: tile.unlocked ? 1 : 0.28
                            }
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                elide: Text.ElideRight
                                text: tile.name
                                font: Typo.make(11.5, 600)
                                color: tile.unlocked ? Ink.text : Ink.faint
                            }
                            Text {
                                objectName: "collectionCaption"
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                elide: Text.ElideRight
                                text: tile.caption
                                font: Typo.make(10.5, 500)
                                color: tile.unlocked ? GardenTones.pemble : Ink.faint
                            }
                        }
                    }
                }
            }
        }
    }
}

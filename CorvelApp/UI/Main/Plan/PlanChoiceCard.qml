pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import Quelby.PanelParts
import QtQuick

// The plan card's choice between picking tasks by hand and talking to the AI
// planner, with Cancel.
Column {
    id: card
    property PlanningModel model: null

    spacing: 14

    Text {
        objectName: "choiceCardTitle"
        width: parent.width
        text: card.model ? card.model.choiceTitle : ""
        font: Typo.make(20, 700)
        color: Ink.text
        elide: Text.ElideRight
    }

    Row {
        id: tiles
        objectName: "choiceCardTiles"
        width: parent.width
        spacing: 12
        // Both tiles as tall as the taller one's text needs, 112 points at least.
        property real tileHeight: 112
        Repeater {
            model: [
                { symbol: "keyboard", title: "Type it", subtitle: "Pick tasks and add your own.", lime: false },
                { symbol: "waveform", title: "Talk to AI",
                  subtitle: "Say what you want. It builds the plan and checks it with you.", lime: true }
            ]
            PressStyle {
                id: tile
                required property var modelData
                required property int index
                objectName: tile.index === 0 ? "typeItTile" : "talkCardTile"
                width: (tiles.width - tiles.spacing) / 2
                height: tiles.tileHeight
                Component.onCompleted: tiles.tileHeight = Math.max(tiles.tileHeight, texts.implicitHeight + 32)
                pressScale: 0.98
                sound: "tap"
                Accessible.name: tile.modelData.title
                onClicked: {
                    if (!card.model)
                        return
                    if (tile.index === 0)
                        card.model.type()
                    else
                        card.model.talk()
                }
                background: Rectangle {
                    radius: 14
                    antialiasing: true
                    color: tile.modelData.lime ? Qt.alpha(Colors.lime, 0.2) : Qt.rgba(1, 1, 1, 0.08)
                }
                    Column {
                        id: texts
                        x: 16
                        y: 16
                        width: tile.width - 32
                        spacing: 8
                        SystemGlyph {
                            name: tile.modelData.symbol
                            size: 22
                            weight: 600
                            color: Colors.lime
                        }
                        Text {
                            width: parent.width
                            text: tile.modelData.title
                            font: Typo.make(15, 600)
                            color: Ink.text
                        }
                        Text {
                            width: parent.width
                            text: tile.modelData.subtitle
                            font: Typo.make(12.5, 400)
                            color: Ink.dim
                            wrapMode: Text.WordWrap
                        }
                    }
            }
        }
    }

    MainButton {
        objectName: "choiceCardCancel"
        title: "Cancel"
        style: MainButtonStyle.Quiet
        compact: true
        onClicked: if (card.model) card.model.cancelPlanning()
    }
}

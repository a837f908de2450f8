pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// The panel's choice between typing the day's plan and talking to the AI
// planner, with "Later" to put the ritual off.
Item {
    id: choice
    property PlanningModel model: null

    Column {
        anchors.fill: parent
        spacing: 6

        Column {
            objectName: "choiceHeader"
            x: 4
            width: parent.width - 8
            spacing: 1
            Text {
                objectName: "choiceTitle"
                width: parent.width
                text: choice.model ? choice.model.choiceTitle : ""
                font: Typo.title
                color: Colors.label
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "choiceSubtitle"
                width: parent.width
                text: "Type it, or tell the AI."
                font: Typo.small
                color: Colors.secondary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        Row {
            id: tiles
            objectName: "choiceTiles"
            width: parent.width
            height: choice.height - y - laterRow.height - parent.spacing
            spacing: 8
            Repeater {
                model: [
                    { symbol: "keyboard", title: "Type", subtitle: "Pick and add tasks", lime: false },
                    { symbol: "waveform", title: "Talk to AI", subtitle: "It listens and plans", lime: true }
                ]
                PressStyle {
                    id: tile
                    required property var modelData
                    required property int index
                    objectName: index === 0 ? "typeTile" : "talkTile"
                    width: (tiles.width - tiles.spacing) / 2
                    height: tiles.height
                    pressScale: 0.97
                    sound: "tap"
                    Accessible.name: tile.modelData.title
                    onClicked: {
                        if (!choice.model)
                            return
                        if (tile.index === 0)
                            choice.model.type()
                        else
                            choice.model.talk()
                    }
                    background: Rectangle {
                        radius: 14
                        antialiasing: true
                        color: tile.modelData.lime ? Qt.alpha(Colors.lime, 0.16) : Colors.fill3
                    }
                        Column {
                            anchors.centerIn: parent
                            spacing: 6
                            SystemGlyph {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: tile.modelData.symbol
                                size: 26
                                weight: 600
                                color: tile.modelData.lime ? Colors.lime : Colors.label
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: tile.modelData.title
                                font: Typo.row
                                color: Colors.label
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: tile.modelData.subtitle
                                font: Typo.footnote
                                color: Colors.secondary
                            }
                        }
                }
            }
        }

        CorvelButtonRow {
            id: laterRow
            width: parent.width
            CorvelCapsule {
                objectName: "choiceLater"
                title: "Later"
                onClicked: if (choice.model) choice.model.leave()
            }
        }
    }
}

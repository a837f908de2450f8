pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import QtQuick

// The focus section's timer card: the ring with the growing tree and the
// time, the state, the coins, the tag chips, the timer or stopwatch choice,
// the buttons of the moment and today's progress. It ticks once a second.
Row {
    id: card
    required property FocusSectionModel body

    spacing: 36

    Timer {
        interval: 1000
        repeat: true
        running: card.visible
        onTriggered: card.body.tick()
    }

    FocusDial {
        id: dial
        objectName: "focusDial"
        anchors.verticalCenter: parent.verticalCenter
        size: 220
        lineWidth: 10
        body: card.body
        fraction: card.body.dialFraction
        tint: card.body.dialTint
        draggable: card.body.dialDraggable
        onPicked: minutes => card.body.setMinutes(minutes)
        onAdjusted: direction => card.body.adjustMinutes(direction)

        Column {
            anchors.centerIn: parent
            spacing: 4
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 100
                height: 100
                SystemGlyph {
                    objectName: "breakCup"
                    visible: card.body.treeStage < 0
                    anchors.centerIn: parent
                    name: "cup.and.saucer.fill"
                    size: 34
                    weight: 600
                    color: Colors.accent
                }
                PlantArt {
                    objectName: "timerTree"
                    visible: card.body.treeStage >= 0
                    anchors.fill: parent
                    ground: true
                    stage: Math.max(0, card.body.treeStage)
                    species: card.body.treeSpecies
                    opacity: card.body.treeOpacity
                    // A new stage grows in from its ground point.
                    transform: Scale { id: grow; origin.x: 50; origin.y: 92; xScale: grow.yScale }
                    onStageChanged: growIn.restart()
                    MotionAnimation {
                        id: growIn
                        target: grow
                        property: "yScale"
                        from: 0.85
                        to: 1
                        curve: Motion.snappy
                    }
                }
            }
            Text {
                objectName: "timerTime"
                anchors.horizontalCenter: parent.horizontalCenter
                text: card.body.timeText
                font: Typo.make(24, 600, true)
                color: card.body.timeDim ? Ink.dim : Ink.text
            }
        }
    }

    Column {
        width: card.width - dial.width - card.spacing
        spacing: 16

        Item {
            width: parent.width
            height: 28
            CardLabel {
                objectName: "timerState"
                anchors.verticalCenter: parent.verticalCenter
                caption: card.body.stateLabel
            }
            Rectangle {
                objectName: "coinChip"
                anchors.right: parent.right
                width: coinRow.width + 22
                height: 28
                radius: 14
                color: GardenTones.faded(Colors.sun, 0.14)
                border.width: 1
                border.color: GardenTones.faded(Colors.sun, 0.35)
                Accessible.name: card.body.coins + (card.body.coins === 1 ? " coin" : " coins")
                Row {
                    id: coinRow
                    anchors.centerIn: parent
                    spacing: 6
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 10; height: 10; radius: 5
                        color: Colors.sun
                    }
                    Text {
                        objectName: "coinCount"
                        text: card.body.coins
                        font: Typo.make(13, 700, true)
                        color: Ink.text
                    }
                }
                HoverHandler { id: coinHover }
                HelpTip.visible: coinHover.hovered
                HelpTip.text: "Coins buy new tree species. A finished tree earns them."
            }
        }
        Column {
            width: parent.width
            spacing: 5
            Text {
                objectName: "timerTitle"
                text: card.body.title
                font: Typo.make(26, 700)
                color: Ink.text
            }
            Text {
                objectName: "timerDetail"
                width: parent.width
                wrapMode: Text.WordWrap
                text: card.body.detail
                font: Typo.make(13.5, 400)
                color: Ink.dim
            }
        }
        Flow {
            objectName: "tagChips"
            visible: card.body.showTags
            width: parent.width
            spacing: 8
            Repeater {
                model: card.body.tags
                PressStyle {
                    id: chip
                    required property string id
                    required property string name
                    required property color color
                    required property bool selected
                    objectName: "tagChip"
                    pressScale: 0.96
                    leftPadding: 11
                    rightPadding: 11
                    implicitHeight: 28
                    Accessible.name: name
                    background: Rectangle {
                        radius: 14
                        color: chip.selected ? GardenTones.faded(chip.color, 0.18) : Qt.rgba(1, 1, 1, 0.06)
                        border.width: 1
                        border.color: chip.selected ? GardenTones.faded(chip.color, 0.7) : Ink.line
                    }
                    contentItem: Row {
                        spacing: 6
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 8; height: 8; radius: 4
                            color: chip.color
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: chip.name
                            font: Typo.make(12.5, 600)
                            color: chip.selected ? Ink.text : Ink.dim
                        }
                    }
                    onClicked: card.body.selectTag(chip.id)
                }
            }
        }
        SegmentSwitch {
            objectName: "modeSwitch"
            visible: card.body.showModeSwitch
            options: [{ value: false, title: "Timer" }, { value: true, title: "Stopwatch" }]
            selection: card.body.stopwatchMode
            onPicked: value => card.body.stopwatchMode = value
        }
        Row {
            objectName: "timerControls"
            spacing: 10
            Repeater {
                model: card.body.buttons
                MainButton {
                    required property string key
                    required title
                    required symbol
                    required style
                    objectName: "control:" + key
                    onClicked: card.body.press(key)
                }
            }
        }
        Column {
            objectName: "todayLine"
            width: parent.width
            spacing: 7
            Item {
                width: parent.width
                height: todayText.height
                Text {
                    id: todayText
                    objectName: "todayText"
                    text: card.body.todayText
                    font: Typo.make(12.5, 600)
                    color: Ink.dim
                }
                Text {
                    objectName: "todayTrees"
                    anchors.right: parent.right
                    text: card.body.todayTrees
                    font: Typo.make(12.5, 400)
                    color: Ink.faint
                }
            }
            ProgressLine {
                width: parent.width
                value: card.body.todayProgress
                tint: Colors.plum
            }
        }
    }
}

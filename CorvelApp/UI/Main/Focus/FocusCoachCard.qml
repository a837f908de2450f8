pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import QtQuick

// The focus coach: four rhythm presets, and the AI coach's suggestion of a
// task with the lengths to plant it with, started with one click.
Column {
    id: card
    required property FocusCoachModel coach

    spacing: 14

    Item {
        width: card.width
        height: 20
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            SystemGlyph {
                anchors.verticalCenter: parent.verticalCenter
                name: "scope"
                size: 13
                weight: 600
                color: Colors.focus
            }
            CardLabel { caption: "Focus coach" }
        }
        PlanSpinner {
            objectName: "coachSpinner"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: card.coach.coaching
        }
    }
    Column {
        spacing: 8
        Text {
            text: "Rhythm"
            font: Typo.make(12, 600)
            color: Ink.faint
        }
        Row {
            spacing: 8
            Repeater {
                model: card.coach.presets
                PressStyle {
                    id: preset
                    required property int index
                    required property string name
                    required property bool selected
                    required property string detail
                    objectName: "preset:" + name
                    enabled: card.coach.idle
                    pressScale: 0.96
                    leftPadding: 14
                    rightPadding: 14
                    implicitHeight: 44
                    Accessible.name: name
                    background: Rectangle {
                        radius: 12
                        color: preset.selected ? Colors.lime : Qt.rgba(1, 1, 1, 0.07)
                    }
                    contentItem: Column {
                        spacing: 1
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: preset.name
                            font: Typo.make(13, 600)
                            color: preset.selected ? Colors.ink : Ink.text
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: preset.detail
                            font: Typo.make(11, 400)
                            color: preset.selected ? GardenTones.faded(Colors.ink, 0.7) : Ink.faint
                        }
                    }
                    onClicked: card.coach.choosePreset(index)
                }
            }
        }
    }
    Text {
        objectName: "coachUnavailable"
        visible: card.coach.unavailable !== ""
        text: card.coach.unavailable
        font: Typo.make(12.5, 400)
        color: Ink.faint
    }
    Column {
        objectName: "coachArea"
        visible: card.coach.unavailable === ""
        width: card.width
        spacing: 10
        Row {
            spacing: 10
            MainButton {
                objectName: "coachMe"
                title: card.coach.coaching ? "Thinking…" : "Coach me"
                symbol: "wand.and.stars"
                style: MainButtonStyle.Primary
                compact: true
                enabled: card.coach.canCoach
                onClicked: card.coach.coachMe()
            }
            Text {
                objectName: "coachTip"
                anchors.verticalCenter: parent.verticalCenter
                text: card.coach.tip
                font: Typo.make(12.5, 400)
                color: Ink.dim
            }
        }
        Rectangle {
            objectName: "coachPick"
            visible: card.coach.hasPick
            width: card.width
            height: pickRow.height + 28
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.06)
            Item {
                id: pickRow
                x: 14
                y: 14
                width: parent.width - 28
                height: Math.max(pickTexts.height, startButton.height)
                Column {
                    id: pickTexts
                    width: parent.width - startButton.width - 14
                    spacing: 3
                    Text {
                        objectName: "pickTitle"
                        width: parent.width
                        maximumLineCount: 2
                        wrapMode: Text.WordWrap
                        elide: Text.ElideRight
                        text: card.coach.pickTitle
                        font: Typo.make(15, 600)
                        color: Ink.text
                    }
                    Text {
                        objectName: "pickDetail"
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: card.coach.pickDetail
                        font: Typo.make(12.5, 400)
                        color: Ink.dim
                    }
                }
                MainButton {
                    id: startButton
                    objectName: "startPick"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    title: "Start"
                    symbol: "leaf.fill"
                    style: MainButtonStyle.Primary
                    compact: true
                    onClicked: card.coach.start()
                }
            }
        }
    }
}

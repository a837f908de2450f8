pragma ComponentBehavior: Bound
import Quelby.Kit
import Quelby.Main
import Quelby.Modules
import QtQuick

// The home page's garden hero: today's tree growing with the day's goals, the
// goals (or their editor) and the streak card beside it, or under it when the
// width is short of 500 + 16 + 330. Reads the garden; only the goal editor
// writes, through the garden's commit. `startFocus` asks the page to start a
// focus session (the first-run button).
Item {
    id: hero
    objectName: "gardenHero"
    required property GardenState garden
    signal startFocus()

    readonly property GardenCards cards: cards
    readonly property bool sideBySide: width >= 500 + 16 + 330

    implicitHeight: sideBySide ? Math.max(tree.height, streak.height) : tree.height + 16 + streak.height
    height: implicitHeight

    GardenCards {
        id: cards
        garden: hero.garden
    }
    // Whether the goal editor stands in place of the goal list.
    Field { id: editing; value: false }

    GardenPanel {
        id: tree
        objectName: "todayTree"
        wash: true
        padding: 22
        width: hero.sideBySide ? hero.width - 16 - 330 : hero.width

        Row {
            width: parent.width
            spacing: 26
            GardenScene {
                anchors.verticalCenter: parent.verticalCenter
                size: 214
                points: cards.points
                stage: cards.stage
                species: cards.species
            }
            Column {
                id: side
                width: parent.width - 214 - 26
                spacing: 12

                Column {
                    width: parent.width
                    spacing: 4
                    CardLabel { caption: "Today's tree" }
                    Row {
                        spacing: 9
                        Text {
                            id: title
                            objectName: "heroTitle"
                            width: Math.min(implicitWidth, side.width - (badge.visible ? badge.width + 9 : 0))
                            text: cards.title
                            font: Typo.make(27, 700)
                            fontSizeMode: Text.HorizontalFit
                            minimumPointSize: 19
                            elide: Text.ElideRight
                            color: Ink.text
                        }
                        Rectangle {
                            id: badge
                            objectName: "plantedBadge"
                            visible: cards.planted
                            anchors.verticalCenter: title.verticalCenter
                            width: badgeText.implicitWidth + 16
                            height: 20
                            radius: 10
                            color: GardenTones.pemble
                            Text {
                                id: badgeText
                                anchors.centerIn: parent
                                text: "PLANTED"
                                font: Typo.make(10.5, 700)
                                Component.onCompleted: font.letterSpacing = 0.8
                                color: Colors.ink
                            }
                        }
                    }
                    Text {
                        objectName: "growthLine"
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: cards.growthLine
                        font: Typo.make(12.5, 400)
                        color: Ink.dim
                    }
                }
                Text {
                    objectName: "nudgeLine"
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: cards.nudge
                    font: Typo.make(13.5, 500)
                    color: Qt.rgba(1, 1, 1, 0.88)
                }
                Item {
                    width: parent.width
                    height: 5
                    HairLine { y: 2 }
                }
                Item {
                    width: parent.width
                    height: 28
                    CardLabel {
                        anchors.verticalCenter: parent.verticalCenter
                        caption: "Today's goals"
                    }
                    MainButton {
                        objectName: "editGoalsButton"
                        anchors.right: parent.right
                        title: editing.value ? "Done" : "Edit goals"
                        style: MainButtonStyle.Quiet
                        compact: true
                        onClicked: editing.value = !editing.value
                    }
                }
                Column {
                    objectName: "goalList"
                    visible: !editing.value
                    width: parent.width
                    spacing: 11
                    Text {
                        objectName: "noGoals"
                        visible: cards.goals.count === 0
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: "No goals on. Edit goals to pick what grows your tree."
                        font: Typo.make(12.5, 400)
                        color: Ink.dim
                    }
                    Repeater {
                        model: cards.goals
                        Row {
                            id: goalRow
                            required property int kind
                            required property string title
                            required property string valueText
                            required property bool done
                            required property real value
                            required property real target
                            objectName: "goalRow"
                            width: side.width
                            spacing: 11
                            CheckBlob {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 22
                                height: 22
                                done: goalRow.done
                                tint: GardenTones.pemble
                            }
                            Column {
                                width: parent.width - 33
                                spacing: 5
                                Item {
                                    width: parent.width
                                    height: goalTitle.height
                                    Text {
                                        id: goalTitle
                                        text: goalRow.title
                                        font: Typo.make(13, 600)
                                        color: goalRow.done ? Ink.text : Qt.rgba(1, 1, 1, 0.9)
                                    }
                                    Text {
                                        objectName: "goalValue"
                                        anchors.right: parent.right
                                        anchors.verticalCenter: goalTitle.verticalCenter
                                        text: goalRow.valueText
                                        font: Typo.make(12, 600, true)
                                        color: goalRow.done ? GardenTones.pemble : Ink.dim
                                    }
                                }
                                Rectangle {
                                    id: track
                                    width: parent.width
                                    height: 6
                                    radius: 3
                                    color: Qt.rgba(1, 1, 1, 0.09)
                                    Rectangle {
                                        objectName: "goalBar"
                                        height: 6
                                        radius: 3
                                        width: cards.goalBar(goalRow.value, goalRow.target, track.width)
                                        color: goalRow.done ? GardenTones.pemble : GardenTones.leaf
                                        Behavior on width { MotionAnimation { curve: Motion.snappy } }
                                    }
                                }
                            }
                        }
                    }
                }
                Column {
                    objectName: "goalEditor"
                    visible: editing.value
                    width: parent.width
                    spacing: 9
                    Repeater {
                        model: cards.editor
                        Item {
                            id: editRow
                            required property int kind
                            required property string title
                            required property bool on
                            required property string stepper
                            objectName: "goalEditRow"
                            width: side.width
                            height: 28
                            GoalGlyph {
                                id: glyph
                                anchors.verticalCenter: parent.verticalCenter
                                width: 20
                                height: 20
                                kind: editRow.kind
                                tint: editRow.on ? GardenTones.pemble : Ink.faint
                            }
                            Text {
                                anchors.left: glyph.right
                                anchors.leftMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                text: editRow.title
                                font: Typo.make(13, 600)
                                color: editRow.on ? Ink.text : Ink.dim
                            }
                            MiniStepper {
                                objectName: "goalStepper"
                                visible: editRow.on
                                anchors.right: toggle.left
                                anchors.rightMargin: 10
                                anchors.verticalCenter: parent.verticalCenter
                                text: editRow.stepper
                                onDown: cards.step(editRow.kind, -1)
                                onUp: cards.step(editRow.kind, 1)
                            }
                            GoalSwitch {
                                id: toggle
                                objectName: "goalSwitch"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                checked: editRow.on
                                name: editRow.title
                                onToggled: on => cards.setGoalOn(editRow.kind, on)
                            }
                        }
                    }
                    Text {
                        objectName: "goalFootnote"
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: cards.footnote
                        font: Typo.make(11.5, 400)
                        color: Ink.faint
                    }
                }
                MainButton {
                    objectName: "startFocusButton"
                    visible: cards.fresh && !editing.value
                    title: "Start a focus session"
                    symbol: "scope"
                    style: MainButtonStyle.Primary
                    compact: true
                    onClicked: hero.startFocus()
                }
            }
        }
    }
    StreakCard {
        id: streak
        cards: cards
        width: 330
        x: hero.sideBySide ? hero.width - 330 : (hero.width - 330) / 2
        y: hero.sideBySide ? 0 : tree.height + 16
    }
}

pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import QtQuick
import QtQuick.Controls.Basic as Basic

// The focus settings: the daily goal, the break lengths, breaks that start
// by themselves, the sound while focusing and its volume, and up to three
// daily reminders. Every change goes through the session, which stores it.
Column {
    id: card
    required property FocusSectionModel body

    spacing: 12

    CardLabel { caption: "Settings" }
    SettingRow {
        width: card.width
        title: "Daily goal"
        detail: "Shown on Home and above."
        StepControl {
            objectName: "goalStepper"
            text: PlanFormat.duration(card.body.goalMinutes)
            onDown: card.body.stepGoal(-1)
            onUp: card.body.stepGoal(1)
        }
    }
    HairLine {}
    SettingRow {
        width: card.width
        title: "Break length"
        StepControl {
            objectName: "breakStepper"
            text: card.body.breakMinutes + " min"
            onDown: card.body.stepBreak(-1)
            onUp: card.body.stepBreak(1)
        }
    }
    SettingRow {
        width: card.width
        title: "Long break"
        detail: "After every 4th tree."
        StepControl {
            objectName: "longBreakStepper"
            text: card.body.longBreakMinutes + " min"
            onDown: card.body.stepLongBreak(-1)
            onUp: card.body.stepLongBreak(1)
        }
    }
    SwitchRow {
        objectName: "autoBreakRow"
        width: card.width
        title: "Start breaks by themselves"
        detail: "Off, the corvel offers a break instead."
        checked: card.body.autoBreak
        onToggled: on => card.body.setAutoBreak(on)
    }
    HairLine {}
    SettingRow {
        width: card.width
        title: "Sound while you focus"
        detail: "Soft sounds made on your computer. They stop when the session ends."
        PressStyle {
            id: soundButton
            objectName: "soundMenu"
            contentItem: Text {
                text: card.body.soundTitle
                font: Typo.make(13, 600)
                color: Ink.text
            }
            onClicked: sounds.popup(soundButton, 0, soundButton.height)
            Basic.Menu {
                id: sounds
                Repeater {
                    model: [{ raw: "off", title: "Sound off" }, { raw: "rain", title: "Rain" },
                            { raw: "brown", title: "Brown noise" }, { raw: "pink", title: "Pink noise" },
                            { raw: "wind", title: "Wind" }]
                    Basic.MenuItem {
                        required property var modelData
                        text: modelData.title
                        onTriggered: card.body.setSound(modelData.raw)
                    }
                }
            }
        }
    }
    SettingRow {
        objectName: "volumeRow"
        visible: card.body.soundTitle !== "Sound off"
        width: card.width
        title: "Volume"
        Basic.Slider {
            width: 160
            from: 0
            to: 1
            value: card.body.volume
            onMoved: card.body.setVolume(value)
        }
    }
    HairLine {}
    SwitchRow {
        objectName: "remindersRow"
        width: card.width
        title: "Remind me to plant a tree"
        detail: "Up to 3 times a day, and only when no tree has grown yet."
        checked: card.body.reminders.length > 0
        onToggled: on => card.body.setRemindersOn(on)
    }
    Repeater {
        model: card.body.reminders
        SettingRow {
            id: reminder
            required property int index
            required property int modelData
            objectName: "reminderRow"
            width: card.width
            title: index === 0 ? "Remind at" : "And at"
            Row {
                spacing: 8
                MinutePicker {
                    anchors.verticalCenter: parent.verticalCenter
                    minutes: reminder.modelData
                    onEdited: minutes => card.body.setReminder(reminder.index, minutes)
                }
                PressStyle {
                    objectName: "removeReminder"
                    width: 24
                    height: 24
                    Accessible.name: "Remove this time"
                    contentItem: Item {
                        SystemGlyph {
                            anchors.centerIn: parent
                            name: "xmark"
                            size: 10
                            weight: 700
                            color: Ink.dim
                        }
                    }
                    onClicked: card.body.removeReminder(reminder.index)
                }
            }
        }
    }
    MainButton {
        objectName: "addReminder"
        visible: card.body.reminders.length > 0 && card.body.reminders.length < 3
        title: "Add a time"
        symbol: "plus"
        style: MainButtonStyle.Quiet
        compact: true
        onClicked: card.body.addReminder()
    }
}

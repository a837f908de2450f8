pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import QtQuick

// The Home section: the greeting, quick actions, a quick note, the four
// tiles of the day, the live agent sessions and a tip. Its own state (the
// note row, its text, the "Saved" flag) goes with the page.
MainPage {
    id: page
    objectName: "homeSection"
    required property MainContext context

    readonly property HomeModel home: home
    // The tiles' values as plain objects.
    readonly property var ev: home.event
    readonly property var todo: home.tasks
    readonly property var today: home.focus
    readonly property var used: home.usage
    readonly property var agentsNow: home.agents

    title: home.greeting
    subtitle: home.subtitle
    maxWidth: 1e9
    side: 32

    HomeModel {
        id: home
        context: page.context
    }
    Field { id: noteOpen; value: false }
    Field { id: noteText; value: "" }
    Field { id: noteSaved; value: false }

    Component.onCompleted: home.appear()

    function saveNote() {
        if (!home.saveNote(noteText.value))
            return
        noteText.value = ""
        noteSaved.value = true
        savedReset.restart()
    }
    Timer {
        id: savedReset
        objectName: "savedReset"
        interval: 1600
        onTriggered: noteSaved.value = false
    }

    trailing: Row {
        spacing: 10
        StreakChip {
            anchors.verticalCenter: parent.verticalCenter
            streak: page.context.garden.currentStreak
        }
    }

    Column {
        objectName: "homeCards"
        width: parent.width
        spacing: 14

        // Today's tree and goals.
        GardenHeroCard {
            width: parent.width
            garden: page.context.garden
            onStartFocus: home.startFocusIfIdle()
        }

        // The actions row.
        Row {
            objectName: "homeActions"
            spacing: 10
            MainButton {
                objectName: "openCorvel"
                title: "Open corvel"
                symbol: "capsule.fill"
                style: MainButtonStyle.Primary
                onClicked: page.context.openCorvel()
            }
            MainButton {
                objectName: "focusButton"
                title: home.focusIdle ? "Start focus" : home.stopArmed ? "Give up?" : "Stop focus"
                symbol: home.focusIdle ? "scope" : "stop.fill"
                onClicked: home.startOrStop()
            }
            MainButton {
                objectName: "newNote"
                title: "New note"
                symbol: "note.text.badge.plus"
                onClicked: {
                    noteOpen.value = !noteOpen.value
                    if (noteOpen.value)
                        noteField.forceActiveFocus()
                }
            }
            MainButton {
                objectName: "customizeCorvel"
                title: "Customize corvel"
                symbol: "slider.horizontal.3"
                onClicked: page.context.select(MainSection.Corvel)
            }
        }

        // The quick note.
        Card {
            objectName: "noteCard"
            visible: noteOpen.value
            width: parent.width
            Item {
                width: parent.width
                height: 28
                TextInput {
                    id: noteField
                    objectName: "noteField"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - saveRow.width - 10
                    text: noteText.value
                    onTextEdited: noteText.value = text
                    font: Typo.make(14, 400)
                    color: Ink.text
                    clip: true
                    onAccepted: page.saveNote()
                    Text {
                        visible: noteField.text === ""
                        text: "Write a note"
                        font: noteField.font
                        color: Ink.faint
                    }
                }
                Row {
                    id: saveRow
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Text {
                        objectName: "noteSaved"
                        visible: noteSaved.value
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Saved"
                        font: Typo.make(12, 600)
                        color: Colors.accent
                    }
                    MainButton {
                        objectName: "saveNote"
                        title: "Save"
                        style: MainButtonStyle.Primary
                        compact: true
                        onClicked: page.saveNote()
                    }
                }
            }
        }

        // Today at a glance.
        Column {
            objectName: "glance"
            width: parent.width
            spacing: 10
            CardLabel { caption: "Today at a glance" }
            Row {
                id: tiles
                width: parent.width
                spacing: 12
                readonly property real tileWidth: (width - 3 * spacing) / 4
                readonly property real tileHeight: Math.max(eventTile.implicitHeight, taskTile.implicitHeight,
                                                            focusTile.implicitHeight, usageTile.implicitHeight)
                HomeTile {
                    id: eventTile
                    objectName: "eventTile"
                    width: tiles.tileWidth
                    height: tiles.tileHeight
                    symbol: "calendar"
                    tint: Colors.accent
                    title: "Next event"
                    Text {
                        objectName: "eventTitle"
                        width: parent.width
                        text: page.ev.title
                        font: Typo.make(16, 700)
                        color: Ink.text
                        wrapMode: Text.WordWrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                    Text {
                        objectName: "eventDetail"
                        visible: page.ev.kind !== "off"
                        text: page.ev.detail
                        font: Typo.make(12.5, 400)
                        color: page.ev.live ? Colors.lime : Ink.dim
                    }
                    MainButton {
                        objectName: "allowCalendar"
                        visible: page.ev.kind === "off"
                        title: "Allow access"
                        compact: true
                        onClicked: home.allowCalendar()
                    }
                }
                HomeTile {
                    id: taskTile
                    objectName: "taskTile"
                    width: tiles.tileWidth
                    height: tiles.tileHeight
                    symbol: "checklist"
                    tint: Colors.lime
                    title: "Tasks due"
                    Text {
                        objectName: "taskCount"
                        visible: page.todo.allowed === true
                        text: visible ? String(page.todo.count) : ""
                        font: Typo.make(30, 700, true)
                        color: Ink.text
                    }
                    Text {
                        objectName: "taskDetail"
                        visible: page.todo.allowed === true
                        text: visible ? page.todo.detail : ""
                        font: Typo.make(12.5, 400)
                        color: page.todo.overdue ? Colors.coral : Ink.dim
                    }
                    Text {
                        visible: page.todo.allowed !== true
                        text: "Reminders is off"
                        font: Typo.make(16, 700)
                        color: Ink.text
                    }
                    MainButton {
                        objectName: "allowReminders"
                        visible: page.todo.allowed !== true
                        title: "Allow access"
                        compact: true
                        onClicked: home.allowReminders()
                    }
                }
                HomeTile {
                    id: focusTile
                    objectName: "focusTile"
                    width: tiles.tileWidth
                    height: tiles.tileHeight
                    symbol: "scope"
                    tint: Colors.plum
                    title: "Focus today"
                    Text {
                        objectName: "focusMinutes"
                        text: page.today.minutes
                        font: Typo.make(30, 700, true)
                        color: Ink.text
                    }
                    Text {
                        objectName: "focusDetail"
                        width: parent.width
                        text: page.today.detail
                        font: Typo.make(12.5, 400)
                        color: Ink.dim
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        width: parent.width
                        height: 5
                        radius: 2.5
                        color: Qt.rgba(1, 1, 1, 0.1)
                        Rectangle {
                            objectName: "focusBar"
                            width: parent.width * page.today.fraction
                            height: parent.height
                            radius: 2.5
                            color: Colors.plum
                        }
                    }
                }
                HomeTile {
                    id: usageTile
                    objectName: "usageTile"
                    width: tiles.tileWidth
                    height: tiles.tileHeight
                    symbol: "clock.fill"
                    tint: Colors.sun
                    title: "Usage today"
                    Text {
                        objectName: "usageToday"
                        text: page.used.today
                        font: Typo.make(30, 700, true)
                        color: Ink.text
                    }
                    Text {
                        objectName: "usageWeek"
                        text: page.used.week
                        font: Typo.make(12.5, 400)
                        color: Ink.dim
                    }
                }
            }
        }

        GardenGrid {
            width: parent.width
            garden: page.context.garden
        }

        AnalyticsView {
            width: parent.width
            garden: page.context.garden
        }

        // The agents and the tip of the day.
        Row {
            id: lower
            width: parent.width
            spacing: 14
            Rectangle {
                objectName: "agentsCard"
                width: (lower.width - 14) / 2
                height: Math.max(170, agentsColumn.implicitHeight + 32, tipColumn.implicitHeight + 32)
                radius: 16
                color: Ink.card
                border.width: 1
                border.color: Ink.line
                Column {
                    id: agentsColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12
                    CardLabel { caption: "Agents" }
                    Row {
                        spacing: 8
                        Rectangle {
                            objectName: "agentsDot"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 9
                            height: 9
                            radius: 4.5
                            color: page.agentsNow.dot === "sun" ? Colors.sun
                                   : page.agentsNow.dot === "accent" ? Colors.accent : Qt.rgba(1, 1, 1, 0.25)
                        }
                        Text {
                            objectName: "agentsSummary"
                            text: page.agentsNow.summary
                            font: Typo.make(15, 600)
                            color: Ink.text
                        }
                    }
                    Text {
                        objectName: "agentsTools"
                        width: parent.width
                        text: page.agentsNow.tools
                        font: Typo.make(12.5, 400)
                        color: Ink.dim
                        wrapMode: Text.WordWrap
                    }
                    Repeater {
                        model: page.agentsNow.sessions
                        delegate: Row {
                            id: session
                            required property var modelData
                            objectName: "agentSession"
                            spacing: 8
                            Rectangle {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 7
                                height: 7
                                radius: 3.5
                                color: session.modelData.status === "working" ? Colors.accent
                                       : session.modelData.status === "needsInput" ? Colors.orange
                                       : session.modelData.status === "done" ? Colors.green : Colors.gray
                            }
                            Text {
                                text: session.modelData.project
                                font: Typo.make(12.5, 600)
                                color: Ink.text
                            }
                            Text {
                                text: session.modelData.step
                                font: Typo.make(12, 400)
                                color: Ink.dim
                                elide: Text.ElideRight
                            }
                        }
                    }
                    MainButton {
                        objectName: "agentsOpenCorvel"
                        title: "Open corvel"
                        symbol: "capsule.fill"
                        compact: true
                        onClicked: page.context.openCorvel()
                    }
                }
            }
            Rectangle {
                objectName: "tipCard"
                width: (lower.width - 14) / 2
                height: Math.max(170, agentsColumn.implicitHeight + 32, tipColumn.implicitHeight + 32)
                radius: 16
                color: Ink.card
                border.width: 1
                border.color: Ink.line
                Column {
                    id: tipColumn
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 10
                    CardLabel { caption: "What's new and tips" }
                    Text {
                        text: "Quelby now has a home on your computer"
                        font: Typo.make(15, 600)
                        color: Ink.text
                    }
                    Text {
                        width: parent.width
                        text: "This window holds your account, corvel layout, agents and settings. The corvel still lives at the top of the screen."
                        font: Typo.make(12.5, 400)
                        color: Ink.dim
                        wrapMode: Text.WordWrap
                    }
                    HairLine {}
                    Row {
                        width: parent.width
                        spacing: 9
                        SystemGlyph {
                            name: "lightbulb.fill"
                            size: 13
                            color: Colors.sun
                        }
                        Text {
                            objectName: "tipText"
                            width: parent.width - 22
                            text: home.tip
                            font: Typo.make(12.5, 500)
                            color: Ink.text
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }
        }
    }
}

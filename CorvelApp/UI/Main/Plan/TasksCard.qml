pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import QtQuick

// The tasks card: "Tasks" with the five tabs, the quick-add line, and the
// selected tab's list (Today with the reminders switch, Upcoming by day,
// Inbox, the Board, Done). Only the selected tab's list is built.
Column {
    id: card
    required property PlanSectionModel body
    required property Field tab
    required property Field draft

    readonly property int current: Number(tab.value)

    spacing: 14

    Item {
        width: parent.width
        height: Math.max(tasksLabel.implicitHeight, tabs.implicitHeight)
        CardLabel {
            id: tasksLabel
            anchors.verticalCenter: parent.verticalCenter
            caption: "Tasks"
        }
        SegmentSwitch {
            id: tabs
            objectName: "taskTabs"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            options: [
                { value: PlanSectionModel.Today, title: "Today" },
                { value: PlanSectionModel.Upcoming, title: "Upcoming" },
                { value: PlanSectionModel.Inbox, title: "Inbox" },
                { value: PlanSectionModel.Board, title: "Board" },
                { value: PlanSectionModel.Done, title: "Done" }
            ]
            selection: card.current
            onPicked: value => card.tab.value = value
        }
    }

    QuickField {
        objectName: "taskField"
        width: parent.width
        field: card.draft
        placeholder: "Add a task, like Pay rent tomorrow 5pm #home !high every month"
        onSubmitted: {
            if (card.body.addTask(String(card.draft.value)))
                card.draft.value = ""
        }
    }

    // The selected tab's list, made alone. A one-row Repeater makes it rather
    // than a Loader: this Qt cannot make a component bound to this document in
    // a Loader (the same holds for the other made-on-demand parts below).
    Repeater {
        objectName: "tabContent"
        model: 1
        delegate: card.current === PlanSectionModel.Upcoming ? upcomingList
                : card.current === PlanSectionModel.Inbox ? inboxList
                : card.current === PlanSectionModel.Board ? boardView
                : card.current === PlanSectionModel.Done ? doneList
                : todayList
    }

    component PlannerLine: TaskLine {
        id: plannerLine
        required property PlanSectionModel body
        required property string key
        required property string taskId
        required title
        required due
        required overdue
        required priority
        required tags
        required done
        objectName: "line:" + key
        width: parent ? parent.width : 0
        onToggled: plannerLine.body.toggle(key)
        TaskMenu { body: plannerLine.body; taskId: plannerLine.taskId }
    }

    Component {
        id: todayList
        Column {
            objectName: "todayList"
            width: card.width
            move: Transition { MotionAnimation { properties: "y"; curve: Motion.snappy } }
            spacing: 4
            // The reminders row: the switch when the lists can be read, else a way to allow them.
            Item {
                objectName: "remindersRow"
                width: parent.width
                height: Math.max(remindersText.implicitHeight, 28) + 4
                Row {
                    spacing: 10
                    height: parent.height - 4
                    SystemGlyph {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "list.bullet.rectangle"
                        size: 12
                        weight: 600
                        color: Ink.faint
                    }
                    Text {
                        id: remindersText
                        objectName: "remindersText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: card.body.remindersAllowed ? "Show reminders due today" : "Reminders is off"
                        font: Typo.make(12.5, 400)
                        color: Ink.dim
                    }
                    PlanToggle {
                        objectName: "remindersSwitch"
                        visible: card.body.remindersAllowed
                        anchors.verticalCenter: parent.verticalCenter
                        small: true
                        checked: card.body.showReminders
                        name: "Show reminders due today"
                        onToggled: on => card.body.showReminders = on
                    }
                    MainButton {
                        objectName: "allowReminders"
                        visible: !card.body.remindersAllowed
                        anchors.verticalCenter: parent.verticalCenter
                        title: "Allow access"
                        style: MainButtonStyle.Secondary
                        compact: true
                        onClicked: card.body.requestAccess()
                    }
                }
            }
            PlanListEmpty {
                visible: card.body.today.count === 0
                title: "Nothing due today."
                subtitle: "Add a task above, or enjoy the quiet."
            }
            Repeater {
                model: card.body.today
                delegate: TaskLine {
                    id: todayLine
                    required property string key
                    required property string taskId
                    required title
                    required due
                    required overdue
                    required priority
                    required tags
                    required source
                    objectName: "line:" + key
                    width: parent ? parent.width : 0
                    onToggled: card.body.toggle(key)
                    // A reminder has no menu: its list is where it is changed.
                    Repeater {
                        model: todayLine.taskId !== "" ? 1 : 0
                        TaskMenu { body: card.body; taskId: todayLine.taskId }
                    }
                }
            }
        }
    }

    Component {
        id: upcomingList
        Column {
            objectName: "upcomingList"
            width: card.width
            move: Transition { MotionAnimation { properties: "y"; curve: Motion.snappy } }
            spacing: 10
            PlanListEmpty {
                visible: card.body.upcoming.count === 0
                title: "Nothing coming up."
                subtitle: "Tasks with a date in the next week show here."
            }
            Repeater {
                model: card.body.upcoming
                delegate: Item {
                    id: upcomingRow
                    required property bool header
                    required property string title
                    required property var model
                    width: parent ? parent.width : 0
                    implicitHeight: childrenRect.height
                    height: implicitHeight
                    Repeater {
                        model: 1
                        delegate: upcomingRow.header ? dayHeader : upcomingLine
                    }
                    Component {
                        id: dayHeader
                        Text {
                            objectName: "dayHeader"
                            width: upcomingRow.width
                            topPadding: 4
                            text: upcomingRow.title
                            textFormat: Text.PlainText
                            font: Typo.make(12, 700)
                            color: Ink.faint
                        }
                    }
                    Component {
                        id: upcomingLine
                        PlannerLine {
                            width: upcomingRow.width
                            body: card.body
                            key: upcomingRow.model.key
                            taskId: upcomingRow.model.taskId
                            title: upcomingRow.model.title
                            due: upcomingRow.model.due
                            overdue: upcomingRow.model.overdue
                            priority: upcomingRow.model.priority
                            tags: upcomingRow.model.tags
                            done: upcomingRow.model.done
                        }
                    }
                }
            }
        }
    }

    Component {
        id: inboxList
        Column {
            objectName: "inboxList"
            width: card.width
            move: Transition { MotionAnimation { properties: "y"; curve: Motion.snappy } }
            spacing: 4
            PlanListEmpty {
                visible: card.body.inbox.count === 0
                title: "Inbox is empty."
                subtitle: "Tasks without a date land here."
            }
            Repeater {
                model: card.body.inbox
                delegate: PlannerLine { body: card.body }
            }
        }
    }

    Component {
        id: doneList
        Column {
            objectName: "doneList"
            width: card.width
            move: Transition { MotionAnimation { properties: "y"; curve: Motion.snappy } }
            spacing: 4
            PlanListEmpty {
                visible: card.body.done.count === 0
                title: "Nothing finished yet."
                subtitle: "Completed tasks stay here for a while."
            }
            Repeater {
                model: card.body.done
                delegate: PlannerLine { body: card.body }
            }
        }
    }

    Component {
        id: boardView
        TaskBoard { width: card.width; body: card.body }
    }
}

pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The panel's plan page: quick add in plain words with the chips of what it
// understood, the Today / Upcoming / Inbox tabs over their lists, and in
// place of all that the editor of the task a row opened. A development
// start ("--mail-tab") shows the unread mail instead of a list.
Item {
    id: page
    property PlannerStore planner: null
    property MailState mail: null
    // Whether the page shows in the panel (its live texts follow the clock).
    property bool live: true

    // The mail list's Connect Google or Reconnect.
    signal accountWanted()

    readonly property alias nav: nav
    readonly property alias draft: draft
    readonly property alias made: made
    readonly property alias parts: parts

    // The header's add button: back to the lists, the cursor in quick add.
    function startAdding() {
        nav.selected = ""
        addField.forceActiveFocus()
    }

    PlanNav { id: nav }
    Draft { id: draft }
    PlanMade { id: made }
    PlanPageModel {
        id: parts
        planner: page.planner
        mail: page.mail
        onCue: name => Kit.playCue(name)
    }
    // Overdue colours and due texts follow the clock.
    Timer {
        interval: 30000
        repeat: true
        running: page.live && page.visible
        onTriggered: parts.refresh()
    }

    readonly property bool editing: nav.selected !== "" && page.planner !== null && parts.exists(nav.selected)
                                    && (page.planner.count, true)

    // Made only while it shows. A one-row Repeater makes it rather than a
    // Loader: this Qt cannot make a component bound to this document in a
    // Loader (the same for the mail list below).
    Repeater {
        objectName: "taskEditorLoader"
        model: page.editing ? 1 : 0
        TaskDetail {
            objectName: "taskDetail"
            anchors.fill: page
            planner: page.planner
            taskId: nav.selected
            onClose: nav.selected = ""
        }
    }

    Column {
        id: lists
        objectName: "planLists"
        visible: !page.editing
        anchors.fill: parent
        spacing: 6

        HubField {
            id: field
            objectName: "quickAdd"
            width: parent.width
            symbol: "plus.circle.fill"
            tint: Colors.accent
            readonly property bool hasText: parts.hasText(draft.text)

            TextInput {
                id: addField
                objectName: "quickAddInput"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (chips.visible ? chips.width + 8 : 0)
                text: draft.text
                onTextEdited: draft.text = text
                font: Typo.body
                color: Colors.label
                selectionColor: Colors.accent
                clip: true
                onAccepted: {
                    if (parts.submit(draft.text))
                        draft.text = ""
                }
                Text {
                    objectName: "quickAddPlaceholder"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: addField.text === ""
                    text: qsTr("Add a task, try: Pay rent fri 5pm")
                    font: Typo.body
                    color: Colors.tertiary
                }
            }
            QuickChips {
                id: chips
                objectName: "quickChips"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                items: field.hasText ? parts.preview(draft.text) : []
                opacity: field.hasText ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { MotionAnimation { curve: Motion.snappy } }
            }
        }

        // Why what is added here may not be kept (a held tasks folder, a
        // failed save), over every tab whether or not its list is empty.
        Row {
            id: errorLine
            visible: page.planner !== null && page.planner.error !== ""
            width: parent.width
            leftPadding: 6
            rightPadding: 6
            spacing: 6
            SystemGlyph {
                id: errorGlyph
                y: 1
                name: "exclamationmark.triangle.fill"
                size: 11
                weight: 600
                color: Colors.orange
            }
            Text {
                objectName: "planError"
                width: errorLine.width - errorLine.leftPadding - errorLine.rightPadding - errorGlyph.width
                       - errorLine.spacing
                text: page.planner ? page.planner.error : ""
                font: Typo.footnote
                color: Colors.orange
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }

        HubSegments {
            objectName: "planTabs"
            width: parent.width
            items: [
                { id: PlanNav.Today, title: qsTr("Today"), badge: parts.today.tasks },
                { id: PlanNav.Upcoming, title: qsTr("Upcoming"), badge: parts.upcoming.tasks },
                { id: PlanNav.Inbox, title: qsTr("Inbox"), badge: parts.inbox.tasks }
            ]
            selected: nav.view
            onPick: id => nav.pick(id)
        }

        Item {
            objectName: "planContent"
            width: parent.width
            height: parent.height - field.height - 28 - 2 * parent.spacing
                    - (errorLine.visible ? errorLine.height + parent.spacing : 0)

            TaskList {
                objectName: "todayList"
                parts: page.parts
                nav: page.nav
                visible: nav.view === PlanNav.Today
                list: parts.today
                emptySymbol: "checkmark.circle.fill"
                emptyTitle: qsTr("Nothing due today")
                emptySubtitle: qsTr("Add one above.")
            }
            TaskList {
                objectName: "upcomingList"
                parts: page.parts
                nav: page.nav
                visible: nav.view === PlanNav.Upcoming
                list: parts.upcoming
                emptySymbol: "calendar"
                emptyTitle: qsTr("Nothing coming up this week")
                emptySubtitle: qsTr("Try: Dentist friday 3pm")
            }
            TaskList {
                objectName: "inboxList"
                parts: page.parts
                nav: page.nav
                visible: nav.view === PlanNav.Inbox
                list: parts.inbox
                emptySymbol: "tray"
                emptyTitle: qsTr("Inbox is empty")
                emptySubtitle: qsTr("Tasks without a date land here.")
            }
            Repeater {
                objectName: "mailListLoader"
                model: nav.view === PlanNav.Mail ? 1 : 0
                MailList {
                    objectName: "mailList"
                    anchors.fill: parent
                    parts: page.parts
                    made: page.made
                    onAccountWanted: page.accountWanted()
                }
            }
        }
    }

    component TaskList: Item {
        id: taskList
        property PlanTaskList list: null
        property PlanPageModel parts: null
        property PlanNav nav: null
        property string emptySymbol: ""
        property string emptyTitle: ""
        property string emptySubtitle: ""
        anchors.fill: parent

        HubGroup {
            objectName: "emptyState"
            visible: taskList.list !== null && taskList.list.tasks === 0
            width: parent.width
            HubEmpty {
                width: parent.width
                symbol: taskList.emptySymbol
                title: taskList.emptyTitle
                subtitle: taskList.emptySubtitle
                tint: Colors.accent
            }
        }
        Rectangle {
            visible: taskList.list !== null && taskList.list.tasks > 0
            anchors.fill: parent
            radius: 14
            color: Colors.fill3
            ListView {
                id: view
                objectName: "rows"
                anchors.fill: parent
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: taskList.list
                reuseItems: true
                add: Transition {
                    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: Motion.snappy.duration; easing: Motion.snappy.easing }
                }
                remove: Transition {
                    NumberAnimation { property: "x"; to: -40; duration: Motion.snappy.duration; easing: Motion.snappy.easing }
                    NumberAnimation { property: "opacity"; to: 0; duration: Motion.snappy.duration; easing: Motion.snappy.easing }
                }
                displaced: Transition {
                    NumberAnimation { properties: "x,y"; duration: Motion.snappy.duration; easing: Motion.snappy.easing }
                }
                delegate: Item {
                    id: entry
                    required property bool header
                    required property string taskId
                    required property string title
                    required property bool checked
                    required property bool done
                    required property color tint
                    required property var chips
                    required property bool inbox
                    width: ListView.view.width
                    height: header ? headerText.implicitHeight + 10 : 32
                    Text {
                        id: headerText
                        objectName: "dayHeader"
                        visible: entry.header
                        x: 14
                        y: 8
                        text: entry.header ? entry.title : ""
                        readonly property font base: Typo.make(10.5, 700)
                        font.family: base.family
                        font.pointSize: base.pointSize
                        font.weight: base.weight
                        font.letterSpacing: 0.5
                        color: Colors.tertiary
                    }
                    PlanRow {
                        objectName: "row:" + entry.title
                        visible: !entry.header
                        width: parent.width
                        height: 32
                        taskId: entry.taskId
                        title: entry.title
                        checked: entry.checked
                        done: entry.done
                        tint: entry.tint
                        chips: entry.chips
                        inbox: entry.inbox
                        onTick: taskList.parts.tick(entry.taskId)
                        onOpen: taskList.nav.selected = entry.taskId
                        onSchedule: tomorrow => taskList.parts.schedule(entry.taskId, tomorrow)
                    }
                }
            }
        }
    }
}

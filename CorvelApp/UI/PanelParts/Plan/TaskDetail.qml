pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick
import QtQuick.Controls as Controls

// The editor of one task in the plan page: title, link and delete on top;
// status, due day, priority and repetition, tags, the checklist and notes
// below. Typing is saved a moment after it stops and when the editor goes;
// clicks are saved at once (TaskEdit).
Item {
    id: detail
    property PlannerStore planner: null
    property string taskId: ""
    signal close()

    readonly property alias edit: edit

    TaskEdit {
        id: edit
        planner: detail.planner
        taskId: detail.taskId
    }

    Column {
        anchors.fill: parent
        spacing: 6

        Row {
            id: topRow
            objectName: "topRow"
            width: parent.width
            height: 32
            spacing: 6

            PressStyle {
                objectName: "backButton"
                width: 26
                height: 32
                pressScale: 0.9
                sound: "tap"
                Accessible.name: qsTr("Back")
                HelpTip.visible: hovered
                HelpTip.text: qsTr("Back")
                onClicked: detail.close()
                contentItem: Item {
                    SystemGlyph { anchors.centerIn: parent; name: "chevron.left"; size: 13; weight: 700; color: Colors.secondary }
                }
            }
            TextInput {
                id: titleField
                objectName: "titleField"
                anchors.verticalCenter: parent.verticalCenter
                width: topRow.width - 26 - 28 - (linkChip.visible ? linkChip.width + topRow.spacing : 0) - 2 * topRow.spacing
                text: edit.title
                onTextEdited: edit.title = text
                font: Typo.title
                color: Colors.label
                selectionColor: Colors.accent
                clip: true
                // A long title shows from its start.
                Component.onCompleted: cursorPosition = 0
                Text {
                    visible: titleField.text === ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Title")
                    font: Typo.title
                    color: Colors.tertiary
                }
            }
            HubChip {
                id: linkChip
                objectName: "linkChip"
                anchors.verticalCenter: parent.verticalCenter
                visible: edit.hasLink
                title: qsTr("Link")
                symbol: "arrow.up.forward"
                chipHeight: 26
                onClicked: edit.openLink()
            }
            PressStyle {
                objectName: "deleteButton"
                width: 28
                height: 32
                pressScale: 0.9
                sound: "tap"
                Accessible.name: qsTr("Delete task")
                HelpTip.visible: hovered
                HelpTip.text: qsTr("Delete task")
                onClicked: {
                    edit.remove()
                    detail.close()
                }
                contentItem: Item {
                    SystemGlyph { anchors.centerIn: parent; name: "trash.fill"; size: 12; weight: 600; color: Colors.coral }
                }
            }
        }

        Flickable {
            objectName: "detailScroll"
            width: parent.width
            height: parent.height - topRow.height - parent.spacing
            contentHeight: body.implicitHeight + 4
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: body
                width: parent.width
                spacing: 8

                FieldRow {
                    label: qsTr("Status")
                    Row {
                        spacing: 4
                        Repeater {
                            model: [{ s: 0, title: qsTr("To do"), tint: Colors.gray },
                                    { s: 1, title: qsTr("Doing"), tint: Colors.accent },
                                    { s: 2, title: qsTr("Done"), tint: Colors.green }]
                            delegate: Pill {
                                required property var modelData
                                objectName: "status" + modelData.s
                                title: modelData.title
                                on: edit.status === modelData.s
                                tint: modelData.tint
                                onClicked: edit.setStatus(modelData.s)
                            }
                        }
                    }
                }
                FieldRow {
                    label: qsTr("Due")
                    Row {
                        spacing: 4
                        Pill { objectName: "dueToday"; title: qsTr("Today"); on: edit.dueToday; onClicked: edit.scheduleOn("today") }
                        Pill { objectName: "dueTomorrow"; title: qsTr("Tomorrow"); on: edit.dueTomorrow; onClicked: edit.scheduleOn("tomorrow") }
                        Pill { objectName: "dueNextWeek"; title: qsTr("Next week"); on: edit.dueNextWeek; onClicked: edit.scheduleOn("nextWeek") }
                        Pill { objectName: "dueOther"; visible: edit.dueOther; title: edit.otherDay; on: true }
                        Pill { objectName: "dueNone"; title: qsTr("None"); on: edit.dueNone; onClicked: edit.scheduleOn("none") }
                    }
                }
                FieldRow {
                    id: priorityRow
                    label: qsTr("Priority")
                    Item {
                        width: priorityRow.width - 58
                        height: 24
                        Row {
                            objectName: "priorityDots"
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 5
                            Repeater {
                                model: 5
                                delegate: PressStyle {
                                    id: dot
                                    required property int index
                                    readonly property color tint: edit.priorityColor(index)
                                    readonly property string name: edit.priorityName(index)
                                    objectName: "priority" + index
                                    width: 20
                                    height: 20
                                    pressScale: 0.88
                                    sound: "tap"
                                    Accessible.name: qsTr("Priority %1").arg(name)
                                    HelpTip.visible: hovered
                                    HelpTip.text: name
                                    onClicked: edit.setPriority(index)
                                    contentItem: Item {
                                        Rectangle {
                                            anchors.centerIn: parent
                                            width: 14; height: 14; radius: 7
                                            color: "transparent"
                                            border.width: 1.5
                                            border.color: dot.tint
                                        }
                                        Rectangle {
                                            anchors.centerIn: parent
                                            visible: dot.index > 0
                                            width: 8; height: 8; radius: 4
                                            color: dot.tint
                                        }
                                        Rectangle {
                                            objectName: "selectedRing"
                                            anchors.centerIn: parent
                                            visible: edit.priority === dot.index
                                            width: 20; height: 20; radius: 10
                                            color: "transparent"
                                            border.width: 1.5
                                            border.color: "white"
                                        }
                                    }
                                }
                            }
                        }
                        PressStyle {
                            id: repeatButton
                            objectName: "repeatMenuButton"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            sound: "tap"
                            onClicked: repeatMenu.popup()
                            contentItem: Item {
                                implicitWidth: repeatLabel.implicitWidth + 20
                                implicitHeight: 24
                                Row {
                                    id: repeatLabel
                                    anchors.centerIn: parent
                                    spacing: 4
                                    SystemGlyph {
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: "repeat"; size: 10; weight: 700
                                        color: edit.recurrence >= 0 ? Colors.label : Colors.secondary
                                    }
                                    Text {
                                        objectName: "repeatTitle"
                                        anchors.verticalCenter: parent.verticalCenter
                                        text: edit.repeatTitle
                                        font: Typo.footnote
                                        color: edit.recurrence >= 0 ? Colors.label : Colors.secondary
                                    }
                                }
                            }
                            background: Rectangle {
                                radius: height / 2
                                color: edit.recurrence >= 0 ? Qt.rgba(Colors.purple.r, Colors.purple.g, Colors.purple.b, 0.4) : Colors.fill3
                            }
                            Controls.Menu {
                                id: repeatMenu
                                objectName: "repeatMenu"
                                Controls.MenuItem { text: qsTr("None"); onTriggered: edit.setRepeat(-1) }
                                Repeater {
                                    model: [qsTr("Every day"), qsTr("Every weekday"), qsTr("Every week"), qsTr("Every month")]
                                    Controls.MenuItem {
                                        required property string modelData
                                        required property int index
                                        text: modelData
                                        onTriggered: edit.setRepeat(index)
                                    }
                                }
                            }
                        }
                    }
                }
                FieldRow {
                    id: tagsRow
                    label: qsTr("Tags")
                    Rectangle {
                        width: tagsRow.width - 58
                        height: 24
                        radius: 12
                        color: Colors.fill3
                        TextInput {
                            id: tagsField
                            objectName: "tagsField"
                            anchors.fill: parent
                            anchors.leftMargin: 10
                            anchors.rightMargin: 10
                            verticalAlignment: TextInput.AlignVCenter
                            text: edit.tagsText
                            onTextEdited: edit.tagsText = text
                            font: Typo.small
                            color: Colors.label
                            clip: true
                            Text {
                                visible: tagsField.text === ""
                                anchors.verticalCenter: parent.verticalCenter
                                text: qsTr("work, home")
                                font: Typo.small
                                color: Colors.tertiary
                            }
                        }
                    }
                }

                Column {
                    objectName: "subtasks"
                    width: parent.width
                    spacing: 2
                    Repeater {
                        model: edit.subtasks
                        delegate: MouseArea {
                            id: subRow
                            required property var modelData
                            objectName: "subtask:" + modelData.title
                            width: parent ? parent.width : 0
                            height: 24
                            onClicked: edit.toggleSubtask(modelData.id)
                            Row {
                                x: 10
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                SystemGlyph {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: subRow.modelData.done ? "checkmark.circle.fill" : "circle"
                                    size: 14; weight: 600
                                    color: subRow.modelData.done ? Colors.accent : Colors.secondary
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: subRow.width - 42
                                    text: subRow.modelData.title
                                    textFormat: Text.PlainText
                                    font.family: Typo.small.family
                                    font.pointSize: Typo.small.pointSize
                                    font.weight: Typo.small.weight
                                    font.strikeout: subRow.modelData.done
                                    color: subRow.modelData.done ? Colors.secondary : Colors.label
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                            }
                        }
                    }
                    Rectangle {
                        width: parent.width
                        height: 28
                        radius: 14
                        color: Colors.fill3
                        Row {
                            x: 10
                            width: parent.width - 20
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            SystemGlyph { anchors.verticalCenter: parent.verticalCenter; name: "plus"; size: 11; weight: 700; color: Colors.secondary }
                            TextInput {
                                id: subField
                                objectName: "subtaskField"
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 30
                                text: edit.subDraft
                                onTextEdited: edit.subDraft = text
                                onAccepted: edit.addSubtask()
                                font: Typo.small
                                color: Colors.label
                                clip: true
                                Text {
                                    visible: subField.text === ""
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: qsTr("Add subtask")
                                    font: Typo.small
                                    color: Colors.tertiary
                                }
                            }
                        }
                    }
                }

                Rectangle {
                    width: parent.width
                    height: 64
                    radius: 14
                    color: Colors.fill3
                    Flickable {
                        id: notesScroll
                        anchors.fill: parent
                        anchors.leftMargin: 6
                        anchors.rightMargin: 6
                        anchors.topMargin: 4
                        anchors.bottomMargin: 4
                        contentHeight: notesField.implicitHeight
                        clip: true
                        boundsBehavior: Flickable.StopAtBounds
                        TextEdit {
                            id: notesField
                            objectName: "notesField"
                            width: notesScroll.width
                            leftPadding: 5
                            text: edit.notes
                            onTextChanged: if (text !== edit.notes) edit.notes = text
                            font: Typo.small
                            color: Colors.label
                            selectionColor: Colors.accent
                            wrapMode: TextEdit.Wrap
                        }
                    }
                    Text {
                        objectName: "notesPlaceholder"
                        visible: notesField.text === ""
                        x: 11
                        y: 5
                        text: qsTr("Notes")
                        font: Typo.small
                        color: Colors.tertiary
                    }
                }
            }
        }
    }

    component FieldRow: Row {
        id: fieldRow
        property string label: ""
        width: parent ? parent.width : 0
        height: Math.max(24, childrenRect.height)
        spacing: 6
        Text {
            width: 52
            height: 24
            verticalAlignment: Text.AlignVCenter
            text: fieldRow.label
            font: Typo.footnote
            color: Colors.secondary
        }
    }

    component Pill: PressStyle {
        id: pill
        property string title: ""
        property bool on: false
        property color tint: Colors.accent
        pressScale: 0.94
        sound: "tap"
        Accessible.name: title
        Accessible.checked: on
        contentItem: Item {
            implicitWidth: pillText.implicitWidth + 20
            implicitHeight: 24
            Text {
                id: pillText
                anchors.centerIn: parent
                text: pill.title
                textFormat: Text.PlainText
                font: Typo.footnote
                color: pill.on ? Colors.label : Colors.secondary
            }
        }
        background: Rectangle {
            radius: height / 2
            color: pill.on ? Qt.rgba(pill.tint.r, pill.tint.g, pill.tint.b, 0.4) : Colors.fill3
        }
    }
}

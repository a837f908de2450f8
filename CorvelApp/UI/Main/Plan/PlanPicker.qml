pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import Quelby.Modules
import QtQuick

// The plan card while the day is being planned: a quick-add line whose task
// comes in picked, the candidates to tick, the advice when many are picked,
// the AI planning row, and "Start the day" / "Cancel".
Column {
    id: picker
    required property PlanSectionModel body
    required property DailyPlanState plan
    required property Field draft

    spacing: 12

    Text {
        objectName: "pickerTitle"
        width: parent.width
        text: "Pick what matters today"
        font: Typo.make(20, 700)
        color: Ink.text
        wrapMode: Text.WordWrap
    }

    QuickField {
        objectName: "pickerField"
        width: parent.width
        field: picker.draft
        placeholder: "Add a task, like Call Tovi tomorrow 6pm"
        onSubmitted: {
            if (picker.body.addPick(String(picker.draft.value)))
                picker.draft.value = ""
        }
    }

    Text {
        objectName: "nothingWaiting"
        visible: picker.body.candidates.count === 0
        topPadding: 6
        bottomPadding: 6
        text: "Nothing is waiting. Add a task above."
        font: Typo.make(13.5, 400)
        color: Ink.dim
    }

    Column {
        objectName: "candidates"
        move: Transition { MotionAnimation { properties: "y"; curve: Motion.snappy } }
        visible: picker.body.candidates.count > 0
        width: parent.width
        Repeater {
            model: picker.body.candidates
            delegate: PressStyle {
                id: row
                required property string key
                required property string title
                required property string due
                required property bool overdue
                required property string source
                required property bool on
                objectName: "candidate:" + key
                width: parent ? parent.width : 0
                pressScale: 1
                Accessible.name: title
                Accessible.checkable: true
                Accessible.checked: on
                onClicked: picker.body.togglePick(key)
                contentItem: Item {
                    implicitHeight: 20 + 16
                    CheckCircle {
                        objectName: "candidateCheck"
                        anchors.verticalCenter: parent.verticalCenter
                        on: row.on
                        tint: Colors.lime
                    }
                    Text {
                        objectName: "candidateTitle"
                        x: 32
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, parent.width - x - 8 - trailing.width)
                        text: row.title
                        textFormat: Text.PlainText
                        font: Typo.make(14, 500)
                        color: Ink.text
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Row {
                        id: trailing
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 12
                        Text {
                            objectName: "candidateSource"
                            visible: row.source !== ""
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.source
                            font: Typo.make(11, 600)
                            color: Ink.faint
                        }
                        Text {
                            objectName: "candidateDue"
                            visible: row.due !== ""
                            anchors.verticalCenter: parent.verticalCenter
                            text: row.due
                            textFormat: Text.PlainText
                            font: Typo.make(12, 600)
                            color: row.overdue ? Colors.coral : Ink.dim
                        }
                    }
                }
            }
        }
    }

    Text {
        objectName: "limitNote"
        visible: picker.body.limitNote !== ""
        width: parent.width
        text: picker.body.limitNote
        font: Typo.make(12.5, 400)
        color: Colors.sun
        wrapMode: Text.WordWrap
    }

    AIPlanStatus {
        visible: picker.body.candidates.count > 0 && picker.body.aiReady
        width: parent.width
        body: picker.body
        ai: picker.plan.ai
    }

    Row {
        spacing: 10
        MainButton {
            objectName: "startDay"
            title: "Start the day"
            symbol: "leaf.fill"
            style: MainButtonStyle.Primary
            onClicked: picker.body.startDay()
        }
        MainButton {
            objectName: "cancelPlanning"
            title: "Cancel"
            style: MainButtonStyle.Quiet
            onClicked: picker.body.cancelPlanning()
        }
    }
}

pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import Quelby.Modules
import QtQuick

// Today's plan card: its caption, then by the plan's state the empty state,
// the planned list, the picker, the review, or the choice and voice cards.
Column {
    id: card
    required property PlanSectionModel body
    required property DailyPlanState plan
    required property Field planDraft

    spacing: 14

    CardLabel { caption: "Today's plan" }

    // Empty state: the question, how many wait, and "Plan my day".
    Item {
        objectName: "planEmpty"
        visible: card.body.card === PlanSectionModel.Empty
        width: parent.width
        height: visible ? Math.max(emptyTexts.implicitHeight, planMyDay.implicitHeight) : 0
        Column {
            id: emptyTexts
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - planMyDay.width - 16 - 12
            spacing: 4
            Text {
                objectName: "emptyTitle"
                width: parent.width
                text: "What needs doing today?"
                font: Typo.make(20, 700)
                color: Ink.text
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "emptyWaiting"
                width: parent.width
                text: card.body.waitingText
                textFormat: Text.PlainText
                font: Typo.make(13.5, 400)
                color: Ink.dim
                wrapMode: Text.WordWrap
            }
        }
        MainButton {
            id: planMyDay
            objectName: "planMyDay"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            title: "Plan my day"
            symbol: "sparkles"
            style: MainButtonStyle.Primary
            onClicked: card.body.startPlanning()
        }
    }

    // The planned list: progress, Wrap up and Edit plan, the bar and the entries.
    Column {
        objectName: "plannedList"
        visible: card.body.card === PlanSectionModel.Planned
        width: parent.width
        spacing: 12
        Item {
            width: parent.width
            height: Math.max(progressText.implicitHeight, 28)
            Text {
                id: progressText
                objectName: "progressText"
                anchors.verticalCenter: parent.verticalCenter
                text: card.body.progressText
                font: Typo.make(20, 700)
                color: card.body.allDone ? Colors.lime : Ink.text
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                MainButton {
                    objectName: "wrapUp"
                    visible: card.body.showWrapUp
                    title: "Wrap up"
                    style: MainButtonStyle.Secondary
                    compact: true
                    onClicked: card.body.beginReview()
                }
                MainButton {
                    objectName: "editPlan"
                    title: "Edit plan"
                    style: MainButtonStyle.Quiet
                    compact: true
                    onClicked: card.body.startPlanning()
                }
            }
        }
        ProgressLine {
            objectName: "planProgress"
            width: parent.width
            value: card.body.progress
            tint: Colors.lime
        }
        Column {
            width: parent.width
            Repeater {
                model: card.body.planned
                delegate: PressStyle {
                    id: entry
                    required property string key
                    required property string title
                    required property bool done
                    required property string source
                    objectName: "planned:" + key
                    width: parent ? parent.width : 0
                    enabled: !done
                    pressScale: 1
                    Accessible.name: title
                    onClicked: card.body.toggle(key)
                    contentItem: Item {
                        implicitHeight: 20 + 16
                        CheckCircle {
                            anchors.verticalCenter: parent.verticalCenter
                            on: entry.done
                            tint: Colors.lime
                        }
                        Text {
                            objectName: "plannedTitle"
                            x: 32
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, parent.width - x - 8 - (entrySource.visible ? entrySource.width + 12 : 0))
                            text: entry.title
                            textFormat: Text.PlainText
                            font: Typo.make(14, 500)
                            color: entry.done ? Ink.faint : Ink.text
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            StrikeLine { visible: entry.done }
                        }
                        Text {
                            id: entrySource
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            visible: entry.source !== ""
                            text: entry.source
                            font: Typo.make(11, 600)
                            color: Ink.faint
                        }
                    }
                }
            }
        }
    }

    PlanPicker {
        visible: card.body.card === PlanSectionModel.Picker
        width: parent.width
        body: card.body
        plan: card.plan
        draft: card.planDraft
    }

    PlanReview {
        visible: card.body.card === PlanSectionModel.Review
        width: parent.width
        body: card.body
    }

    PlanChoiceHost {
        visible: card.body.card === PlanSectionModel.Choose || card.body.card === PlanSectionModel.Voice
        width: parent.width
        body: card.body
        plan: card.plan
        voice: card.body.card === PlanSectionModel.Voice
    }
}

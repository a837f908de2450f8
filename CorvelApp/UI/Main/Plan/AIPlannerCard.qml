import Quelby.Kit
import Quelby.Main
import Quelby.Modules
import QtQuick

// The AI planner card: a brain dump that becomes tasks, three one-click jobs
// (schedule the day, the top three, the evening note), today's time blocks,
// the last tip, the evening note, and a question with its answer. Without the
// helper (switched off, or no key) one line says why. Every action starts a
// job of the plan's assistant; the card draws what the assistant publishes.
PanelCard {
    id: card
    required property PlanSectionModel body
    required property AIAssistant ai

    objectName: "aiCard"

    Field { id: dump; value: "" }
    Field { id: question; value: "" }

    function addDump() {
        if (!card.ai.isBusy)
            card.body.captureDump(dump)
    }
    function sendQuestion() {
        if (!card.ai.isBusy)
            card.body.ask(String(question.value))
    }

    Column {
        width: parent.width
        spacing: 14

        // Header: the sparkles, the caption and a spinner while any job runs.
        Item {
            width: parent.width
            height: Math.max(caption.implicitHeight, 16)
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                SystemGlyph {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "sparkles"
                    size: 13
                    weight: 600
                    color: Colors.accent
                }
                CardLabel { id: caption; caption: "Plan with AI" }
            }
            PlanSpinner {
                objectName: "aiBusy"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: card.ai.isBusy
            }
        }

        Text {
            objectName: "aiUnavailable"
            visible: !card.body.aiReady
            width: parent.width
            text: card.body.aiUnavailable
            font: Typo.make(13, 400)
            color: Ink.dim
            wrapMode: Text.WordWrap
        }

        // Brain dump.
        Column {
            objectName: "brainDump"
            visible: card.body.aiReady
            width: parent.width
            spacing: 8
            Text {
                text: "Brain dump"
                font: Typo.make(12, 600)
                color: Ink.faint
            }
            Item {
                width: parent.width
                height: 40
                QuickField {
                    id: dumpField
                    objectName: "dumpField"
                    width: parent.width - addTasks.width - 10
                    field: dump
                    symbol: "wand.and.stars"
                    symbolSize: 14
                    placeholder: "Write everything on your mind, like call Tovi tomorrow, finish the deck, pay rent"
                    onSubmitted: card.addDump()
                }
                MainButton {
                    id: addTasks
                    objectName: "addTasks"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    title: "Add tasks"
                    style: MainButtonStyle.Secondary
                    compact: true
                    // Blank after trimming spaces and tabs: nothing to send.
                    enabled: !card.ai.isBusy && String(dump.value).replace(/^[ \t]+|[ \t]+$/g, "") !== ""
                    opacity: enabled ? 1 : 0.5
                    onClicked: card.addDump()
                }
            }
        }

        // The three jobs.
        Row {
            objectName: "aiActions"
            visible: card.body.aiReady
            enabled: !card.ai.isBusy
            opacity: enabled ? 1 : 0.5
            spacing: 10
            MainButton {
                objectName: "scheduleDay"
                title: "Schedule my day"
                symbol: "calendar.badge.clock"
                style: MainButtonStyle.Primary
                compact: true
                onClicked: card.body.scheduleDay()
            }
            MainButton {
                objectName: "topThree"
                title: "Top 3 tasks"
                symbol: "list.number"
                style: MainButtonStyle.Secondary
                compact: true
                onClicked: card.body.suggestPicks()
            }
            MainButton {
                objectName: "eveningNote"
                title: "Evening note"
                symbol: "moon.stars.fill"
                style: MainButtonStyle.Secondary
                compact: true
                onClicked: card.body.eveningNote()
            }
        }

        AITimeline {
            visible: card.body.aiReady && card.body.timeline.count > 0
            width: parent.width
            body: card.body
        }

        AITipLine {
            visible: card.body.aiReady && card.ai.tip !== ""
            width: parent.width
            ai: card.ai
            size: 13
            opacity: visible ? 1 : 0
            Behavior on opacity { MotionAnimation { curve: Motion.snappy } }
        }

        // The evening note.
        Rectangle {
            objectName: "noteBlock"
            visible: card.body.aiReady && card.ai.note !== ""
            width: parent.width
            height: noteRow.implicitHeight + 24
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.06)
            Row {
                id: noteRow
                x: 12
                y: 12
                width: parent.width - 24
                spacing: 10
                SystemGlyph {
                    name: "moon.stars.fill"
                    size: 14
                    color: Colors.plum
                }
                Text {
                    objectName: "noteText"
                    width: parent.width - 14 - 10 - 4
                    text: card.ai.note
                    textFormat: Text.PlainText
                    font: Typo.make(13.5, 400)
                    color: Ink.text
                    wrapMode: Text.WordWrap
                }
            }
        }

        // A question about the day.
        Column {
            objectName: "askSection"
            visible: card.body.aiReady
            width: parent.width
            spacing: 8
            Text {
                text: "Ask about your day"
                font: Typo.make(12, 600)
                color: Ink.faint
            }
            QuickField {
                objectName: "questionField"
                width: parent.width
                field: question
                symbol: "questionmark.bubble.fill"
                symbolSize: 14
                placeholder: "What should I do first? Do I have time for a run?"
                onSubmitted: card.sendQuestion()
            }
        }

        Rectangle {
            objectName: "answerBox"
            visible: card.body.aiReady && card.ai.answer !== ""
            width: parent.width
            height: answerText.implicitHeight + 24
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.06)
            Text {
                id: answerText
                objectName: "answerText"
                x: 12
                y: 12
                width: parent.width - 24
                text: card.ai.answer
                textFormat: Text.PlainText
                font: Typo.make(13.5, 400)
                color: Ink.text
                wrapMode: Text.WordWrap
            }
        }
    }
}

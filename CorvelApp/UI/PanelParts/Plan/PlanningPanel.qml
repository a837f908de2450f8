pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The panel's daily-planning ritual in place of the today page: the picks for
// today (with a field for a new task) or the evening review, and its buttons;
// the choice between typing and talking, and planning by voice, in their own
// views. Every way out sets the plan's mode back to none.
Item {
    id: panel
    property DailyPlanState plan: null
    property VoicePlanSession voice: null
    property SystemState system: null

    implicitHeight: 204

    PlanningModel {
        id: planning
        plan: panel.plan
        voice: panel.voice
    }
    readonly property PlanningModel model: planning
    readonly property bool review: planning.mode === PlanModeKind.Review
    readonly property bool picking: planning.mode === PlanModeKind.Planning
    readonly property bool layoutShown: planning.mode !== PlanModeKind.Voice
                                       && planning.mode !== PlanModeKind.Choose

    Draft { id: draft }

    // Both stay made and show by the mode: the voice view counts as showing
    // the session only while it is visible.
    CorvelVoicePanel {
        objectName: "voicePanel"
        visible: planning.mode === PlanModeKind.Voice
        anchors.fill: parent
        model: planning
        voice: panel.voice
        system: panel.system
    }
    CorvelPlanChoice {
        objectName: "planChoice"
        visible: planning.mode === PlanModeKind.Choose
        anchors.fill: parent
        model: planning
    }

    Column {
        id: stack
        objectName: "planningLayout"
        visible: panel.layoutShown
        width: parent.width
        height: parent.height
        spacing: 6

        Column {
            objectName: "planningHeader"
            x: 4
            width: parent.width - 8
            spacing: 1
            Text {
                objectName: "planningTitle"
                width: parent.width
                text: panel.review ? "Wrap up the day" : "What needs doing today?"
                font: Typo.title
                color: Colors.label
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "planningSubtitle"
                width: parent.width
                text: panel.review ? planning.reviewLine
                                   : planning.aiPlanning ? "Planning your day with AI…"
                                                         : planning.tip !== "" ? planning.tip : planning.hint
                font: Typo.small
                color: !panel.review && (planning.aiPlanning || planning.tip !== "") ? Colors.lime : Colors.secondary
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }

        HubField {
            objectName: "planningField"
            visible: panel.picking
            width: parent.width
            symbol: "plus.circle.fill"
            tint: Colors.accent
            TextInput {
                id: field
                objectName: "planningInput"
                anchors.fill: parent
                verticalAlignment: TextInput.AlignVCenter
                font: Typo.body
                color: Colors.label
                selectionColor: Colors.accent
                clip: true
                text: draft.text
                onTextEdited: draft.text = text
                onAccepted: {
                    if (planning.add(draft.text)) {
                        draft.text = ""
                        Kit.playCue("on")
                    }
                }
                Text {
                    objectName: "planningPlaceholder"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: field.text === ""
                    text: "Add a task"
                    font: Typo.body
                    color: Colors.tertiary
                }
            }
        }
        // The field takes the keyboard a moment after the picker comes on screen, not in review.
        Timer {
            id: focusSoon
            interval: 150
            onTriggered: if (panel.picking && panel.layoutShown) field.forceActiveFocus()
        }

        Item {
            id: listArea
            objectName: "planningList"
            width: parent.width
            height: stack.height - y - buttons.height - stack.spacing

            readonly property var rows: panel.review ? planning.reviewRows : planning.rows

            HubGroup {
                objectName: "planningEmpty"
                visible: listArea.rows.length === 0
                width: parent.width
                height: parent.height
                HubEmpty {
                    width: parent.width
                    symbol: panel.review ? "checkmark.circle.fill" : "sparkles"
                    title: panel.review ? "Nothing is left over" : "Nothing is waiting"
                    subtitle: panel.review ? "Everything you planned is done." : "Type a task above to start the day."
                    tint: Colors.accent
                }
            }

            Rectangle {
                objectName: "planningListCard"
                visible: listArea.rows.length > 0
                anchors.fill: parent
                radius: 14
                color: Colors.fill3
                antialiasing: true
                Flickable {
                    anchors.fill: parent
                    clip: true
                    contentHeight: rowsColumn.height
                    boundsBehavior: Flickable.StopAtBounds
                    Column {
                        id: rowsColumn
                        width: parent.width
                        Repeater {
                            objectName: "planningRows"
                            model: panel.review ? [] : planning.rows
                            delegate: pickRow
                        }
                        Repeater {
                            objectName: "reviewRows"
                            model: panel.review ? planning.reviewRows : []
                            delegate: reviewRow
                        }
                    }
                }
            }
        }

        CorvelButtonRow {
            id: buttons
            objectName: "planningButtons"
            width: parent.width
            CorvelCapsule {
                objectName: "notNowButton"
                visible: panel.review
                title: "Not now"
                onClicked: planning.notNow()
            }
            CorvelCapsule {
                objectName: "reviewDoneButton"
                visible: panel.review
                title: "Done"
                symbol: "checkmark"
                tint: Colors.lime
                onClicked: planning.finishReview()
            }
            CorvelCapsule {
                objectName: "leaveButton"
                visible: !panel.review
                title: planning.leaveTitle
                onClicked: planning.leave()
            }
            CorvelCapsule {
                objectName: "aiPlanButton"
                visible: !panel.review && planning.aiReady
                title: planning.aiPlanning ? "Planning" : "Plan"
                symbol: "wand.and.stars"
                enabled: !planning.aiBusy
                onClicked: planning.planWithAI()
            }
            CorvelCapsule {
                objectName: "startDayButton"
                visible: !panel.review
                title: "Start the day"
                symbol: "leaf.fill"
                tint: Colors.lime
                onClicked: planning.startDay()
            }
        }
    }

    onLayoutShownChanged: if (layoutShown && picking) focusSoon.restart()
    Component.onCompleted: if (layoutShown && picking) focusSoon.restart()

    Component {
        id: pickRow
        PressStyle {
            id: pick
            required property var modelData
            objectName: "pickRow"
            width: rowsColumn.width
            height: 32
            pressScale: 1
            onClicked: planning.toggle(pick.modelData.key)
                CheckCircle {
                    objectName: "pickCheck"
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 18
                    height: 18
                    scale: 0.85
                    on: pick.modelData.picked
                    tint: Colors.lime
                }
                Text {
                    objectName: "pickTitle"
                    x: 12 + 18 + 9
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - x - 12 - (label.visible ? label.implicitWidth + 6 : 0)
                    text: pick.modelData.title
                    font: Typo.body
                    color: Colors.label
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    id: label
                    objectName: "pickLabel"
                    visible: pick.modelData.label !== ""
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: pick.modelData.label
                    font.family: Typo.small.family
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: pick.modelData.tone === "lime" ? Colors.lime
                           : pick.modelData.tone === "coral" ? Colors.coral : Colors.secondary
                }
        }
    }

    Component {
        id: reviewRow
        Item {
            id: entry
            required property var modelData
            objectName: "reviewRow"
            width: rowsColumn.width
            height: 32
            Text {
                objectName: "reviewTitle"
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - 12 - tomorrow.implicitWidth - 9 - carrySwitch.width - 6
                text: entry.modelData.title
                font: Typo.body
                color: Colors.label
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                id: tomorrow
                anchors.right: carrySwitch.left
                anchors.rightMargin: 9
                anchors.verticalCenter: parent.verticalCenter
                text: "Tomorrow"
                font: Typo.small
                color: Colors.secondary
            }
            MiniSwitch {
                id: carrySwitch
                objectName: "carrySwitch"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                on: entry.modelData.carried
                onClicked: planning.toggleCarry(entry.modelData.key)
            }
        }
    }
}

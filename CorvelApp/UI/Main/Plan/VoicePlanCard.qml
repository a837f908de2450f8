pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The plan card's whole conversation of planning by voice: listening with the
// level meter, asking for the microphone, thinking, the proposed plan to
// confirm or correct, and failure. Going away while the plan is still being
// made by voice cancels it, unless the panel still shows it.
Column {
    id: card
    property PlanningModel model: null
    property VoicePlanSession voice: null
    property SystemState system: null

    readonly property int phase: voice ? voice.phase : VoicePlanKind.Idle
    readonly property bool listening: phase === VoicePlanKind.Idle || phase === VoicePlanKind.Listening

    spacing: 14

    // Counted as showing the session on whichever model it is given, until it goes.
    property PlanningModel shownOn: null
    function showOn() {
        if (shownOn === model)
            return
        if (shownOn)
            shownOn.voiceHidden()
        shownOn = model
        if (model)
            model.voiceShown()
    }
    onModelChanged: showOn()
    Component.onCompleted: showOn()
    // Each change of phase brings the new content in with Motion.snappy.
    onPhaseChanged: phaseIn.restart()
    MotionAnimation {
        id: phaseIn
        target: card
        property: "opacity"
        from: 0
        to: 1
        curve: Motion.snappy
    }
    Component.onDestruction: if (shownOn) shownOn.voiceHidden()

    // Listening.
    Text {
        objectName: "cardHeadline"
        visible: card.listening || card.phase === VoicePlanKind.NeedsPermission
        text: card.listening ? "Listening" : "Allow the microphone"
        font: Typo.make(20, 700)
        color: Ink.text
    }
    LevelBars {
        objectName: "cardLevelBars"
        visible: card.listening
        level: card.voice ? card.voice.level : 0
        tint: Colors.lime
        meterHeight: 34
    }
    Text {
        objectName: "cardHeard"
        visible: card.listening
        width: parent.width
        text: card.voice && card.voice.heard !== "" ? card.voice.heard
                                                     : "Say everything you want to get done today, and when."
        font: Typo.make(14, 400)
        color: card.voice && card.voice.heard !== "" ? Ink.text : Ink.dim
        wrapMode: Text.WordWrap
    }

    // Needs the microphone.
    Text {
        objectName: "cardPermission"
        visible: card.phase === VoicePlanKind.NeedsPermission
        width: parent.width
        text: "No microphone or speech model is available. Connect a microphone and install the speech model, or type your plan."
        font: Typo.make(13.5, 400)
        color: Ink.dim
        wrapMode: Text.WordWrap
    }

    // Thinking.
    Row {
        objectName: "cardThinking"
        visible: card.phase === VoicePlanKind.Thinking
        spacing: 10
        Item {
            id: smallSpinner
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            Repeater {
                model: 8
                Rectangle {
                    id: tick
                    required property int index
                    x: 6.75
                    width: 2.5
                    height: 5
                    radius: 1.25
                    color: Ink.text
                    opacity: 0.2 + 0.8 * tick.index / 7
                    transform: Rotation { origin.x: 1.25; origin.y: 8; angle: tick.index * 45 }
                }
            }
            RotationAnimator on rotation {
                from: 0; to: 360; duration: 1000; loops: Animation.Infinite
                running: smallSpinner.visible && !Motion.reduced
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Making your plan…"
            font: Typo.make(16, 600)
            color: Ink.text
        }
    }
    Text {
        objectName: "cardThinkingHeard"
        visible: card.phase === VoicePlanKind.Thinking && card.voice !== null && card.voice.heard !== ""
        width: parent.width
        text: card.voice ? card.voice.heard : ""
        font: Typo.make(13, 400)
        color: Ink.dim
        wrapMode: Text.WordWrap
    }

    // Confirm.
    Text {
        objectName: "cardSay"
        visible: card.phase === VoicePlanKind.Confirm
        width: parent.width
        text: card.voice ? card.voice.say : ""
        font: Typo.make(18, 700)
        color: Ink.text
        wrapMode: Text.WordWrap
    }
    Column {
        objectName: "cardProposal"
        visible: card.phase === VoicePlanKind.Confirm
        width: parent.width
        Repeater {
            objectName: "cardProposalRows"
            model: card.phase === VoicePlanKind.Confirm && card.voice ? card.voice.items : []
            Item {
                id: item
                required property var modelData
                width: parent.width
                height: Math.max(timeText.implicitHeight, titleText.implicitHeight) + 14
                Text {
                    id: timeText
                    objectName: "cardProposalTime"
                    width: 66
                    anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignRight
                    text: item.modelData.time
                    font: Typo.make(12, 600)
                    color: Ink.dim
                }
                Text {
                    id: titleText
                    x: 66 + 12
                    width: parent.width - x - 8 - lengthText.implicitWidth - 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: item.modelData.title
                    font: Typo.make(14, 500)
                    color: Ink.text
                    wrapMode: Text.WordWrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                Text {
                    id: lengthText
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: PlanFormat.duration(item.modelData.minutes)
                    font: Typo.make(12, 400)
                    color: Ink.faint
                }
            }
        }
    }

    // Failed.
    Text {
        objectName: "cardFailure"
        visible: card.phase === VoicePlanKind.Failed
        width: parent.width
        text: card.voice ? card.voice.message : ""
        font: Typo.make(14, 400)
        color: Colors.coral
        wrapMode: Text.WordWrap
    }

    Row {
        objectName: "cardButtons"
        spacing: 10
        MainButton {
            objectName: "cardDoneTalking"
            visible: card.listening
            title: "Done talking"
            symbol: "checkmark"
            style: MainButtonStyle.Primary
            onClicked: card.model.finishTalking()
        }
        MainButton {
            objectName: "cardOpenSettings"
            visible: card.phase === VoicePlanKind.NeedsPermission
            title: "Open Settings"
            style: MainButtonStyle.Secondary
            onClicked: if (card.system) card.system.openSettings()
        }
        MainButton {
            objectName: "cardLooksGood"
            visible: card.phase === VoicePlanKind.Confirm
            title: "Looks good"
            symbol: "checkmark"
            style: MainButtonStyle.Primary
            onClicked: card.model.confirmVoice()
        }
        MainButton {
            objectName: "cardEdit"
            visible: card.phase === VoicePlanKind.Confirm
            title: "Edit"
            symbol: "mic.fill"
            style: MainButtonStyle.Secondary
            onClicked: card.model.editVoice()
        }
        MainButton {
            objectName: "cardTryAgain"
            visible: card.phase === VoicePlanKind.Failed
            title: "Try again"
            symbol: "mic.fill"
            style: MainButtonStyle.Primary
            onClicked: card.model.talk()
        }
        MainButton {
            objectName: "cardTypeInstead"
            visible: card.phase !== VoicePlanKind.Thinking
            title: card.listening || card.phase === VoicePlanKind.NeedsPermission ? "Type instead" : "Type it instead"
            style: MainButtonStyle.Quiet
            onClicked: card.model.typeInstead()
        }
    }

    MainButton {
        objectName: "cardCancel"
        visible: card.phase !== VoicePlanKind.Confirm
        title: "Cancel"
        style: MainButtonStyle.Quiet
        compact: true
        onClicked: card.model.cancelPlanning()
    }
}

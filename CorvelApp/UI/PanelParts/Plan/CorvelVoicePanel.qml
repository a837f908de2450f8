pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The panel's plan by voice: listening with the level meter and the words
// heard, thinking, the proposed plan to confirm or correct, and what to do
// when the microphone is missing or the plan failed. Going away while the
// plan is still being made by voice cancels it, unless another view (the
// main window's card) still shows it.
Item {
    id: view
    property PlanningModel model: null
    property VoicePlanSession voice: null
    property SystemState system: null

    readonly property int phase: voice ? voice.phase : VoicePlanKind.Idle
    readonly property bool listening: phase === VoicePlanKind.Idle || phase === VoicePlanKind.Listening
    readonly property bool blocked: phase === VoicePlanKind.NeedsPermission || phase === VoicePlanKind.Failed

    // Counted as showing the session on its model while it is visible, until it goes.
    property PlanningModel shownOn: null
    function showOn() {
        const wanted = visible ? model : null
        if (shownOn === wanted)
            return
        if (shownOn)
            shownOn.voiceHidden()
        shownOn = wanted
        if (wanted)
            wanted.voiceShown()
    }
    onModelChanged: showOn()
    onVisibleChanged: showOn()
    // Each change of phase brings the new content in with Motion.snappy.
    onPhaseChanged: phaseIn.restart()
    MotionAnimation {
        id: phaseIn
        target: content
        property: "opacity"
        from: 0
        to: 1
        curve: Motion.snappy
    }
    Component.onCompleted: showOn()
    Component.onDestruction: if (shownOn) shownOn.voiceHidden()

    Column {
        anchors.fill: parent
        spacing: 6

        Column {
            objectName: "voiceHeader"
            x: 4
            width: parent.width - 8
            spacing: 1
            Text {
                objectName: "voiceTitle"
                width: parent.width
                text: view.model ? view.model.voiceTitle : ""
                font: Typo.title
                color: Colors.label
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "voiceSubtitle"
                width: parent.width
                text: view.model ? view.model.voiceSubtitle : ""
                font: Typo.small
                color: Colors.secondary
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                maximumLineCount: 2
            }
        }

        Item {
            id: content
            objectName: "voiceContent"
            width: parent.width
            height: view.height - y - capsules.height - parent.spacing

            HubGroup {
                objectName: "listeningGroup"
                visible: view.listening
                width: parent.width
                height: parent.height
            }
            Column {
                visible: view.listening
                anchors.centerIn: parent
                width: parent.width
                spacing: 10
                LevelBars {
                    objectName: "levelBars"
                    anchors.horizontalCenter: parent.horizontalCenter
                    level: view.voice ? view.voice.level : 0
                    tint: Colors.lime
                    meterHeight: 34
                }
                Text {
                    objectName: "heardText"
                    x: 12
                    width: parent.width - 24
                    // A space keeps the line's height while nothing was heard.
                    text: view.voice && view.voice.heard !== "" ? view.voice.heard : " "
                    font: Typo.body
                    color: Colors.label
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    elide: Text.ElideRight
                    maximumLineCount: 3
                }
            }

            HubGroup {
                objectName: "thinkingGroup"
                visible: view.phase === VoicePlanKind.Thinking
                width: parent.width
                height: parent.height
            }
            // A spinning progress mark in lime, the size of a regular control.
            Item {
                id: spinner
                objectName: "thinkingSpinner"
                visible: view.phase === VoicePlanKind.Thinking
                anchors.centerIn: parent
                width: 20
                height: 20
                Repeater {
                    model: 8
                    Rectangle {
                        id: tick
                        required property int index
                        x: 8.5
                        width: 3
                        height: 6
                        radius: 1.5
                        antialiasing: true
                        color: Colors.lime
                        opacity: 0.2 + 0.8 * tick.index / 7
                        transform: Rotation { origin.x: 1.5; origin.y: 10; angle: tick.index * 45 }
                    }
                }
                RotationAnimator on rotation {
                    from: 0
                    to: 360
                    duration: 1000
                    loops: Animation.Infinite
                    running: spinner.visible && !Motion.reduced
                }
            }

            Rectangle {
                objectName: "proposalCard"
                visible: view.phase === VoicePlanKind.Confirm
                anchors.fill: parent
                radius: 14
                color: Colors.fill3
                antialiasing: true
                Flickable {
                    anchors.fill: parent
                    clip: true
                    contentHeight: proposal.height
                    boundsBehavior: Flickable.StopAtBounds
                    Column {
                        id: proposal
                        width: parent.width
                        Repeater {
                            objectName: "proposalRows"
                            model: view.voice ? view.voice.items : []
                            Item {
                                id: item
                                required property var modelData
                                objectName: "proposalRow"
                                width: proposal.width
                                height: 30
                                Text {
                                    objectName: "proposalTime"
                                    x: 12
                                    width: 58
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: item.modelData.time
                                    font.family: Typo.small.family
                                    font.pixelSize: 11
                                    font.weight: Font.DemiBold
                                    color: Colors.lime
                                    elide: Text.ElideRight
                                }
                                Text {
                                    objectName: "proposalTitle"
                                    x: 12 + 58 + 9
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - x - 12 - length.implicitWidth - 6
                                    text: item.modelData.title
                                    font: Typo.body
                                    color: Colors.label
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                                Text {
                                    id: length
                                    objectName: "proposalLength"
                                    anchors.right: parent.right
                                    anchors.rightMargin: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: PlanFormat.duration(item.modelData.minutes)
                                    font: Typo.small
                                    color: Colors.secondary
                                }
                            }
                        }
                    }
                }
            }

            HubGroup {
                objectName: "noVoiceGroup"
                visible: view.blocked
                width: parent.width
                height: parent.height
                HubEmpty {
                    width: parent.width
                    symbol: "mic.slash.fill"
                    title: "No voice right now"
                    subtitle: "You can type your plan instead."
                    tint: Colors.accent
                }
            }
        }

        CorvelButtonRow {
            id: capsules
            objectName: "voiceButtons"
            width: parent.width
            CorvelCapsule {
                objectName: "settingsButton"
                visible: view.phase === VoicePlanKind.NeedsPermission
                title: "Settings"
                onClicked: if (view.system) view.system.openSettings()
            }
            CorvelCapsule {
                objectName: "typeButton"
                visible: view.listening || view.blocked
                title: "Type"
                onClicked: view.model.typeInstead()
            }
            CorvelCapsule {
                objectName: "cancelButton"
                visible: view.phase === VoicePlanKind.Thinking
                title: "Cancel"
                onClicked: view.model.cancelPlanning()
            }
            CorvelCapsule {
                objectName: "editButton"
                visible: view.phase === VoicePlanKind.Confirm
                title: "Edit"
                symbol: "mic.fill"
                onClicked: view.model.editVoice()
            }
            CorvelCapsule {
                objectName: "doneButton"
                visible: view.listening
                title: "Done"
                symbol: "checkmark"
                tint: Colors.lime
                onClicked: view.model.finishTalking()
            }
            CorvelCapsule {
                objectName: "looksGoodButton"
                visible: view.phase === VoicePlanKind.Confirm
                title: "Looks good"
                symbol: "checkmark"
                tint: Colors.lime
                onClicked: view.model.confirmVoice()
            }
            CorvelCapsule {
                objectName: "tryAgainButton"
                visible: view.phase === VoicePlanKind.Failed
                title: "Try again"
                symbol: "mic.fill"
                tint: Colors.lime
                onClicked: view.model.talk()
            }
        }
    }
}

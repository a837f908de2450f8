import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The assistant in the open panel: a header row around the notch (the
// mascot as the talk button, the state word, the icon of an app just opened,
// the step counter and the level bars) and, by phase, what is being heard
// with a hint and the wake-phrase switch, the work under way with its last
// finished steps and a Stop button, or the answer with a drawn check or an
// error sign. The three contents swap with a blur and a fade. Its height is
// the panel's, which VoiceLayout predicts from the same numbers.
Item {
    id: voiceView
    property VoiceState voice: null
    property size notch: Qt.size(185, 32)
    property string assistantName: "Pemble"
    // The app the assistant just opened (its icon; none shows nothing) and
    // how many it has opened, for the launch icon's entrance.
    property string launchIcon: ""
    property int launchTick: 0

    readonly property int phase: voice ? voice.phase : VoicePhaseKind.Off
    readonly property bool speaking: voice !== null && voice.speaking
    readonly property real level: voice ? voice.level : 0
    readonly property string tag: VoiceLook.contentTag(phase)
    readonly property color tint: voice ? voice.color : green
    readonly property point barMotion: VoiceLook.barMotion(phase, speaking, level)
    readonly property var steps: voice ? voice.steps : []
    readonly property var listedSteps: phase === VoicePhaseKind.Thinking ? [] : VoiceLook.listedSteps(steps, tint)
    readonly property color green: Qt.rgba(52 / 255, 211 / 255, 153 / 255, 1)
    readonly property color red: Qt.rgba(1, 85 / 255, 119 / 255, 1)
    readonly property motionCurve sizeCurve: VoiceLook.size(Motion.reduced, Motion.factor)
    // While the computer agent waits for the user, its card is all the working content.
    readonly property var card: voice ? voice.card : ({})
    readonly property bool showsCard: phase === VoicePhaseKind.Working && card.kind !== undefined

    implicitWidth: Math.max(notch.width + 192, 408)
    // A switch from error to done draws the check again.
    onPhaseChanged: if (phase === VoicePhaseKind.Done) check.play()

    // ---- Header ----
    Item {
        id: header
        objectName: "voiceHeader"
        width: voiceView.width
        height: voiceView.notch.height
        readonly property real wing: Math.max(0, (width - 32 - voiceView.notch.width) / 2)

        Row {
            id: leading
            objectName: "leadingWing"
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 7

            PressStyle {
                id: mascotButton
                objectName: "mascotButton"
                // 30 high, or the header's height under a lower (virtual) notch,
                // so the panel's top edge never cuts it.
                readonly property real side: Math.min(30, voiceView.notch.height)
                anchors.verticalCenter: parent.verticalCenter
                width: side
                height: side
                pressScale: 0.9
                Accessible.name: VoiceLook.mascotTip(voiceView.phase)
                HelpTip.visible: hovered
                HelpTip.text: VoiceLook.mascotTip(voiceView.phase)
                onClicked: voiceView.voice.talk()
                contentItem: Item {
                    MascotView {
                        objectName: "voiceMascot"
                        anchors.centerIn: parent
                        width: mascotButton.side
                        height: mascotButton.side
                        mode: VoiceLook.mascotMode(voiceView.phase, voiceView.speaking)
                        level: voiceView.level
                        size: mascotButton.side
                        tappable: false
                        fps: 60
                        assistantName: voiceView.assistantName
                    }
                }
            }
            Text {
                id: word
                objectName: "voiceWord"
                anchors.verticalCenter: parent.verticalCenter
                text: voiceView.voice ? voiceView.voice.word : ""
                font: Typo.make(12, 600)
                color: voiceView.tint
                maximumLineCount: 1
                // A new word fades in.
                onTextChanged: wordFade.restart()
                NumberAnimation {
                    id: wordFade
                    target: word
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: 250
                    easing.type: Easing.InOutQuad
                }
            }
            Image {
                id: launchImage
                objectName: "launchIcon"
                readonly property bool wanted: (voiceView.phase === VoicePhaseKind.Working
                                                || voiceView.phase === VoicePhaseKind.Done)
                                               && voiceView.launchIcon !== ""
                anchors.verticalCenter: parent.verticalCenter
                width: 17
                height: 17
                source: Kit.iconSource(voiceView.launchIcon, 17)
                fillMode: Image.PreserveAspectCrop
                smooth: true
                mipmap: true
                visible: opacity > 0.01
                opacity: wanted ? 1 : 0
                scale: wanted || Motion.reduced ? 1 : 0.3
                Behavior on opacity { MotionAnimation { curve: voiceView.sizeCurve } }
                Behavior on scale { MotionAnimation { curve: voiceView.sizeCurve } }
            }
        }

        Row {
            id: trailing
            objectName: "trailingWing"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 9

            Text {
                objectName: "stepCounter"
                anchors.verticalCenter: parent.verticalCenter
                visible: voiceView.phase === VoicePhaseKind.Working && voiceView.steps.length > 0
                text: "Step " + voiceView.steps.length
                font: Typo.make(11, 500)
                color: Qt.rgba(1, 1, 1, 0.55)
            }
            VoiceBars {
                objectName: "voiceBars"
                anchors.verticalCenter: parent.verticalCenter
                color: voiceView.tint
                amp: voiceView.barMotion.x
                speed: voiceView.barMotion.y
                level: voiceView.level
            }
        }
    }

    // ---- Listening: what is heard, a hint and the wake-phrase switch ----
    BlurFade {
        objectName: "listeningContent"
        shown: voiceView.tag === "listen"
        x: 18
        y: header.height + 6
        width: voiceView.width - 36
        Column {
            width: parent.width
            spacing: 8
            Text {
                objectName: "heardLine"
                readonly property bool placeholder: !voiceView.voice || voiceView.voice.heard.length === 0
                width: parent.width
                text: placeholder ? "Say anything"
                                  : VoiceLook.headCut(voiceView.voice.heard, width, font, 3)
                font: Typo.make(14, 500)
                color: placeholder ? Qt.rgba(1, 1, 1, 0.55) : Qt.rgba(1, 1, 1, 0.92)
                wrapMode: Text.WordWrap
                maximumLineCount: 3
                lineHeightMode: Text.FixedHeight
                lineHeight: 18
            }
            Item {
                objectName: "controlsRow"
                width: parent.width
                height: 24

                Item {
                    id: hints
                    // The hint of the clock's 3.5-second step; the one before leaves as it comes.
                    property int index: VoiceLook.hintIndex(VoiceLook.referenceSeconds(Date.now()))
                    property int first: index
                    property int second: index
                    property bool flipped: false
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - wakeSwitch.width - 8
                    height: 16
                    onIndexChanged: {
                        if (flipped)
                            first = index
                        else
                            second = index
                        flipped = !flipped
                    }
                    Timer {
                        interval: 250
                        repeat: true
                        running: hints.visible && voiceView.tag === "listen"
                        onTriggered: hints.index = VoiceLook.hintIndex(VoiceLook.referenceSeconds(Date.now()))
                    }
                    BlurFade {
                        shown: !hints.flipped
                        curve: VoiceLook.ease(0.35)
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            objectName: "hint"
                            width: hints.width
                            text: VoiceLook.hint(hints.first)
                            font: Typo.make(12, 500)
                            color: Qt.rgba(1, 1, 1, 0.55)
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                    BlurFade {
                        shown: hints.flipped
                        curve: VoiceLook.ease(0.35)
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            objectName: "hint"
                            width: hints.width
                            text: VoiceLook.hint(hints.second)
                            font: Typo.make(12, 500)
                            color: Qt.rgba(1, 1, 1, 0.55)
                            elide: Text.ElideRight
                            maximumLineCount: 1
                        }
                    }
                }

                PressStyle {
                    id: wakeSwitch
                    objectName: "wakeSwitch"
                    readonly property bool on: voiceView.voice !== null && voiceView.voice.wakeEnabled
                    readonly property color tone: on ? voiceView.green : Qt.rgba(1, 1, 1, 0.6)
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    height: 24
                    leftPadding: 9
                    rightPadding: 9
                    pressScale: 0.94
                    sound: "tap"
                    HelpTip.visible: hovered
                    HelpTip.text: VoiceLook.wakeSwitchTip(voiceView.assistantName)
                    onClicked: voiceView.voice.toggleWake()
                    background: Rectangle {
                        radius: height / 2
                        color: Qt.rgba(1, 1, 1, 0.1)
                    }
                    contentItem: Row {
                        spacing: 5
                        SystemGlyph {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "ear.fill"
                            size: 10
                            weight: 600
                            color: wakeSwitch.tone
                        }
                        Text {
                            objectName: "wakeSwitchText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: VoiceLook.wakeSwitchText(voiceView.assistantName, wakeSwitch.on)
                            font: Typo.make(11, 600)
                            color: wakeSwitch.tone
                        }
                    }
                }
            }
        }
    }

    // ---- Working: what is being done, the typing, the steps and Stop ----
    BlurFade {
        objectName: "cardContent"
        shown: voiceView.showsCard
        y: header.height
        width: voiceView.width
        height: Math.max(0, voiceView.height - y)
        ComputerCardView {
            objectName: "computerCard"
            width: parent.width
            height: parent.height
            voice: voiceView.voice
            card: voiceView.showsCard ? voiceView.card : ({})
            assistantName: voiceView.assistantName
        }
    }

    BlurFade {
        objectName: "workingContent"
        shown: voiceView.tag === "work" && !voiceView.showsCard
        x: 16
        y: header.height + 4
        width: voiceView.width - 32
        height: Math.max(0, voiceView.height - y - 16)

        Column {
            width: parent.width
            spacing: 8

            Row {
                objectName: "doingLine"
                spacing: 6
                height: 20
                Text {
                    id: doing
                    objectName: "doingText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, parent.parent.width - (inApp.visible ? inApp.width + 6 : 0))
                    text: voiceView.phase === VoicePhaseKind.Thinking ? "Thinking about it"
                                                                      : (voiceView.voice ? voiceView.voice.doing : "")
                    font: Typo.make(15, 500)
                    color: "white"
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    onTextChanged: doingFade.restart()
                    NumberAnimation {
                        id: doingFade
                        target: doing
                        property: "opacity"
                        from: 0
                        to: 1
                        duration: 250
                        easing.type: Easing.InOutQuad
                    }
                }
                Text {
                    id: inApp
                    objectName: "appName"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: voiceView.voice !== null && voiceView.voice.appName.length > 0
                    text: voiceView.voice ? "in " + voiceView.voice.appName : ""
                    font: Typo.make(12, 500)
                    color: Qt.rgba(1, 1, 1, 0.55)
                    maximumLineCount: 1
                }
            }

            Row {
                objectName: "controlNotice"
                visible: voiceView.voice !== null && voiceView.voice.controlling
                spacing: 6
                height: 14
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 6
                    height: 6
                    radius: 3
                    color: voiceView.tint
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: VoiceLook.controlNotice(voiceView.assistantName)
                    font: Typo.make(11, 500)
                    color: Qt.rgba(1, 1, 1, 0.55)
                    maximumLineCount: 1
                }
            }

            BlurFade {
                objectName: "typingRow"
                shown: voiceView.voice !== null && voiceView.voice.typing
                width: parent.width
                height: shown ? 20 : 0
                TypingRow {
                    width: parent.width
                    text: voiceView.voice ? voiceView.voice.typed : ""
                }
            }

            Text {
                objectName: "thinkingQuote"
                visible: voiceView.phase === VoicePhaseKind.Thinking
                width: parent.width
                text: "“" + (voiceView.voice ? voiceView.voice.heard : "") + "”"
                font: Typo.make(14, 500)
                color: Qt.rgba(1, 1, 1, 0.7)
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
                lineHeightMode: Text.FixedHeight
                lineHeight: 18
            }

            Column {
                objectName: "finishedSteps"
                visible: voiceView.listedSteps.length > 0
                width: parent.width
                spacing: 4
                // A row per step, kept while its step is listed: only a step
                // new to the list comes in, and only a tick just done pops.
                Repeater {
                    model: VoiceStepRows { steps: voiceView.listedSteps }
                    delegate: VoiceStepRow {
                        id: finishedStep
                        objectName: "finishedStep"
                        width: parent ? parent.width : 0
                        color: finishedStep.step.color
                    }
                }
                add: Transition {
                    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: voiceView.sizeCurve.duration }
                    NumberAnimation {
                        property: "y"
                        from: ViewTransition.destination.y + (Motion.reduced ? 0 : 8)
                        duration: voiceView.sizeCurve.duration
                        easing: voiceView.sizeCurve.easing
                    }
                }
                // The rows that stay close up as the oldest leaves.
                move: Transition {
                    NumberAnimation {
                        property: "y"
                        duration: voiceView.sizeCurve.duration
                        easing: voiceView.sizeCurve.easing
                    }
                }
            }
        }

        PressStyle {
            objectName: "stopButton"
            anchors.bottom: parent.bottom
            width: parent.width
            height: 36
            pressScale: 0.97
            sound: "tap"
            onClicked: voiceView.voice.stop()
            background: Rectangle {
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.1)
            }
            contentItem: Text {
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "Stop"
                font: Typo.make(13, 600)
                color: voiceView.red
            }
        }
    }

    // ---- Done: the request and the answer ----
    BlurFade {
        objectName: "doneContent"
        shown: voiceView.tag === "done"
        x: 18
        y: header.height + 6
        width: voiceView.width - 36
        // The check draws itself again each time the answer comes.
        onShownChanged: if (shown) check.play()

        Column {
            width: parent.width
            spacing: 6
            Text {
                objectName: "heardQuote"
                visible: voiceView.voice !== null && voiceView.voice.heard.length > 0
                width: parent.width
                height: 14
                text: "“" + (voiceView.voice ? voiceView.voice.heard : "") + "”"
                font: Typo.make(12, 500)
                color: Qt.rgba(1, 1, 1, 0.55)
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Row {
                spacing: 10
                Item {
                    objectName: "answerSign"
                    width: 18
                    height: 18
                    SystemGlyph {
                        objectName: "errorSign"
                        anchors.centerIn: parent
                        visible: voiceView.phase === VoicePhaseKind.Error
                        name: "exclamationmark.circle.fill"
                        size: 16
                        color: voiceView.red
                    }
                    DrawnCheck {
                        id: check
                        objectName: "drawnCheck"
                        visible: voiceView.phase !== VoicePhaseKind.Error
                    }
                }
                Text {
                    objectName: "replyText"
                    width: voiceView.width - 36 - 28
                    text: voiceView.voice ? voiceView.voice.reply : ""
                    font: Typo.make(14, 500)
                    color: Qt.rgba(1, 1, 1, 0.92)
                    wrapMode: Text.WordWrap
                    maximumLineCount: 5
                    elide: Text.ElideRight
                    lineHeightMode: Text.FixedHeight
                    lineHeight: 18
                }
            }
        }
    }
}

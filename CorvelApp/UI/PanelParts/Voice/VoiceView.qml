import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The assistant in the open panel: a header row around the notch (the state
// word in the state's colour and the step counter) and, by phase, what is
// being heard with the wake-phrase switch, the work under way with its last
// finished steps and a Stop button, or the answer with a check or an error sign.
Item {
    id: voiceView
    property VoiceState voice: null
    property size notch: Qt.size(185, 32)
    property string assistantName: "Pemble"

    readonly property int phase: voice ? voice.phase : VoicePhaseKind.Off
    readonly property bool listening: phase === VoicePhaseKind.Off || phase === VoicePhaseKind.Listening
    readonly property bool working: phase === VoicePhaseKind.Thinking || phase === VoicePhaseKind.Working
    readonly property bool answered: phase === VoicePhaseKind.Done || phase === VoicePhaseKind.Error
    readonly property var finishedSteps: {
        const out = []
        const steps = voice ? voice.steps : []
        for (let i = 0; i < steps.length; ++i) {
            if (steps[i].done)
                out.push(steps[i])
        }
        return out
    }
    readonly property color green: Qt.rgba(52 / 255, 211 / 255, 153 / 255, 1)
    readonly property color red: Qt.rgba(1, 85 / 255, 119 / 255, 1)

    implicitWidth: Math.max(notch.width + 192, 408)

    Item {
        id: header
        objectName: "voiceHeader"
        width: voiceView.width
        height: voiceView.notch.height

        Text {
            objectName: "voiceWord"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: voiceView.voice ? voiceView.voice.word : ""
            font: Typo.make(12, 600)
            color: voiceView.voice ? voiceView.voice.color : voiceView.green
        }
        Text {
            objectName: "stepCounter"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            visible: voiceView.phase === VoicePhaseKind.Working && voiceView.voice.steps.length > 0
            text: "Step " + (voiceView.voice ? voiceView.voice.steps.length : 0)
            font: Typo.make(11, 500)
            color: Qt.rgba(1, 1, 1, 0.55)
        }
    }

    Column {
        objectName: "listeningContent"
        visible: voiceView.listening
        x: 18
        y: header.height + 6
        width: voiceView.width - 36
        spacing: 8
        Text {
            objectName: "heardLine"
            width: parent.width
            text: voiceView.voice && voiceView.voice.heard.length > 0 ? voiceView.voice.heard : "Say anything"
            font: Typo.make(14, 500)
            color: voiceView.voice && voiceView.voice.heard.length > 0 ? Qt.rgba(1, 1, 1, 0.92) : Qt.rgba(1, 1, 1, 0.55)
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideLeft
        }
        PressStyle {
            objectName: "wakeSwitch"
            anchors.right: parent.right
            height: 24
            leftPadding: 9
            rightPadding: 9
            pressScale: 0.94
            sound: "tap"
            onClicked: voiceView.voice.toggleWake()
            background: Rectangle {
                radius: height / 2
                color: Qt.rgba(1, 1, 1, 0.1)
            }
            contentItem: Text {
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: "Hey " + voiceView.assistantName + (voiceView.voice && voiceView.voice.wakeEnabled ? " on" : " off")
                font: Typo.make(11, 600)
                color: voiceView.voice && voiceView.voice.wakeEnabled ? voiceView.green : Qt.rgba(1, 1, 1, 0.6)
            }
        }
    }

    Column {
        objectName: "workingContent"
        visible: voiceView.working
        x: 16
        y: header.height + 4
        width: voiceView.width - 32
        spacing: 8
        Text {
            objectName: "doingLine"
            width: parent.width
            text: (voiceView.phase === VoicePhaseKind.Thinking ? "Thinking about it" : (voiceView.voice ? voiceView.voice.doing : ""))
                  + (voiceView.voice && voiceView.voice.appName.length > 0 ? "  in " + voiceView.voice.appName : "")
            font: Typo.make(15, 500)
            color: "white"
            elide: Text.ElideRight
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
        }
        Repeater {
            model: voiceView.phase === VoicePhaseKind.Working ? voiceView.finishedSteps.slice(-3) : []
            delegate: Text {
                required property var modelData
                objectName: "finishedStep"
                width: parent.width
                text: "✓  " + modelData.text
                font: Typo.make(12, 500)
                color: Qt.rgba(1, 1, 1, 0.7)
                height: 14
                elide: Text.ElideRight
            }
        }
        PressStyle {
            objectName: "stopButton"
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

    Column {
        objectName: "doneContent"
        visible: voiceView.answered
        x: 18
        y: header.height + 6
        width: voiceView.width - 36
        spacing: 6
        Text {
            objectName: "heardQuote"
            visible: voiceView.voice !== null && voiceView.voice.heard.length > 0
            width: parent.width
            text: "“" + (voiceView.voice ? voiceView.voice.heard : "") + "”"
            font: Typo.make(12, 500)
            color: Qt.rgba(1, 1, 1, 0.55)
            elide: Text.ElideRight
        }
        Row {
            spacing: 10
            Text {
                objectName: "answerSign"
                width: 18
                height: 18
                horizontalAlignment: Text.AlignHCenter
                text: voiceView.phase === VoicePhaseKind.Error ? "!" : "✓"
                font: Typo.make(14, 800)
                color: voiceView.phase === VoicePhaseKind.Error ? voiceView.red : voiceView.green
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
            }
        }
    }
}

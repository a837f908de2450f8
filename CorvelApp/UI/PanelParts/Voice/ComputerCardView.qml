pragma ComponentBehavior: Bound
import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The computer agent's card while it waits for the user: the permissions it
// still lacks with a way to the settings, a yes-or-no question, or a question
// to answer in words. It offers exactly the answers the agent waits for and
// passes them back; its height is VoiceLook.cardHeight's, which the panel
// takes before drawing.
Item {
    id: cardView
    property VoiceState voice: null
    property var card: ({})
    property string assistantName: "Pemble"

    readonly property string kind: card && card.kind ? card.kind : ""
    readonly property var permissions: kind === "permission" && card.permissions ? card.permissions : []
    readonly property ComputerAgent agent: voice ? voice.computer : null

    implicitHeight: VoiceLook.cardHeight(card, width)

    function cancel() {
        if (!voice)
            return
        if (agent && agent.running)
            voice.stop()
        else
            voice.close()
    }
    function send() {
        const trimmed = answerField.text.trim()
        if (trimmed.length === 0)
            return
        if (agent)
            agent.answer(trimmed)
        answerField.text = ""
    }

    component CardButton: PressStyle {
        id: cardButton
        property string title: ""
        property bool primary: false
        height: 36
        pressScale: 0.97
        sound: "tap"
        background: Rectangle {
            radius: height / 2
            color: cardButton.primary ? Colors.accent : Qt.rgba(1, 1, 1, 0.1)
        }
        contentItem: Text {
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: cardButton.title
            font: Typo.make(13, 600)
            color: cardButton.primary ? Qt.rgba(0, 0, 0, 0.85) : Qt.rgba(1, 1, 1, 0.85)
            elide: Text.ElideRight
        }
    }

    component Question: Text {
        width: parent ? parent.width : 0
        text: cardView.card.question || ""
        font: Typo.make(14, 500)
        color: Qt.rgba(1, 1, 1, 0.95)
        wrapMode: Text.WordWrap
        maximumLineCount: 3
        elide: Text.ElideRight
        lineHeightMode: Text.FixedHeight
        lineHeight: 18
    }

    // ---- Permission card ----
    Column {
        objectName: "permissionCard"
        visible: cardView.kind === "permission"
        x: 16
        y: 4
        width: cardView.width - 32
        spacing: 8

        Text {
            objectName: "permissionTitle"
            width: parent.width
            height: 20
            verticalAlignment: Text.AlignVCenter
            text: VoiceLook.permissionTitle(cardView.assistantName, cardView.permissions)
            font: Typo.make(15, 600)
            color: "white"
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Column {
            width: parent.width
            spacing: 6
            Repeater {
                model: cardView.permissions
                delegate: Item {
                    id: row
                    required property string modelData
                    objectName: "permissionRow"
                    width: parent ? parent.width : 0
                    height: 34
                    Rectangle {
                        id: badge
                        anchors.verticalCenter: parent.verticalCenter
                        width: 28
                        height: 28
                        radius: 14
                        color: Qt.rgba(1, 1, 1, 0.1)
                        SystemGlyph {
                            anchors.centerIn: parent
                            name: VoiceLook.permissionGlyph(row.modelData)
                            size: 13
                            weight: 600
                            color: Colors.lime
                        }
                    }
                    Column {
                        anchors.left: badge.right
                        anchors.leftMargin: 10
                        anchors.right: settingsButton.left
                        anchors.rightMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            objectName: "permissionName"
                            width: parent.width
                            text: VoiceLook.permissionName(row.modelData)
                            font: Typo.make(13, 600)
                            color: "white"
                            elide: Text.ElideRight
                        }
                        Text {
                            width: parent.width
                            text: VoiceLook.permissionUse(row.modelData)
                            font: Typo.make(11, 500)
                            color: Qt.rgba(1, 1, 1, 0.55)
                            elide: Text.ElideRight
                        }
                    }
                    PressStyle {
                        id: settingsButton
                        objectName: "openSettings"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        height: 28
                        leftPadding: 12
                        rightPadding: 12
                        pressScale: 0.95
                        sound: "tap"
                        onClicked: if (cardView.voice) cardView.voice.openSettings(row.modelData)
                        background: Rectangle {
                            radius: height / 2
                            color: Colors.accent
                        }
                        contentItem: Text {
                            verticalAlignment: Text.AlignVCenter
                            text: "Open Settings"
                            font: Typo.make(12, 600)
                            color: Qt.rgba(0, 0, 0, 0.85)
                        }
                    }
                }
            }
        }
        Text {
            objectName: "permissionHint"
            width: parent.width
            height: 28
            text: "Turn it on for Quelby. Already on? Switch it off and on again. I carry on by myself once both are on."
            font: Typo.make(11, 500)
            color: Qt.rgba(1, 1, 1, 0.55)
            wrapMode: Text.WordWrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        CardButton {
            objectName: "cancelButton"
            width: parent.width
            title: "Cancel"
            onClicked: cardView.cancel()
        }
    }

    // ---- Confirm card ----
    Column {
        objectName: "confirmCard"
        visible: cardView.kind === "confirm"
        x: 16
        y: 4
        width: cardView.width - 32
        spacing: 8

        Question { objectName: "confirmQuestion" }
        Rectangle {
            objectName: "confirmDetail"
            visible: (cardView.card.detail || "").length > 0
            width: parent.width
            height: detailText.lineCount < 2 ? 28 : 44
            radius: 10
            color: Qt.rgba(1, 1, 1, 0.08)
            Text {
                id: detailText
                x: 10
                y: 6
                width: parent.width - 20
                text: cardView.card.detail || ""
                font: VoiceLook.monoFont(12)
                color: Qt.rgba(1, 1, 1, 0.8)
                wrapMode: Text.WrapAnywhere
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        Row {
            width: parent.width
            spacing: 8
            CardButton {
                objectName: "denyButton"
                width: (parent.width - 8) / 2
                title: "Cancel"
                onClicked: if (cardView.agent) cardView.agent.decide(false)
            }
            CardButton {
                objectName: "allowButton"
                width: (parent.width - 8) / 2
                primary: true
                title: cardView.card.allow || ""
                onClicked: if (cardView.agent) cardView.agent.decide(true)
            }
        }
    }

    // ---- Ask card ----
    Column {
        objectName: "askCard"
        visible: cardView.kind === "ask"
        x: 16
        y: 4
        width: cardView.width - 32
        spacing: 8

        Question { objectName: "askQuestion" }
        Rectangle {
            width: parent.width
            height: 34
            radius: height / 2
            color: Qt.rgba(1, 1, 1, 0.1)
            TextInput {
                id: answerField
                objectName: "answerField"
                x: 12
                width: parent.width - 24
                anchors.verticalCenter: parent.verticalCenter
                font: Typo.make(14, 500)
                color: "white"
                clip: true
                selectByMouse: true
                onAccepted: cardView.send()
                Text {
                    objectName: "answerPlaceholder"
                    visible: answerField.text.length === 0
                    text: "Type your answer"
                    font: answerField.font
                    color: Qt.rgba(1, 1, 1, 0.35)
                }
            }
            // Each time the card comes up, the field takes the keys a moment later.
            Timer {
                running: cardView.kind === "ask" && cardView.visible
                interval: 100
                onTriggered: answerField.forceActiveFocus()
            }
        }
        Row {
            width: parent.width
            spacing: 8
            CardButton {
                objectName: "askCancelButton"
                width: (parent.width - 8) / 2
                title: "Cancel"
                onClicked: cardView.cancel()
            }
            CardButton {
                objectName: "sendButton"
                width: (parent.width - 8) / 2
                primary: true
                title: "Send"
                onClicked: cardView.send()
            }
        }
    }
}

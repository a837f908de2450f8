import Quelby.Kit
import Quelby.Main
import Quelby.Modules
import QtQuick

// Where the plan card shows the choice between typing and talking, and the
// conversation of planning by voice. Those cards come with planning by voice;
// until this build has them, the host offers typing (and leaving) instead, so
// the card is never left empty.
Column {
    id: host
    required property PlanSectionModel body
    required property DailyPlanState plan
    property bool voice: false

    spacing: 12

    // The voice feature's card by name, made in `slot`; none when this build has no such view.
    function make(typeName) {
        for (let i = slot.children.length - 1; i >= 0; --i)
            slot.children[i].destroy()
        try {
            const card = Qt.createQmlObject("import Quelby.Main\n" + typeName
                                            + " { width: parent.width; plan: parent.plan }", slot, typeName)
            return card !== null
        } catch (error) {
            return false
        }
    }
    property bool made: false
    function rebuild() {
        made = visible ? make(voice ? "VoicePlanCard" : "PlanChoiceCard") : false
    }
    onVisibleChanged: rebuild()
    Component.onCompleted: rebuild()
    onVoiceChanged: rebuild()

    Item {
        id: slot
        objectName: "choiceSlot"
        readonly property DailyPlanState plan: host.plan
        width: parent.width
        height: childrenRect.height
        visible: host.made
    }

    Column {
        objectName: "choiceFallback"
        visible: !host.made
        width: parent.width
        spacing: 12
        Text {
            width: parent.width
            text: host.voice ? "Planning by voice is on the Corvel's Today page." : "How do you want to plan today?"
            font: Typo.make(20, 700)
            color: Ink.text
            wrapMode: Text.WordWrap
        }
        Row {
            spacing: 10
            MainButton {
                objectName: "typeIt"
                title: "Type it"
                symbol: "keyboard"
                style: MainButtonStyle.Primary
                onClicked: host.body.typeIt()
            }
            MainButton {
                objectName: "cancelChoice"
                title: "Cancel"
                style: MainButtonStyle.Quiet
                onClicked: host.body.cancelPlanning()
            }
        }
    }
}

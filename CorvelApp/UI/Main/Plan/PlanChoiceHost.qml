import Quelby.Main
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// Where the plan card shows the choice between typing and talking, and the
// conversation of planning by voice. Each card is made only while it shows:
// the voice card counts as showing the session for as long as it exists.
// The cards are given their values through Binding elements: this Qt cannot
// make a component bound to its document in a Loader.
Item {
    id: host
    required property PlanSectionModel body
    required property DailyPlanState plan
    property bool voice: false

    implicitHeight: host.voice ? voiceSlot.implicitHeight : choiceSlot.implicitHeight
    height: implicitHeight

    PlanningModel {
        id: planning
        plan: host.plan
        voice: host.body.features ? host.body.features.planVoice : null
    }

    Loader {
        id: choiceSlot
        objectName: "choiceSlot"
        active: host.visible && !host.voice
        width: host.width
        sourceComponent: PlanChoiceCard { objectName: "planChoiceCard" }
    }
    Binding { target: choiceSlot.item; property: "model"; value: planning; when: choiceSlot.item !== null }

    Loader {
        id: voiceSlot
        objectName: "voiceSlot"
        active: host.visible && host.voice
        width: host.width
        sourceComponent: VoicePlanCard { objectName: "voicePlanCard" }
    }
    Binding { target: voiceSlot.item; property: "model"; value: planning; when: voiceSlot.item !== null }
    Binding { target: voiceSlot.item; property: "voice"; value: planning.voice; when: voiceSlot.item !== null }
    Binding {
        target: voiceSlot.item
        property: "system"
        value: host.body.features ? host.body.features.system : null
        when: voiceSlot.item !== null
    }
}

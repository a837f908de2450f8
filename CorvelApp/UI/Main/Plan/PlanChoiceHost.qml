pragma ComponentBehavior: Bound

import Quelby.Main
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// Where the plan card shows the choice between typing and talking, and the
// conversation of planning by voice. Each card is made only while it shows:
// the voice card counts as showing the session for as long as it exists.
Item {
    id: host
    required property PlanSectionModel body
    required property DailyPlanState plan
    property bool voice: false

    implicitHeight: slot.item ? slot.item.implicitHeight : 0
    height: implicitHeight

    PlanningModel {
        id: planning
        plan: host.plan
        voice: host.body.features ? host.body.features.planVoice : null
    }

    Loader {
        id: slot
        objectName: "choiceSlot"
        active: host.visible
        width: host.width
        sourceComponent: host.voice ? voiceCard : choiceCard
    }

    Component {
        id: choiceCard
        PlanChoiceCard {
            objectName: "planChoiceCard"
            model: planning
        }
    }

    Component {
        id: voiceCard
        VoicePlanCard {
            objectName: "voicePlanCard"
            model: planning
            voice: planning.voice
            system: host.body.features ? host.body.features.system : null
        }
    }
}

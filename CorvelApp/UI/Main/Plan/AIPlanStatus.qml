import Quelby.Kit
import Quelby.Main
import Quelby.Modules
import QtQuick

// The picker's AI row: plan the day from the candidates (a spinner while that
// runs), the helper's last tip, and the proposed time blocks under them.
Column {
    id: status
    required property PlanSectionModel body
    required property AIAssistant ai

    objectName: "aiPlanStatus"
    spacing: 10

    Item {
        width: parent.width
        height: Math.max(planButton.height, tipLine.visible ? tipLine.implicitHeight : 0)
        MainButton {
            id: planButton
            objectName: "planWithAI"
            title: status.body.planningDay ? "Planning your day…" : "Plan it again with AI"
            symbol: "wand.and.stars"
            style: MainButtonStyle.Secondary
            compact: true
            enabled: !status.ai.isBusy
            onClicked: status.body.planDay()
        }
        PlanSpinner {
            id: spinner
            objectName: "planSpinner"
            visible: status.body.planningDay
            x: planButton.width + 10
            anchors.verticalCenter: planButton.verticalCenter
        }
        AITipLine {
            id: tipLine
            x: planButton.width + 10 + (spinner.visible ? spinner.width + 10 : 0)
            // Centred on the button while it fits its height; a longer tip grows downwards.
            y: Math.max(0, (planButton.height - implicitHeight) / 2)
            width: parent.width - x
            ai: status.ai
        }
    }
    AITimeline {
        width: parent.width
        body: status.body
    }
}

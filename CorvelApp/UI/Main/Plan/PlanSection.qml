import Quelby.Kit
import Quelby.Main
import Quelby.Modules
import QtQuick

// The Plan section: today's plan card, the AI planner card, the tasks card and
// the planning settings, one under the other. The section's own editing
// state (the tab, the two drafts, the reminders switch) lives here and goes
// with the page.
MainPage {
    id: section
    objectName: "planSection"
    required property MainContext context

    readonly property PlanSectionModel body: body
    readonly property DailyPlanState plan: context.model.features.plan

    title: "Plan"
    subtitle: body.subtitle
    maxWidth: 1e9
    side: 32

    PlanSectionModel {
        id: body
        features: section.context.model.features
    }
    // The tasks card's tab (a PlanSectionModel.Tab), its quick-add text and the picker's.
    Field { id: tab; value: PlanSectionModel.Today }
    Field { id: draft; value: "" }
    Field { id: planDraft; value: "" }

    Component.onCompleted: body.appear()
    // A task made from one Return or click.
    Connections {
        target: body
        function onMade() { Kit.playCue("on") }
    }

    Column {
        objectName: "planCards"
        width: parent.width
        spacing: 14

        PanelCard {
            objectName: "planCard"
            width: parent.width
            PlanCard {
                width: parent.width
                body: body
                plan: section.plan
                planDraft: planDraft
            }
        }
        AIPlannerCard {
            width: parent.width
            body: body
            ai: section.plan.ai
        }
        PanelCard {
            objectName: "tasksCard"
            width: parent.width
            TasksCard {
                width: parent.width
                body: body
                tab: tab
                draft: draft
            }
        }
        PanelCard {
            objectName: "settingsCard"
            width: parent.width
            PlanSettings {
                width: parent.width
                body: body
            }
        }
    }
}

import Quelby.Kit
import Quelby.Main
import Quelby.Modules
import Quelby.Shield
import QtQuick

// The Focus section: the timer card, the blocking card, the forest, the time
// and tag charts, the history, the tags and the tree shop, the badges and the
// settings, one under the other over the one focus session. The section's
// own view state lives in its model and goes with the page.
MainPage {
    id: section
    objectName: "focusSection"
    required property MainContext context

    readonly property FocusSectionModel body: body
    readonly property FocusSession focusSession: context.model.features.focus
    // The blocking demonstration shows the page from its blocking card on.
    readonly property bool shieldDemo: context.model.features.shield.demoGiven

    title: "Focus"
    subtitle: "Plant a tree and stay with it."
    maxWidth: 1e9
    side: 32

    FocusSectionModel {
        id: body
        focus: section.focusSession
    }

    Column {
        objectName: "focusCards"
        width: parent.width
        spacing: 14

        PanelCard {
            objectName: "timerCard"
            visible: !section.shieldDemo
            width: parent.width
            TimerCard {
                width: parent.width
                body: body
            }
        }
        PanelCard {
            objectName: "coachCard"
            visible: !section.shieldDemo
            width: parent.width
            FocusCoachCard {
                width: parent.width
                coach: FocusCoachModel {
                    focus: section.focusSession
                    plan: section.context.model.features.plan
                }
            }
        }
        ShieldCard {
            objectName: "shieldCard"
            width: parent.width
            shield: section.context.model.features.shield
            focusSession: section.focusSession
        }
        PanelCard {
            objectName: "forestCard"
            width: parent.width
            ForestCard {
                width: parent.width
                body: body
            }
        }
        Row {
            width: parent.width
            spacing: 14
            PanelCard {
                objectName: "timeCard"
                width: (parent.width - 14) / 2
                TimeCard {
                    width: parent.width
                    body: body
                }
            }
            PanelCard {
                objectName: "tagTimeCard"
                width: (parent.width - 14) / 2
                TagTimeCard {
                    width: parent.width
                    body: body
                }
            }
        }
        PanelCard {
            objectName: "historyCard"
            width: parent.width
            HistoryCard {
                width: parent.width
                body: body
            }
        }
        Row {
            width: parent.width
            spacing: 14
            PanelCard {
                objectName: "tagsCard"
                width: (parent.width - 14) / 2
                TagsCard {
                    width: parent.width
                    body: body
                }
            }
            PanelCard {
                objectName: "shopCard"
                width: (parent.width - 14) / 2
                TreeShopCard {
                    width: parent.width
                    body: body
                }
            }
        }
        PanelCard {
            objectName: "badgesCard"
            width: parent.width
            BadgesCard {
                width: parent.width
                body: body
            }
        }
        PanelCard {
            objectName: "settingsCard"
            width: parent.width
            FocusSettingsCard {
                width: parent.width
                body: body
            }
        }
    }
}

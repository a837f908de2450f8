import Quelby.Kit
import Quelby.Main
import QtQuick

// The planning settings: the morning question, the evening wrap-up and, while
// that is on, its time. Each change is stored in the plan book at once.
Column {
    id: settings
    required property PlanSectionModel body

    spacing: 12

    CardLabel { caption: "Planning" }
    SwitchRow {
        objectName: "promptSwitch"
        width: parent.width
        title: "Ask me each morning"
        detail: "The corvel asks what needs doing today, once a day."
        checked: settings.body.promptOn
        onToggled: on => settings.body.setPromptOn(on)
    }
    HairLine {}
    SwitchRow {
        objectName: "reviewSwitch"
        width: parent.width
        title: "Evening wrap-up"
        detail: "In the evening, move what is left to tomorrow."
        checked: settings.body.reviewOn
        onToggled: on => settings.body.setReviewOn(on)
    }
    SettingRow {
        objectName: "wrapUpAt"
        visible: settings.body.reviewOn
        width: parent.width
        title: "Wrap up at"
        MinutePicker {
            objectName: "reviewTime"
            minutes: settings.body.reviewAt
            onEdited: minutes => settings.body.setReviewAt(minutes)
        }
    }
}

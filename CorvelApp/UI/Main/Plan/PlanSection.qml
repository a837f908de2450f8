import Quelby.Main
import QtQuick

// The Plan section. Not built yet: the page says so and where the plan is.
MainPage {
    objectName: "planSection"
    required property MainContext context

    title: "Plan"
    maxWidth: 1100
    side: 28

    EmptyState {
        width: parent.width
        symbol: "checklist"
        headline: "The plan section is not in this version yet"
        message: "Your tasks and today's plan are on the Corvel's Tasks page."
    }
}

import Quelby.Main
import QtQuick

// The Focus section. Not built yet: the page says so and where focus is.
MainPage {
    objectName: "focusSection"
    required property MainContext context

    title: "Focus"
    maxWidth: 1100
    side: 28

    EmptyState {
        width: parent.width
        symbol: "leaf.circle.fill"
        headline: "The focus section is not in this version yet"
        message: "Start and follow focus sessions on the Corvel's Focus page."
    }
}

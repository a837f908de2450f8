import Quelby.Main
import QtQuick

// The Corvel section, where the panel is customized. Not built yet: the page
// says so and opens the panel.
MainPage {
    id: page
    objectName: "corvelSection"
    required property MainContext context

    title: "Corvel"
    maxWidth: 1100
    side: 28

    EmptyState {
        width: parent.width
        symbol: "capsule.fill"
        headline: "Customizing the Corvel is not in this version yet"
        message: "The Corvel keeps its standard pages, closed look and hover behaviour until then."
        MainButton {
            objectName: "openCorvelButton"
            title: "Open Corvel"
            symbol: "capsule.fill"
            style: MainButtonStyle.Secondary
            compact: true
            onClicked: page.context.openCorvel()
        }
    }
}

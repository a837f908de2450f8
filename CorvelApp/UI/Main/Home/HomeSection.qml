import Quelby.Main
import QtQuick

// The Home section. Its overview is not built yet: the page says so and
// points to the panel, where the day is shown today.
MainPage {
    id: page
    objectName: "homeSection"
    required property MainContext context

    title: "Home"
    maxWidth: 1100
    side: 28

    EmptyState {
        width: parent.width
        symbol: "house.fill"
        headline: "The home overview is not in this version yet"
        message: "Today's meetings, tasks, focus and agents are on the Corvel at the top of the screen."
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

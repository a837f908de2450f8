import Quelby.Main
import QtQuick

// The Settings section. Not built yet: the page says so.
MainPage {
    objectName: "settingsSection"
    required property MainContext context

    title: "Settings"
    maxWidth: 760
    side: 28

    EmptyState {
        width: parent.width
        symbol: "gearshape.fill"
        headline: "Settings are not in this version yet"
        message: "Quelby runs on its standard settings until then."
    }
}

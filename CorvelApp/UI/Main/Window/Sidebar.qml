pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import QtQuick

// The list on the left of the main window: the app's name, a row per
// section (Account and Settings set apart from the four working sections),
// and the account's profile at the bottom.
Rectangle {
    id: sidebar
    objectName: "sidebar"
    required property MainContext context

    color: Qt.rgba(0, 0, 0, 0.28)

    Row {
        id: header
        x: 18
        y: 18
        spacing: 9
        AppLogo {
            anchors.verticalCenter: parent.verticalCenter
            size: 26
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Quelby"
            font: Typo.make(15, 700)
            color: Ink.text
        }
    }
    Column {
        id: rows
        x: 10
        y: header.y + header.height + 18
        width: parent.width - 20
        spacing: 2
        Repeater {
            model: [MainSection.Home, MainSection.Plan, MainSection.Focus, MainSection.Corvel,
                    MainSection.Account, MainSection.Settings]
            delegate: SidebarRow {
                required property int modelData
                width: rows.width
                section: modelData
                context: sidebar.context
            }
        }
    }
    ProfileButton {
        x: 10
        width: parent.width - 20
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        context: sidebar.context
    }
}

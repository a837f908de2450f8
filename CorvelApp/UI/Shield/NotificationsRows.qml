pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Shield
import QtQuick

// "Silence notifications" with the state of the desktop's Do Not Disturb, and,
// while silencing is on and the desktop offers no switch (or it failed), the
// box that opens the notification settings and, when asked, the steps to do
// it by hand.
Column {
    id: rows
    required property ShieldCardModel card

    spacing: 10

    ShieldSwitchRow {
        objectName: "silenceRow"
        width: rows.width
        title: qsTr("Silence notifications")
        detail: rows.card.dndDetail
        checked: rows.card.silence
        onToggled: on => rows.card.setSilence(on)
    }
    Rectangle {
        objectName: "setupBox"
        visible: rows.card.showSetup
        width: rows.width
        implicitHeight: setup.implicitHeight + 28
        radius: 14
        color: Qt.rgba(1, 1, 1, 0.05)
        Column {
            id: setup
            x: 14
            y: 14
            width: parent.width - 28
            spacing: 10
            Text {
                width: parent.width
                text: qsTr("Your notification server offers apps no Do Not Disturb switch that Quelby knows. "
                           + "Quelby switches it on GNOME, Xfce and KDE Plasma, and with any server that offers inhibitions.")
                font: Typo.make(12.5, 400)
                color: Colors.secondary
                wrapMode: Text.WordWrap
            }
            Row {
                spacing: 10
                ShieldButton {
                    objectName: "setupButton"
                    title: rows.card.setupTitle
                    style: "primary"
                    enabled: rows.card.setupEnabled
                    opacity: enabled ? 1 : 0.45
                    onClicked: rows.card.setUpNotifications()
                }
                ShieldButton {
                    objectName: "checkNotifications"
                    title: qsTr("Check again")
                    style: "quiet"
                    onClicked: rows.card.checkNotifications()
                }
            }
            Column {
                objectName: "manual"
                visible: rows.card.showManual
                width: parent.width
                spacing: 5
                Text {
                    text: qsTr("Or do it by hand")
                    font: Typo.make(12.5, 600)
                    color: Colors.label
                }
                Repeater {
                    model: rows.card.manualSteps
                    delegate: Text {
                        required property string modelData
                        required property int index
                        width: setup.width
                        text: (index + 1) + ". " + modelData
                        font: Typo.make(12.5, 400)
                        color: Colors.secondary
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }
    }
}

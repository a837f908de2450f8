pragma ComponentBehavior: Bound

import Quelby.Main
import QtQuick

// The banners for new Gmail mail and Google Calendar changes: the master
// switch and, while it is on, the kinds, quiet hours, holding and sound.
// Every switch goes through the live-alert centre's setters; the card shows
// what the centre then publishes.
SettingsCard {
    id: card
    objectName: "googleAlertsCard"
    // The live-alert centre: on, holdDuringFocus, sound (each written to
    // change it), quietStart (-1: off), typeOn(key), setType(key, on),
    // setQuietMinutes(start, end) (-1: off).
    property var center: null
    // Whether a Gmail or Google Calendar account can raise alerts.
    property bool hasSources: false
    readonly property bool present: center !== null && center !== undefined
    readonly property bool on: present && center.on

    // The kinds a user may choose here; the code-hosting kinds are set elsewhere.
    readonly property var kinds: [
        { key: "gmail.mail", title: "New email" },
        { key: "gmail.importantOnly", title: "Important email only" },
        { key: "calendar.invite", title: "Invitations" },
        { key: "calendar.moved", title: "Moved events" }
    ]

    caption: "Alerts from Google"

    SwitchRow {
        objectName: "alertsMaster"
        width: parent.width
        title: "Show new mail and invitations on the corvel"
        detail: card.hasSources
                ? "A banner appears when something new arrives. Read only."
                : "Connect Gmail or Google Calendar in Account first. Read only: nothing is ever sent or changed."
        checked: card.on
        onToggled: on => card.center.on = on
    }
    Column {
        id: options
        objectName: "alertsOptions"
        visible: card.on
        width: parent.width
        spacing: 12
        Repeater {
            model: card.kinds
            delegate: Column {
                id: kind
                required property var modelData
                width: options.width
                spacing: 12
                HairLine {}
                SwitchRow {
                    objectName: "alertKind_" + kind.modelData.key
                    width: parent.width
                    title: kind.modelData.title
                    checked: {
                        if (!card.present)
                            return false
                        card.center.types // follows the stored switches
                        return card.center.typeOn(kind.modelData.key)
                    }
                    onToggled: on => card.center.setType(kind.modelData.key, on)
                }
            }
        }
        HairLine {}
        SwitchRow {
            objectName: "alertsQuiet"
            width: parent.width
            title: "Quiet hours"
            detail: "No banners from 10 PM to 7 AM. They wait and arrive as one summary."
            checked: card.present && card.center.quietStart >= 0
            onToggled: on => on ? card.center.setQuietMinutes(1320, 420) : card.center.setQuietMinutes(-1, -1)
        }
        HairLine {}
        SwitchRow {
            objectName: "alertsHold"
            width: parent.width
            title: "Hold during focus and calls"
            detail: "Banners wait until your focus session or call ends."
            checked: card.present && card.center.holdDuringFocus
            onToggled: on => card.center.holdDuringFocus = on
        }
        HairLine {}
        SwitchRow {
            objectName: "alertsSound"
            width: parent.width
            title: "Sound"
            checked: card.present && card.center.sound
            onToggled: on => card.center.sound = on
        }
    }
}

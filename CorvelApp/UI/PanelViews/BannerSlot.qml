import QtQuick
import Quelby.Kit
import Quelby.Panel
import Quelby.PanelParts

// One of the root view's two banner places: it shows the banner of
// `alertID` (made anew for each alert) while `shown`, and lets it leave with
// the exit transition when the other place takes over.
ContentPresence {
    id: slot
    property CorvelModel model: null
    property MatchSpace ns: null
    property string alertID: ""
    readonly property QtObject banner: loader.item

    style: PresenceStyle.Exit
    shown: false
    onAlertIDChanged: loader.renew()

    LazyLoader {
        id: loader
        width: slot.width
        height: slot.height
        wanted: slot.alertID !== ""
        sourceComponent: AlertBanner { objectName: "alertContent" }
    }
    Binding { target: loader.item; property: "model"; value: slot.model; when: loader.item !== null }
    Binding { target: loader.item; property: "alertID"; value: slot.alertID; when: loader.item !== null }
    Binding { target: loader.item; property: "live"; value: slot.shown; when: loader.item !== null }
    Binding { target: loader.item; property: "ns"; value: slot.ns; when: loader.item !== null }
}

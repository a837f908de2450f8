import Quelby.Kit
import QtQuick

// One piece of Quelby.PanelParts (CompactContent, SideBubble, AlertBanner,
// HubOpenButton), placed by its name and given the model and the metrics, and
// `extra` properties where the piece has them; a piece with `live` is live
// while the slot is active. It is made the first time the slot is active and
// made anew when `identity` changes. The pieces are looked up when they are
// made, so the panel still builds and draws while that module is missing;
// `available` says whether it was found.
Item {
    id: slot
    property string name: ""
    property var model: null
    property var metrics
    property var identity
    property var extra: ({})
    property bool active: true
    // true: the piece fills the slot; false: it keeps its own size, centred at the top.
    property bool fill: false

    property Item item: null
    readonly property bool available: item !== null
    property string error: ""

    // A new piece was made.
    signal made(Item piece)

    implicitWidth: item ? item.implicitWidth : 0
    implicitHeight: item ? item.implicitHeight : 0

    function build() {
        if (item) {
            item.destroy()
            item = null
        }
        if (name === "")
            return
        try {
            item = Qt.createQmlObject("import Quelby.PanelParts\n" + name + " {}\n", slot, "PanelPart." + name)
        } catch (e) {
            error = e.qmlErrors && e.qmlErrors.length > 0 ? e.qmlErrors[0].message : String(e)
            return
        }
        error = ""
        item.objectName = name
        if ("model" in item)
            item.model = Qt.binding(() => slot.model)
        if ("metrics" in item)
            item.metrics = Qt.binding(() => slot.metrics)
        if ("live" in item)
            item.live = Qt.binding(() => slot.active)
        for (const key in extra) {
            if (key in item)
                item[key] = Qt.binding(() => slot.extra[key])
        }
        if (fill) {
            item.anchors.fill = slot
        } else {
            item.anchors.top = slot.top
            item.anchors.horizontalCenter = slot.horizontalCenter
        }
        made(item)
    }

    onActiveChanged: if (active && !item) build()
    onIdentityChanged: if (item) build()
    Component.onCompleted: if (active) build()
}

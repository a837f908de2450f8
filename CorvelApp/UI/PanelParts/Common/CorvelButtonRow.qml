import Quelby.PanelParts
import QtQuick

// The row of an activity's buttons, 30 points high: a lone button sits at
// the trailing edge (132 to 200 points wide), several share the row equally
// with 8-point gaps. Hidden children take no slot.
Item {
    id: row
    implicitHeight: 30
    height: 30

    property var hooked: []

    function relayout() {
        if (!visible)
            return
        const buttons = []
        for (let i = 0; i < children.length; ++i) {
            if (children[i].visible)
                buttons.push(children[i])
        }
        const slots = ActivityKit.buttonSlots(width, buttons.map(b => b.implicitWidth))
        for (let k = 0; k < buttons.length; ++k) {
            buttons[k].x = slots[k].x
            buttons[k].y = 0
            buttons[k].width = slots[k].width
            buttons[k].height = 30
        }
    }

    onChildrenChanged: {
        for (let i = 0; i < children.length; ++i) {
            const child = children[i]
            if (hooked.indexOf(child) >= 0)
                continue
            hooked.push(child)
            child.visibleChanged.connect(row.relayout)
            child.implicitWidthChanged.connect(row.relayout)
        }
        relayout()
    }
    onWidthChanged: relayout()
    onVisibleChanged: relayout()
    Component.onCompleted: relayout()
}

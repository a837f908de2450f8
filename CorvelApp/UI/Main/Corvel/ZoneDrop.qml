import Quelby.Main
import QtQuick

// A drop zone of the editor. It listens only for the editor's private drag
// type and asks the editing state, never the payload, whether the dragged
// item is its kind; a refused item passes on to whatever lies below.
DropArea {
    id: zoneDrop
    required property CustomizeUI ui
    property int zone: CustomizeUI.SwitcherRow
    property var key: undefined

    keys: [zoneDrop.ui.dragMimeType()]

    onEntered: (drag) => {
        if (!zoneDrop.ui.accepts(zoneDrop.zone, zoneDrop.key)) {
            drag.accepted = false
            return
        }
        zoneDrop.ui.enter(zoneDrop.zone, zoneDrop.key)
    }
    onExited: zoneDrop.ui.exit(zoneDrop.zone, zoneDrop.key)
    onDropped: (drop) => {
        if (zoneDrop.ui.drop(zoneDrop.zone, zoneDrop.key))
            drop.accept(Qt.MoveAction)
        else
            drop.accepted = false
    }
}

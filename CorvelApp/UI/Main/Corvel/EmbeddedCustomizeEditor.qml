import Quelby.Kit
import Quelby.Main
import QtQuick

// The editor at its fixed 728 x 236, with the drag image that follows the
// pointer during a drag. Hidden or destroyed, it stops any drag, so the
// configuration returns to where the drag began and saving resumes.
Item {
    id: editor
    objectName: "customizeEditor"
    required property CustomizeUI ui

    width: 728
    height: 236

    onVisibleChanged: if (!visible) editor.ui.stop()
    Component.onDestruction: if (editor.ui) editor.ui.stop()
    // The window's closing hides the page without destroying it.
    Connections {
        target: editor.Window.window
        function onVisibleChanged() {
            if (editor.Window.window && !editor.Window.window.visible)
                editor.ui.stop()
        }
    }
    Connections {
        target: editor.ui
        function onCueWanted(cue) { Kit.playCue(cue) }
        // A drag that ended elsewhere (the release poll, stop()) takes the drag image with it.
        function onDragChanged() {
            if (!editor.ui.dragging)
                image.Drag.active = false
        }
    }

    // Starts a drag of `token` at `scenePoint`; called by a tile's DragSource.
    function startDrag(token, scenePoint) {
        editor.ui.begin(token)
        if (!editor.ui.dragging)
            return
        pad.take(scenePoint)
        image.Drag.active = true
    }

    CustomizeBody {
        width: editor.width
        ui: editor.ui
        editor: editor
    }

    CustomizeDragPad {
        id: pad
        objectName: "dragPad"
        width: 0
        height: 0
        onReleased: {
            if (image.Drag.active)
                image.Drag.drop()
            image.Drag.active = false
        }
        onLost: image.Drag.active = false
    }

    // The drag image: the dragged item's look, a little larger, with a shadow.
    Item {
        id: image
        objectName: "dragImage"
        readonly property var look: editor.ui.dragLook
        visible: editor.ui.dragging && pad.active
        width: look.kind === "tab" ? 64 : (look.kind === undefined ? 0 : chipImage.width)
        height: look.kind === "tab" ? 56 : 30
        x: pad.point.x - width / 2
        y: pad.point.y - height / 2
        z: 100
        scale: 1.08
        Drag.dragType: Drag.Internal
        Drag.keys: [editor.ui.dragMimeType()]
        Drag.mimeData: ({ [editor.ui.dragMimeType()]: editor.ui.dragToken })
        Drag.hotSpot.x: width / 2
        Drag.hotSpot.y: height / 2

        Rectangle {
            anchors.fill: parent
            anchors.topMargin: 6
            anchors.bottomMargin: -6
            radius: image.look.kind === "tab" ? 14 : height / 2
            color: Qt.rgba(0, 0, 0, 0.5)
            opacity: 0.6
        }
        TabTile {
            visible: image.look.kind === "tab"
            page: image.look.page !== undefined ? image.look.page : 0
            title: image.look.title !== undefined ? image.look.title : ""
            color: Qt.rgba(0.2, 0.2, 0.2, 1)
        }
        SlotChip {
            id: chipImage
            visible: image.look.kind === "slot" || image.look.kind === "priority"
            title: image.look.title !== undefined ? image.look.title : ""
            symbol: image.look.symbol !== undefined ? image.look.symbol : ""
            color: image.look.kind === "priority" ? Qt.rgba(0.25, 0.25, 0.25, 1) : Qt.rgba(0.2, 0.2, 0.2, 1)
        }
    }
}

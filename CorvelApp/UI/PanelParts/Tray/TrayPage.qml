import Quelby.Kit
import Quelby.Modules
import Quelby.Panel
import Quelby.PanelParts
import QtQuick

// The panel's Tray page: the files pane beside the clipboard pane, or, in
// drop mode, the drop-to-folder grid over them.
Item {
    id: page
    property CorvelModel model: null
    property ShelfState shelf: null
    property ClipboardState clipboard: null
    // The AI helper's language model, for the clipboard's rewrites.
    property AIClient aiClient: null

    readonly property real notchWidth: model ? model.notch.width : 200
    readonly property real paneWidth: TrayParts.paneWidth(notchWidth)
    readonly property bool dropMode: model !== null && model.dropMode

    implicitWidth: TrayParts.pageWidth(notchWidth)
    implicitHeight: 204

    Row {
        objectName: "trayPanes"
        spacing: 12
        opacity: page.dropMode ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { MotionAnimation { curve: Motion.snappy } }
        ShelfPane {
            objectName: "shelfPane"
            width: page.paneWidth
            height: 204
            shelf: page.shelf
            onDragIn: if (page.model) page.model.dropMode = true
        }
        ClipboardPane {
            objectName: "clipboardPane"
            width: page.paneWidth
            height: 204
            clipboard: page.clipboard
            shelf: page.shelf
            aiClient: page.aiClient
        }
    }

    FolderDropGrid {
        objectName: "dropGrid"
        width: page.implicitWidth
        height: 204
        opacity: page.dropMode ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { MotionAnimation { curve: Motion.snappy } }
        model: page.model
        shelf: page.shelf
        folders: page.model ? page.model.folders : null
    }
}

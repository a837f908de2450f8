pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Modules
import Quelby.Panel
import Quelby.PanelParts
import QtQuick

// The drop-to-folder grid that replaces the Tray page's panes while files
// are dragged toward the panel: the Tray, the destination folders and a
// tile to add a folder, four to a row. A drop files the items and posts a
// notice; drop mode ends once the mouse button is released.
Item {
    id: grid
    property CorvelModel model: null
    property ShelfState shelf: null
    property FolderDestinations folders: null

    readonly property real cellWidth: (width - 3 * 8) / 4

    Flickable {
        anchors.fill: parent
        contentHeight: cells.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Grid {
            id: cells
            objectName: "dropCells"
            width: parent.width
            columns: 4
            columnSpacing: 8
            rowSpacing: 8

            DropTile {
                objectName: "trayTile"
                width: grid.cellWidth
                symbol: "tray.full.fill"
                name: "Tray"
                tint: Colors.accent
                onDropped: (files, images) => TrayParts.keepInTray(grid.model, grid.shelf, files, images)
            }
            Repeater {
                model: grid.folders ? grid.folders.entries : []
                DropTile {
                    required property var modelData
                    objectName: "folderTile_" + modelData.name
                    width: grid.cellWidth
                    icon: TrayParts.folderIcon(modelData.standard)
                    symbol: TrayParts.folderSymbol(modelData.standard)
                    name: modelData.name
                    onDropped: (files, images) => TrayParts.dropInto(grid.model, grid.shelf, files, images,
                                                                     modelData.url, modelData.name)
                }
            }
            PressStyle {
                objectName: "addFolderTile"
                width: grid.cellWidth
                height: 62
                pressScale: 0.96
                Accessible.name: "Add folder"
                onClicked: TrayParts.addFolder(grid.folders)
                contentItem: Item {
                    DashedFrame {
                        anchors.fill: parent
                        radius: 12
                        lineWidth: 1.2
                        dashed: true
                        dash: 5
                        gap: 4
                        color: Qt.rgba(1, 1, 1, 0.2)
                    }
                    Column {
                        anchors.centerIn: parent
                        spacing: 4
                        Item {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 30
                            height: 30
                            SystemGlyph {
                                anchors.centerIn: parent
                                name: "plus"
                                size: 16
                                weight: 600
                                color: Colors.secondary
                            }
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: "Add folder"
                            font: Typo.make(10.5, 600)
                            color: Colors.secondary
                        }
                    }
                }
            }
        }
    }

    // Drop mode ends once the button is up: looked at half a second after the
    // grid shows, then every 0.15 seconds, unless drop mode is held open for a
    // demonstration.
    readonly property bool watching: visible && model !== null && model.dropMode && !TrayParts.dropDemo()
    // Whether drop mode ended (the button was up); false while it is held.
    function endIfReleased(): bool {
        if (TrayParts.leftButtonHeld())
            return false
        grid.model.dropMode = false
        return true
    }
    Timer {
        objectName: "dropWatch"
        interval: 500
        running: grid.watching
        repeat: false
        onTriggered: {
            if (grid.watching && !grid.endIfReleased())
                poll.start()
        }
    }
    Timer {
        id: poll
        objectName: "dropPoll"
        interval: 150
        repeat: true
        onTriggered: {
            if (!grid.watching || grid.endIfReleased())
                stop()
        }
    }
}

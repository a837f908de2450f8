import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// One file of the Tray: its icon and name. Drag it out to any application,
// double-click to open it, or use its menu (open, show in the file manager,
// remove from the shelf).
Item {
    id: tile
    property url url
    property ShelfState shelf: null

    readonly property string name: TrayParts.fileName(url)
    readonly property string icon: TrayParts.fileIcon(url)
    readonly property var actions: ["Open", "Show in File Manager", "Remove from Shelf"]

    implicitWidth: 70
    implicitHeight: 80
    Accessible.name: name
    HelpTip.visible: hover.hovered
    HelpTip.text: name + ": drag out, or double-click to open"

    function open() { TrayParts.openFile(url) }
    function reveal() { TrayParts.revealFile(url) }
    function removeFromShelf() { if (shelf) shelf.remove(url) }
    function run(index) {
        if (index === 0) open()
        else if (index === 1) reveal()
        else if (index === 2) removeFromShelf()
    }

    Column {
        anchors.centerIn: parent
        spacing: 4
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 46
            height: 46
            Image {
                id: picture
                objectName: "tileIcon"
                anchors.fill: parent
                visible: tile.icon !== "" && status === Image.Ready
                source: tile.icon !== "" ? Kit.iconSource(tile.icon, 46) : ""
                sourceSize.width: Kit.iconPixelSize(46)
                sourceSize.height: Kit.iconPixelSize(46)
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }
            SystemGlyph {
                objectName: "tileGlyph"
                anchors.centerIn: parent
                visible: !picture.visible
                name: "doc.fill"
                size: 30
                weight: 600
                color: Colors.secondary
            }
        }
        Text {
            objectName: "tileName"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 66
            horizontalAlignment: Text.AlignHCenter
            text: tile.name
            font: Typo.make(10, 500)
            color: Colors.label
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }
    }

    HoverHandler { id: hover }
    TapHandler {
        onDoubleTapped: tile.open()
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: tile.run(TrayParts.chooseAction(tile.actions))
    }
    DragHandler {
        target: null
        onActiveChanged: if (active) TrayParts.dragFile(tile, tile.url)
    }
}

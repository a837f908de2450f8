import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// One drop target of the drop grid: an icon (a file icon, else a symbol)
// over its name. Files or image data dropped on it go to dropped(files,
// images); while a drag is over it, it takes its tint and grows a little.
Item {
    id: tile
    property string symbol: ""
    property string icon: ""
    property string name: ""
    property var tint: null
    signal dropped(var files, var images)

    readonly property color highlight: tint !== null && tint !== undefined ? tint : Colors.accent
    readonly property bool over: flag.on

    implicitHeight: 62
    Accessible.name: name

    Flag { id: flag }

    Item {
        id: body
        anchors.fill: parent
        scale: flag.on ? 1.04 : 1
        Behavior on scale { MotionAnimation { curve: Motion.snappy } }

        Rectangle {
            objectName: "tileFill"
            anchors.fill: parent
            radius: 12
            color: flag.on ? Qt.rgba(tile.highlight.r, tile.highlight.g, tile.highlight.b, 0.35) : Colors.fill3
            border.width: flag.on ? 1.5 : 0
            border.color: flag.on ? tile.highlight : "transparent"
        }
        Column {
            anchors.centerIn: parent
            spacing: 4
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 34
                height: 34
                Image {
                    id: picture
                    objectName: "dropTileIcon"
                    anchors.fill: parent
                    visible: tile.icon !== "" && status === Image.Ready
                    source: tile.icon !== "" ? Kit.iconSource(tile.icon, 34) : ""
                    sourceSize.width: Kit.iconPixelSize(34)
                    sourceSize.height: Kit.iconPixelSize(34)
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                }
                SystemGlyph {
                    anchors.centerIn: parent
                    visible: !picture.visible
                    name: tile.symbol
                    size: 24
                    weight: 600
                    color: tile.tint !== null && tile.tint !== undefined ? tile.tint : Colors.label
                }
            }
            Text {
                objectName: "dropTileName"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, tile.width - 8)
                horizontalAlignment: Text.AlignHCenter
                text: tile.name
                font: Typo.make(10.5, 600)
                color: Colors.label
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    DropArea {
        objectName: "dropTileArea"
        anchors.fill: parent
        onEntered: drag => {
            const images = drag.formats.some(f => f.startsWith("image/"))
            drag.accepted = drag.hasUrls || images
            flag.on = drag.accepted
        }
        onExited: flag.on = false
        onDropped: drop => {
            flag.on = false
            const images = []
            if (!drop.hasUrls) {
                const format = drop.formats.find(f => f.startsWith("image/"))
                if (format !== undefined)
                    images.push(drop.getDataAsArrayBuffer(format))
            }
            tile.dropped(drop.urls, images)
            drop.accept(Qt.CopyAction)
        }
    }
}

import Quelby.Kit
import QtQuick

// The square tile of a brand: its logo on a light tile with a soft edge, or
// filling the tile when its logo is full-bleed; the monogram until a fetched
// logo lands. Purely a picture: the row it sits in speaks for it.
Item {
    id: tile
    property string key: ""
    property string name: ""
    property url remote
    property real size: 44

    readonly property real corner: size * 0.235
    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    // The shadow: black at 28 %, about 0.05 of the side soft, 0.035 down,
    // as three widening layers (no blur effect is at hand on every backend).
    Rectangle {
        readonly property real spread: tile.size * 0.05 * 1 / 3
        x: -spread
        y: tile.size * 0.035 - spread
        width: tile.size + 2 * spread
        height: tile.size + 2 * spread
        radius: tile.corner + spread
        color: Qt.rgba(0, 0, 0, 0.28 / 3)
        antialiasing: true
    }
    Rectangle {
        readonly property real spread: tile.size * 0.05 * 2 / 3
        x: -spread
        y: tile.size * 0.035 - spread
        width: tile.size + 2 * spread
        height: tile.size + 2 * spread
        radius: tile.corner + spread
        color: Qt.rgba(0, 0, 0, 0.28 / 3)
        antialiasing: true
    }
    Rectangle {
        readonly property real spread: tile.size * 0.05 * 3 / 3
        x: -spread
        y: tile.size * 0.035 - spread
        width: tile.size + 2 * spread
        height: tile.size + 2 * spread
        radius: tile.corner + spread
        color: Qt.rgba(0, 0, 0, 0.28 / 3)
        antialiasing: true
    }
    Rectangle {
        objectName: "tileFace"
        anchors.fill: parent
        radius: tile.corner
        visible: !glyph.fullBleed
        antialiasing: true
        gradient: Gradient {
            GradientStop { position: 0; color: "white" }
            GradientStop { position: 1; color: Qt.rgba(0.9, 0.9, 0.9, 1) }
        }
    }
    BrandGlyph {
        id: glyph
        objectName: "tileGlyph"
        key: tile.key
        name: tile.name
        remote: tile.remote
        fill: fullBleed
        radius: fullBleed ? tile.corner : 0
        anchors.fill: parent
        anchors.margins: fullBleed ? 0 : tile.size * 0.21
    }
    Rectangle {
        anchors.fill: parent
        radius: tile.corner
        color: "transparent"
        border.width: 0.75
        border.color: Qt.rgba(0, 0, 0, 0.16)
        antialiasing: true
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 0.75
        radius: Math.max(0, tile.corner - 0.75)
        color: "transparent"
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.5)
        antialiasing: true
    }
}

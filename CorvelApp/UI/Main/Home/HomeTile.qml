import Quelby.Kit
import Quelby.Main
import QtQuick

// One tile of the day: a tinted glyph and a title over the tile's content,
// on a card at least 124 high.
Rectangle {
    id: tile
    property string symbol: ""
    property color tint: Colors.accent
    property string title: ""
    default property alias content: body.data

    implicitHeight: Math.max(124, column.implicitHeight + 28)
    radius: 16
    color: Ink.card
    border.width: 1
    border.color: Ink.line
    antialiasing: true

    Column {
        id: column
        x: 14
        y: 14
        width: tile.width - 28
        spacing: 8
        Row {
            spacing: 7
            Rectangle {
                width: 24
                height: 24
                radius: 7
                color: tile.tint
                SystemGlyph {
                    anchors.centerIn: parent
                    name: tile.symbol
                    size: 12
                    weight: 700
                    color: Colors.ink
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: tile.title
                font: Typo.make(12, 600)
                color: Ink.dim
            }
        }
        Column {
            id: body
            width: parent.width
            spacing: 4
        }
    }
}

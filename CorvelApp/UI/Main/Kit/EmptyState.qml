import Quelby.Kit
import Quelby.Main
import QtQuick

// What a page shows while it has nothing of its own yet: a glyph, a line
// and a sentence on a card.
Card {
    id: empty
    property string symbol: ""
    property string headline: ""
    property string message: ""
    default property alias extra: more.data

    Row {
        width: parent.width
        spacing: 14
        SystemGlyph {
            objectName: "emptyGlyph"
            name: empty.symbol
            size: 20
            weight: 600
            color: Ink.faint
        }
        Column {
            width: parent.width - 14 - 28
            spacing: 6
            Text {
                objectName: "emptyHeadline"
                width: parent.width
                text: empty.headline
                font: Typo.make(15, 600)
                color: Ink.text
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "emptyMessage"
                width: parent.width
                text: empty.message
                font: Typo.make(13, 400)
                color: Ink.dim
                wrapMode: Text.WordWrap
            }
            Column {
                id: more
                width: parent.width
                topPadding: children.length > 0 ? 8 : 0
                spacing: 10
            }
        }
    }
}

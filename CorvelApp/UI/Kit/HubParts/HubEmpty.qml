import Quelby.Kit
import QtQuick

// The empty state of a list: symbol, title, and an optional subtitle of at
// most two lines. No background; pages put it in a HubGroup for the card.
Item {
    id: root
    property string symbol: ""
    property string title: ""
    property string subtitle: "" // "" for none
    property color tint: Colors.secondary

    implicitWidth: row.implicitWidth + 28
    implicitHeight: Math.max(42, texts.implicitHeight + 8)

    Row {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        SystemGlyph {
            id: glyph
            objectName: "emptySymbol"
            anchors.verticalCenter: parent.verticalCenter
            name: root.symbol
            size: 17
            weight: 600
            color: root.tint
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - glyph.width - row.spacing
            spacing: 1
            Text {
                objectName: "emptyTitle"
                width: parent.width
                text: root.title
                font: Typo.row
                color: Colors.label
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "emptySubtitle"
                width: parent.width
                visible: root.subtitle !== ""
                text: root.subtitle
                font: Typo.small
                color: Colors.secondary
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
    }
}

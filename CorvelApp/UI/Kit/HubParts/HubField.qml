import Quelby.Kit
import QtQuick

// A capsule input row: the symbol in `tint`, then the field the page puts in.
Item {
    id: root
    property string symbol: ""
    property color tint: Colors.label
    default property alias field: slot.data

    implicitHeight: 32
    implicitWidth: 24 + row.implicitWidth

    CorvelGlass { objectName: "fieldSurface"; anchors.fill: parent }
    Row {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 8
        SystemGlyph {
            id: glyph
            objectName: "fieldSymbol"
            anchors.verticalCenter: parent.verticalCenter
            name: root.symbol
            size: 15
            weight: 600
            color: root.tint
        }
        Item {
            id: slot
            objectName: "fieldSlot"
            width: row.width - glyph.width - row.spacing
            height: row.height
        }
    }
}

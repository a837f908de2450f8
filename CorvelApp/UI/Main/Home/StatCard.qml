import Quelby.Kit
import Quelby.Main
import QtQuick

// A tile with one number: a leaf in `tint` and the caption, the value, one
// line of detail.
Rectangle {
    id: card
    property string label: ""
    property string value: ""
    property string detail: ""
    property color tint: GardenTones.leaf

    implicitWidth: 160
    implicitHeight: column.height + 28
    height: implicitHeight
    radius: 16
    color: Ink.card
    border.width: 1
    border.color: Ink.line

    Column {
        id: column
        x: 14
        y: 14
        width: card.width - 28
        spacing: 6
        Row {
            spacing: 6
            LeafMark {
                anchors.verticalCenter: parent.verticalCenter
                width: 13
                height: 13
                color: card.tint
            }
            Text {
                text: card.label
                font: Typo.make(12, 600)
                color: Ink.dim
            }
        }
        Text {
            objectName: "statValue"
            width: parent.width
            text: card.value
            font: Typo.make(24, 700, true)
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: 17
            elide: Text.ElideRight
            color: Ink.text
        }
        Text {
            objectName: "statDetail"
            width: parent.width
            text: card.detail
            font: Typo.make(11.5, 400)
            elide: Text.ElideRight
            color: Ink.faint
        }
    }
}

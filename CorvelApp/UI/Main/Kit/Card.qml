import Quelby.Main
import QtQuick

// A framed group of a page: its children, 16 in from every edge, on a
// rounded card as wide as its place; content starts at the leading edge.
Item {
    id: card
    default property alias content: body.data

    implicitWidth: body.implicitWidth + 32
    implicitHeight: body.implicitHeight + 32

    Rectangle {
        objectName: "cardFace"
        anchors.fill: parent
        radius: 16
        color: Ink.card
        border.width: 1
        border.color: Ink.line
        antialiasing: true
    }
    Column {
        id: body
        objectName: "cardBody"
        x: 16
        y: 16
        width: card.width - 32
    }
}

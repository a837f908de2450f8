import Quelby.Kit
import QtQuick

// The title row of a pane: a symbol in `tint`, the title, and a trailing
// view at the far end; always 24 points high.
Item {
    id: header
    property string symbol: ""
    property string title: ""
    property color tint: Colors.accent
    default property alias trailing: trailingBox.data

    implicitWidth: row.implicitWidth
    implicitHeight: 24
    height: 24

    Row {
        id: row
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        SystemGlyph {
            objectName: "paneSymbol"
            anchors.verticalCenter: parent.verticalCenter
            name: header.symbol
            size: 12
            weight: 600
            color: header.tint
        }
        Text {
            objectName: "paneTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: header.title
            font: Typo.row
            color: Colors.label
        }
    }
    Item {
        id: trailingBox
        objectName: "paneTrailing"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        // The spacer before it is at least 6 points.
        width: Math.min(childrenRect.width, Math.max(0, header.width - row.implicitWidth - 6))
        height: childrenRect.height
    }
}

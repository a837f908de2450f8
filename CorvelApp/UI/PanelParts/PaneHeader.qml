import Quelby.Kit
import QtQuick

// The title row of a Tray pane: the symbol in its tint, the title, and at
// the trailing end whatever the pane puts there (buttons, a switch). 24 high.
Item {
    id: header
    property string symbol: ""
    property string title: ""
    property color tint: Colors.accent
    default property alias trailing: trailingSlot.data

    implicitHeight: 24
    height: 24

    Row {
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
    Row {
        id: trailingSlot
        objectName: "paneTrailing"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
    }
}

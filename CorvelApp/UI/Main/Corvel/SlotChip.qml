import Quelby.Kit
import QtQuick

// One closed-panel slot as a capsule: its symbol and title; a lime border
// while it is picked for click-to-assign.
Rectangle {
    id: chip
    property string title: ""
    property string symbol: ""
    property bool picked: false

    implicitWidth: row.implicitWidth + 16
    width: implicitWidth
    height: 30
    radius: 15
    color: Qt.rgba(1, 1, 1, 0.1)
    border.width: picked ? 2 : 1
    border.color: picked ? Colors.lime : Qt.rgba(1, 1, 1, 0.08)
    antialiasing: true

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        Item {
            width: 15
            height: 15
            anchors.verticalCenter: parent.verticalCenter
            SystemGlyph {
                anchors.centerIn: parent
                name: chip.symbol
                size: 11.5
                weight: 600
                color: Colors.label
            }
        }
        Text {
            objectName: "chipTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.title
            font: Typo.make(12, 600)
            color: Colors.label
            maximumLineCount: 1
        }
    }
}

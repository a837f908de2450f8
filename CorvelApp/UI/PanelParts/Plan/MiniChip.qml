import Quelby.Kit
import QtQuick

// A small tinted capsule: an optional glyph and an optional text in `color`,
// 18 points high, on the same colour at 16 %.
Item {
    id: chip
    property string symbol: ""
    property string text: ""
    property color color: Colors.secondary

    implicitWidth: row.implicitWidth + 12
    implicitHeight: 18

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(chip.color.r, chip.color.g, chip.color.b, chip.color.a * 0.16)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 3
        SystemGlyph {
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.symbol !== ""
            name: chip.symbol
            size: 10
            weight: 700
            color: chip.color
        }
        Text {
            objectName: "chipText"
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.text !== ""
            text: chip.text
            textFormat: Text.PlainText
            font: Typo.footnote
            color: chip.color
            maximumLineCount: 1
        }
    }
}

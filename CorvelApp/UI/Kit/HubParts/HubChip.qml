import Quelby.Kit
import QtQuick

// A small capsule button: optional symbol, optional title, optional tint
// (then its content is ink or white to match). It shrinks to 94 % and plays
// the tap cue while pressed; emits clicked() as its action.
PressStyle {
    id: chip
    property string title: ""
    property string symbol: ""
    property var tint: null
    property real chipHeight: 26
    readonly property bool tinted: tint !== null && tint !== undefined
    readonly property color foreground: tinted ? Colors.on(tint) : Colors.label

    pressScale: 0.94
    sound: "tap"
    implicitHeight: chipHeight
    height: chipHeight
    leftPadding: Kit.chipPadding(title)
    rightPadding: Kit.chipPadding(title)
    Accessible.name: title

    background: Item {
        CorvelGlass { anchors.fill: parent; interactive: true }
        Rectangle {
            objectName: "chipFill"
            anchors.fill: parent
            radius: height / 2
            color: chip.tinted ? chip.tint : "transparent"
        }
    }
    contentItem: Row {
        spacing: 5
        SystemGlyph {
            objectName: "chipSymbol"
            visible: chip.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: chip.symbol
            size: 11
            weight: 700
            color: chip.foreground
        }
        Text {
            objectName: "chipTitle"
            visible: chip.title !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: chip.title
            font: Typo.make(12, 700, true)
            color: chip.foreground
            maximumLineCount: 1
        }
    }
}

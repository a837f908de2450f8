import Quelby.Kit
import QtQuick

// The panel's capsule button: optional symbol and a one-line title, on the
// tint (text in the colour that reads on it) or on a faint white fill. It
// takes the width it is given and is 30 points high.
PressStyle {
    id: capsule
    property string title: ""
    property string symbol: ""
    property var tint: null // a colour, or null for none
    readonly property bool tinted: tint !== null && tint !== undefined
    readonly property color foreground: tinted ? Colors.on(tint) : Colors.label

    pressScale: 0.96
    sound: "tap"
    leftPadding: 14
    rightPadding: 14
    implicitHeight: 30
    height: 30
    Accessible.name: title

    background: Rectangle {
        objectName: "capsuleFill"
        radius: height / 2
        antialiasing: true
        color: capsule.tinted ? capsule.tint : Colors.fill2
    }
    contentItem: Item {
        implicitWidth: children[0].implicitWidth
        implicitHeight: 30
        Row {
            anchors.centerIn: parent
            spacing: 6
            SystemGlyph {
                objectName: "capsuleSymbol"
                visible: capsule.symbol !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: capsule.symbol
                size: 12
                weight: 700
                color: capsule.foreground
            }
            Text {
                objectName: "capsuleTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, Math.max(0, capsule.availableWidth
                                - (capsule.symbol !== "" ? 18 : 0)))
                text: capsule.title
                font: Typo.make(13, 600)
                color: capsule.foreground
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}

import Quelby.Kit
import QtQuick

// A capsule button of the card and editor: primary (lime), secondary (white
// at 10 %), danger (coral at 12 %) or quiet (no fill); compact is 28 high.
PressStyle {
    id: button
    property string title: ""
    property string symbol: ""
    property string style: "secondary"
    property bool compact: true

    readonly property color foreground: style === "primary" ? Colors.ink
                                        : style === "danger" ? Colors.coral
                                        : style === "quiet" ? Colors.secondary : Colors.label
    pressScale: 0.97
    sound: "tap"
    implicitHeight: compact ? 28 : 34
    leftPadding: compact ? 13 : 18
    rightPadding: compact ? 13 : 18
    Accessible.name: title

    background: Rectangle {
        radius: height / 2
        color: button.style === "primary" ? Colors.lime
               : button.style === "secondary" ? Qt.rgba(1, 1, 1, 0.10)
               : button.style === "danger" ? Qt.rgba(Colors.coral.r, Colors.coral.g, Colors.coral.b, 0.12)
               : "transparent"
    }
    contentItem: Row {
        spacing: 7
        SystemGlyph {
            visible: button.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: button.symbol
            size: 12
            weight: 600
            color: button.foreground
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.title
            font: Typo.make(13, 600)
            color: button.foreground
            maximumLineCount: 1
        }
    }
}

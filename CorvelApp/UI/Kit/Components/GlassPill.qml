import Quelby.Kit
import QtQuick

// A capsule button on the glass surface: optional symbol, title, optional tint.
PressStyle {
    id: pill
    property string title: ""
    property string symbol: ""
    property var tint: null
    readonly property bool tinted: tint !== null && tint !== undefined

    pressScale: 0.96
    sound: "tap"
    implicitHeight: 30
    leftPadding: 15
    rightPadding: 15

    readonly property color foreground: tinted ? Colors.on(tint) : "white"

    background: Item {
        CorvelGlass { anchors.fill: parent; interactive: true }
        Rectangle {
            objectName: "pillTint"
            anchors.fill: parent
            radius: height / 2
            color: pill.tinted ? pill.tint : "transparent"
        }
    }
    contentItem: Row {
        spacing: 6
        SystemGlyph {
            objectName: "pillSymbol"
            visible: pill.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: pill.symbol
            size: 12
            weight: 600
            color: pill.foreground
        }
        Text {
            objectName: "pillTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: pill.title
            font: Typo.make(13, 600)
            color: pill.foreground
        }
    }
}

import Quelby.Kit
import Quelby.Main
import QtQuick

// The main window's button: an optional glyph and a one-line title on a
// capsule whose look is `style`; 34 high, 28 when compact. Disabled, it
// looks the same and only stops reacting.
PressStyle {
    id: button
    property string title: ""
    property string symbol: ""
    property int style: MainButtonStyle.Secondary
    property bool compact: false

    readonly property color foreground: style === MainButtonStyle.Primary ? Colors.ink
                                        : style === MainButtonStyle.Danger ? Colors.coral
                                        : style === MainButtonStyle.Quiet ? Ink.dim : Ink.text
    readonly property real glyphSpace: symbol !== "" ? Kit.glyphBox(12) + 7 : 0

    pressScale: 0.97
    sound: "tap"
    implicitHeight: compact ? 28 : 34
    leftPadding: compact ? 13 : 18
    rightPadding: compact ? 13 : 18
    Accessible.name: title

    background: Rectangle {
        objectName: "buttonCapsule"
        radius: height / 2
        antialiasing: true
        color: button.style === MainButtonStyle.Primary ? Colors.lime
               : button.style === MainButtonStyle.Secondary ? Qt.rgba(1, 1, 1, 0.10)
               : button.style === MainButtonStyle.Danger ? Qt.rgba(Colors.coral.r, Colors.coral.g, Colors.coral.b, 0.12)
               : "transparent"
        border.width: button.style === MainButtonStyle.Primary ? 0 : 1
        border.color: Ink.line
    }
    TextMetrics {
        id: metrics
        font: Typo.make(13, 600)
        text: button.title
    }
    contentItem: Item {
        implicitWidth: button.glyphSpace + Math.ceil(metrics.advanceWidth)
        implicitHeight: Math.ceil(metrics.height)
        Row {
            anchors.verticalCenter: parent.verticalCenter
            x: Math.max(0, (parent.width - width) / 2)
            spacing: 7
            SystemGlyph {
                objectName: "buttonGlyph"
                visible: button.symbol !== ""
                anchors.verticalCenter: parent.verticalCenter
                name: button.symbol
                size: 12
                weight: 600
                color: button.foreground
            }
            Text {
                objectName: "buttonTitle"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, button.availableWidth - button.glyphSpace)
                text: button.title
                font: Typo.make(13, 600)
                color: button.foreground
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }
}

import Quelby.Kit
import QtQuick

// One round control tile of the system page: the glyph on a circle filled
// with `tint` while on, the caption below. A tap plays the on or off cue,
// bounces the glyph and runs the action. An unavailable tile is dimmed and
// takes no taps.
PressStyle {
    id: tile
    property string symbol: ""
    property string label: ""
    property string caption: ""
    property bool on: false
    property color tint: Colors.accent
    property bool available: true
    signal activated()

    pressScale: 0.92
    hoverEnabled: true
    enabled: available
    opacity: available ? feedbackOpacity : 0.4
    implicitWidth: 47
    implicitHeight: column.implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.description: on ? qsTr("On") : qsTr("Off")
    HelpTip.visible: hovered && label !== ""
    HelpTip.text: label

    TapCounter { id: taps }
    onClicked: {
        // The desktop has no haptic feedback to give; the cue stands alone.
        Kit.playCue(tile.on ? "off" : "on")
        taps.tap()
        tile.activated()
    }

    // The face is a plain child rather than the content item, so its parts can be named.
    Item {
        anchors.fill: parent
        Column {
            id: column
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 3
            Item {
                id: disc
                objectName: "toggleDisc"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 40
                height: 40
                CorvelGlass {
                    anchors.fill: parent
                    shape: GlassShape.Circle
                    interactive: true
                }
                Rectangle {
                    objectName: "toggleFill"
                    anchors.fill: parent
                    radius: width / 2
                    color: tile.on ? tile.tint : "transparent"
                    Behavior on color { MotionColorAnimation { curve: Motion.snappy } }
                }
                SystemGlyph {
                    id: glyph
                    objectName: "toggleGlyph"
                    anchors.centerIn: parent
                    name: tile.symbol
                    size: 15
                    weight: 600
                    color: tile.on ? Colors.on(tile.tint) : Colors.label
                }
            }
            Text {
                objectName: "toggleCaption"
                visible: tile.caption !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, 47)
                horizontalAlignment: Text.AlignHCenter
                text: tile.caption
                font: Typo.make(10, 500, true)
                color: Colors.secondary
                maximumLineCount: 1
                elide: Text.ElideRight
                fontSizeMode: Text.HorizontalFit
                minimumPointSize: font.pointSize * 0.8
            }
        }
    }
    resources: [
        SymbolBounce { target: glyph; trigger: taps.count }
    ]
}

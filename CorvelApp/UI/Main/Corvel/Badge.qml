import Quelby.Kit
import QtQuick

// The small round symbol button on a tile (the pages' minus and plus): a
// 16-point circle, hit up to 4 points beyond it. Placed with its visible
// circle's top-left at (badgeX, badgeY) of the parent.
PressStyle {
    id: badge
    property string symbol: ""
    property color fill: Colors.lime
    property string label: ""
    property real badgeX: -5
    property real badgeY: -5

    x: badgeX - 4
    y: badgeY - 4
    width: 24
    height: 24
    pressScale: 0.85
    Accessible.name: label
    HelpTip.visible: hovered
    HelpTip.text: label

    contentItem: Item {
        Rectangle {
            objectName: "badgeCircle"
            x: 4
            y: 4
            width: 16
            height: 16
            radius: 8
            color: badge.fill
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.5)
            antialiasing: true
            SystemGlyph {
                anchors.centerIn: parent
                name: badge.symbol
                size: 8
                weight: 800
                color: Colors.ink
            }
        }
    }
}

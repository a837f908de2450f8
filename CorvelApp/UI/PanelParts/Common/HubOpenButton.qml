import Quelby.Kit
import QtQuick
import QtQuick.Shapes

// The small round button that opens all pages from a live activity.
PressStyle {
    id: button
    pressScale: 0.9
    sound: "tap"
    hoverEnabled: true
    implicitWidth: 26
    implicitHeight: 26
    Accessible.name: qsTr("Open all pages")
    HelpTip.visible: hovered
    HelpTip.text: qsTr("All pages: Today, Tasks, Apps and more")
    containmentMask: circle

    Shape {
        id: circle
        anchors.fill: parent
        visible: false
        containsMode: Shape.FillContains
        ShapePath {
            fillColor: "black"
            strokeWidth: -1
            PathAngleArc { centerX: 13; centerY: 13; radiusX: 13; radiusY: 13; startAngle: 0; sweepAngle: 360 }
        }
    }

    contentItem: Item {
        implicitWidth: 26
        implicitHeight: 26
        CorvelGlass {
            anchors.fill: parent
            shape: GlassShape.Circle
            interactive: true
        }
        SystemGlyph {
            anchors.centerIn: parent
            name: "square.grid.2x2.fill"
            size: 11
            weight: 600
            color: Colors.label
        }
    }
}

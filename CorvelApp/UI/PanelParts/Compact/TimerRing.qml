import Quelby.Kit
import QtQuick
import QtQuick.Shapes

// The countdown as a ring: a faint orange track and, from the top clockwise,
// an arc for the fraction left (`fraction`, 0 to 1).
Item {
    id: ring
    property real size: 20
    property real fraction: 1
    property color color: Colors.orange
    property real shownLeft: fraction
    Behavior on shownLeft { MotionAnimation { curve: Motion.snappy } }

    implicitWidth: size
    implicitHeight: size

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: Qt.rgba(Colors.orange.r, Colors.orange.g, Colors.orange.b, 0.25)
            strokeWidth: 3
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: ring.size / 2
                centerY: ring.size / 2
                radiusX: ring.size / 2 - 1.5
                radiusY: ring.size / 2 - 1.5
                startAngle: 0
                sweepAngle: 360
            }
        }
    }
    Shape {
        objectName: "timerArc"
        anchors.fill: parent
        visible: ring.shownLeft > 0.001
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: ring.color
            strokeWidth: 3
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.size / 2
                centerY: ring.size / 2
                radiusX: ring.size / 2 - 1.5
                radiusY: ring.size / 2 - 1.5
                startAngle: -90
                sweepAngle: 360 * Math.min(1, Math.max(0, ring.shownLeft))
            }
        }
    }
}

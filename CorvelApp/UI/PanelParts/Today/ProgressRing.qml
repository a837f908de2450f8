import Quelby.Kit
import QtQuick
import QtQuick.Shapes

// A small ring showing a share done: a faint full circle, and over it an arc
// from the top, clockwise, with round ends. `progress` is the arc's share as
// the page's rule gives it (TodayRules::ringTrim: a dot at 0, full above 1).
Item {
    id: ring
    property real progress: 0
    property color color: Colors.lime
    readonly property real lineWidth: 2.5

    implicitWidth: 18
    implicitHeight: 18

    property real shown: progress
    Behavior on shown { MotionAnimation { curve: Motion.snappy } }

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: Qt.rgba(1, 1, 1, 0.12)
            strokeWidth: ring.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: (ring.width - ring.lineWidth) / 2
                radiusY: (ring.height - ring.lineWidth) / 2
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            objectName: "ringArc"
            strokeColor: ring.color
            strokeWidth: ring.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: (ring.width - ring.lineWidth) / 2
                radiusY: (ring.height - ring.lineWidth) / 2
                startAngle: -90
                sweepAngle: 360 * ring.shown
            }
        }
    }
}

import Quelby.Kit
import QtQuick
import QtQuick.Shapes

// An audio device's battery as a 21-point ring filled to its percentage;
// the track alone while the level is unknown (percent below 0).
Item {
    id: ring
    property int percent: -1
    implicitWidth: 21
    implicitHeight: 21

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: Colors.fill2
            strokeWidth: 2.5
            fillColor: "transparent"
            PathAngleArc { centerX: 10.5; centerY: 10.5; radiusX: 9; radiusY: 9; startAngle: 0; sweepAngle: 360 }
        }
        ShapePath {
            strokeColor: ring.percent <= 20 ? Colors.red : Colors.green
            strokeWidth: ring.percent >= 0 ? 2.5 : 0
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: 10.5; centerY: 10.5; radiusX: 9; radiusY: 9
                startAngle: -90
                sweepAngle: 3.6 * Math.max(0, Math.min(100, ring.percent))
            }
        }
    }
}

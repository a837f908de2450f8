import Quelby.Kit
import Quelby.PanelParts
import QtQuick
import QtQuick.Shapes

// The audio moment's ring: the device's battery (below 0: unknown) drawn as
// an arc from the top, with the number in the middle; unknown shows a full
// green ring with a check mark.
Item {
    id: ring
    property int battery: -1
    readonly property bool known: battery >= 0
    readonly property real shown: clock.progress(0.6, 0.15)
    readonly property real level: known ? Math.min(battery, 100) / 100 : 1

    implicitWidth: 21
    implicitHeight: 21
    Accessible.role: Accessible.Graphic
    Accessible.name: known ? qsTr("Battery %1 percent").arg(battery) : qsTr("Connected")

    MomentClock { id: clock; objectName: "momentClock"; interval: 1 / 60 }

    Shape {
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: Qt.rgba(1, 1, 1, 0.18)
            strokeWidth: 2.4
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc { centerX: 10.5; centerY: 10.5; radiusX: 9.3; radiusY: 9.3; startAngle: 0; sweepAngle: 360 }
        }
        ShapePath {
            objectName: "ringArc"
            strokeColor: !ring.known || SystemParts.levelIsHigh(ring.battery) ? Colors.green : Qt.rgba(1, 69 / 255, 58 / 255, 1)
            strokeWidth: ring.level * ring.shown > 0 ? 2.4 : 0
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: 10.5; centerY: 10.5; radiusX: 9.3; radiusY: 9.3
                startAngle: -90
                sweepAngle: 360 * ring.level * ring.shown
            }
        }
    }
    Text {
        objectName: "ringNumber"
        visible: ring.known
        anchors.centerIn: parent
        text: ring.battery
        font: Typo.make(7.5, 700, true)
        color: "white"
        opacity: ring.shown
    }
    SystemGlyph {
        objectName: "ringCheck"
        visible: !ring.known
        anchors.centerIn: parent
        name: "checkmark"
        size: 8
        weight: 800
        color: Colors.green
        opacity: ring.shown
    }
}

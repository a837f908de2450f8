import Quelby.Kit
import Quelby.Main
import QtQuick
import QtQuick.Shapes

// The timer card's ring: a faint track, the filled part from 12 o'clock
// clockwise, and any view in the middle. While `draggable`, dragging around
// the ring chooses the length (a full turn is 120 minutes, in steps of 5)
// and reports it through picked(); the keys of an accessibility adjustment
// step it by 5 through adjusted().
Item {
    id: dial
    property real size: 220
    property real lineWidth: 10
    property real fraction: 0
    property color tint: Colors.lime
    property bool draggable: false
    // The section's model, whose rule turns a point of the ring into minutes.
    property FocusSectionModel body: null
    default property alias center: middle.data
    signal picked(int minutes)
    signal adjusted(int direction)

    readonly property real shown: Math.max(0.001, Math.min(1, fraction))

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size
    activeFocusOnTab: draggable
    Accessible.role: Accessible.Dial
    Accessible.name: "Session length"
    Accessible.onIncreaseAction: if (dial.draggable) dial.adjusted(1)
    Accessible.onDecreaseAction: if (dial.draggable) dial.adjusted(-1)

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Qt.rgba(1, 1, 1, 0.10)
            strokeWidth: dial.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: dial.size / 2; centerY: dial.size / 2
                radiusX: (dial.size - dial.lineWidth) / 2; radiusY: radiusX
                startAngle: 0; sweepAngle: 360
            }
        }
        ShapePath {
            objectName: "dialArc"
            strokeColor: dial.tint
            strokeWidth: dial.lineWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: dial.size / 2; centerY: dial.size / 2
                radiusX: (dial.size - dial.lineWidth) / 2; radiusY: radiusX
                startAngle: -90
                sweepAngle: 360 * arc.value
            }
        }
    }
    QtObject {
        id: arc
        property real value: dial.shown
        Behavior on value { MotionAnimation { curve: Motion.snappy } }
    }
    Item {
        id: middle
        objectName: "dialMiddle"
        anchors.fill: parent
        anchors.margins: dial.lineWidth + 10
    }
    MouseArea {
        objectName: "dialDrag"
        anchors.fill: parent
        enabled: dial.draggable
        // The ring's circle is the hit area, not the square around it.
        containmentMask: QtObject {
            function contains(point: point): bool {
                const dx = point.x - dial.size / 2
                const dy = point.y - dial.size / 2
                return dx * dx + dy * dy <= dial.size * dial.size / 4
            }
        }
        property point pressedAt
        property bool moved: false
        onPressed: mouse => { pressedAt = Qt.point(mouse.x, mouse.y); moved = false }
        onPositionChanged: mouse => {
            if (!moved && Math.hypot(mouse.x - pressedAt.x, mouse.y - pressedAt.y) < 3)
                return
            moved = true
            if (dial.body)
                dial.picked(dial.body.dialMinutes(mouse.x, mouse.y, dial.size))
        }
    }
    HoverHandler { id: hover }
    HelpTip.visible: hover.hovered && dial.draggable
    HelpTip.text: dial.draggable ? "Drag around the ring to set the length" : ""
    Keys.onUpPressed: if (dial.draggable) dial.adjusted(1)
    Keys.onDownPressed: if (dial.draggable) dial.adjusted(-1)
}

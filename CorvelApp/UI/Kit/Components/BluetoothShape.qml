import Quelby.Kit
import QtQuick
import QtQuick.Shapes

// The Bluetooth rune, one open stroked path through six points of its box.
Shape {
    id: rune
    property real lineWidth: 1.4
    property color color: Colors.label
    readonly property var points: Kit.bluetoothPoints(Qt.rect(0, 0, width, height))

    layer.enabled: true
    layer.samples: 4

    ShapePath {
        strokeColor: rune.color
        strokeWidth: rune.lineWidth
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        miterLimit: 10
        startX: rune.points[0].x
        startY: rune.points[0].y
        PathPolyline { path: rune.points }
    }
}

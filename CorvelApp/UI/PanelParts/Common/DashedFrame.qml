import QtQuick
import QtQuick.Shapes

// A rounded rectangle's outline drawn inside its border, solid or dashed
// (`dash` and `gap` in points).
Shape {
    id: frame
    property real radius: 14
    property real lineWidth: 1.5
    property color color: "transparent"
    property bool dashed: false
    property real dash: 6
    property real gap: 5

    readonly property real inset: lineWidth / 2
    readonly property real r: Math.max(0, radius - inset)

    ShapePath {
        strokeColor: frame.color
        strokeWidth: frame.lineWidth
        fillColor: "transparent"
        capStyle: ShapePath.FlatCap
        joinStyle: ShapePath.MiterJoin
        strokeStyle: frame.dashed ? ShapePath.DashLine : ShapePath.SolidLine
        // The pattern counts in line widths.
        dashPattern: [frame.dash / frame.lineWidth, frame.gap / frame.lineWidth]
        startX: frame.inset + frame.r
        startY: frame.inset
        PathLine { x: frame.width - frame.inset - frame.r; y: frame.inset }
        PathArc { x: frame.width - frame.inset; y: frame.inset + frame.r; radiusX: frame.r; radiusY: frame.r }
        PathLine { x: frame.width - frame.inset; y: frame.height - frame.inset - frame.r }
        PathArc { x: frame.width - frame.inset - frame.r; y: frame.height - frame.inset; radiusX: frame.r; radiusY: frame.r }
        PathLine { x: frame.inset + frame.r; y: frame.height - frame.inset }
        PathArc { x: frame.inset; y: frame.height - frame.inset - frame.r; radiusX: frame.r; radiusY: frame.r }
        PathLine { x: frame.inset; y: frame.inset + frame.r }
        PathArc { x: frame.inset + frame.r; y: frame.inset; radiusX: frame.r; radiusY: frame.r }
    }
}

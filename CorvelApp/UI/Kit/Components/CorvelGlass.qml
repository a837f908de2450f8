import Quelby.Kit
import QtQuick

// The surface behind raised controls: the shape filled with `tint`, or with
// the neutral fill (fill2 under increased contrast, else fill3). `interactive`
// changes nothing on this desktop; it is kept so callers state it.
Rectangle {
    property var tint: null // a colour, or null for the neutral fill
    readonly property bool tinted: tint !== null && tint !== undefined
    property bool interactive: false
    property int shape: GlassShape.Capsule
    property real cornerRadius: 0

    radius: shape === GlassShape.Rounded ? cornerRadius : Math.min(width, height) / 2
    color: tinted ? tint : (A11yState.increaseContrast ? Colors.fill2 : Colors.fill3)
    antialiasing: true
}

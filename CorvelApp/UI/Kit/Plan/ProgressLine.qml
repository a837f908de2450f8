import Quelby.Kit
import QtQuick

// A 5-point bar across the width it is given: a faint track and a `tint` fill
// for `value` (a fraction, clamped to 0...1). The fill moves with Motion.snappy.
Item {
    id: root
    property real value: 0
    property color tint: Colors.accent

    readonly property real fraction: Math.max(0, Math.min(1, isNaN(value) ? 0 : value))
    property real shown: fraction
    Behavior on shown { MotionAnimation { curve: Motion.snappy } }

    implicitHeight: 5

    Rectangle {
        objectName: "progressTrack"
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.1)
    }
    Rectangle {
        objectName: "progressFill"
        width: root.width * root.shown
        height: parent.height
        radius: height / 2
        color: root.tint
        visible: width > 0
    }
}

import QtQuick

// Moves its content sideways by `dx` and fades it with `opacity`.
Item {
    property real dx: 0
    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height
    transform: Translate { x: dx }
}

import QtQuick

// Moves its content sideways by `dx` and fades it with `opacity`.
Item {
    id: slide
    property real dx: 0
    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height
    transform: Translate { x: slide.dx }
}

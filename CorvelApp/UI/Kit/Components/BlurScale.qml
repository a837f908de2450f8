import QtQuick

// Scales its content about the top centre and fades it: set `scale` and
// `opacity`. (Despite the name, nothing is blurred.)
Item {
    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height
    transformOrigin: Item.Top
}

import Quelby.Main
import QtQuick

// A one-point separator as wide as its place.
Rectangle {
    implicitHeight: 1
    height: 1
    width: parent ? parent.width : 0
    color: Ink.line
}

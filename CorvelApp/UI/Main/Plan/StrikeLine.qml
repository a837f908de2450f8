import Quelby.Main
import QtQuick

// A faint line through the middle of the text it is put in, as wide as the
// text is drawn: a finished task's title.
Rectangle {
    objectName: "strikeLine"
    width: parent ? Math.min(parent.paintedWidth, parent.width) : 0
    height: 1
    y: parent ? Math.round(parent.height / 2) : 0
    color: Ink.faint
}

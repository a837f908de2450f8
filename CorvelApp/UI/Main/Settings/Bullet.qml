import Quelby.Kit
import Quelby.Main
import QtQuick

// One line of a list: an accent dot and the text, wrapping.
Item {
    id: bullet
    property string text: ""
    implicitHeight: label.implicitHeight
    Rectangle {
        y: 6
        width: 5
        height: 5
        radius: 2.5
        color: Colors.accent
    }
    Text {
        id: label
        x: 14
        width: bullet.width - 14
        text: bullet.text
        font: Typo.make(12.5, 400)
        color: Ink.dim
        wrapMode: Text.WordWrap
    }
}

import Quelby.Kit
import QtQuick

// A link-like action: the title alone in its colour.
PressStyle {
    id: link
    property string title: ""
    property color color: Colors.accent

    pressScale: 0.96
    sound: "tap"
    Accessible.name: title

    contentItem: Text {
        objectName: "linkTitle"
        text: link.title
        font: Typo.make(12.5, 600)
        color: link.color
    }
}

import Quelby.Kit
import Quelby.Main
import QtQuick

// The window's leading action: the title on an accent capsule, 42 high, as
// wide as its owner makes it.
PressStyle {
    id: button
    property string title: ""

    pressScale: 0.97
    sound: "tap"
    implicitWidth: 300
    implicitHeight: 42
    Accessible.name: title

    background: Rectangle {
        objectName: "primaryCapsule"
        radius: height / 2
        color: Colors.accent
        antialiasing: true
    }
    contentItem: Text {
        objectName: "primaryTitle"
        text: button.title
        font: Typo.make(14, 600)
        color: Colors.ink
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}

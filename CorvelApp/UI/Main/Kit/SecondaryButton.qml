import Quelby.Kit
import Quelby.Main
import QtQuick

// A second action: the title on a faint outlined capsule, 36 high; as wide
// as its title and padding unless its owner sets a width.
PressStyle {
    id: button
    property string title: ""

    pressScale: 0.97
    sound: "tap"
    leftPadding: 18
    rightPadding: 18
    implicitHeight: 36
    Accessible.name: title

    background: Rectangle {
        objectName: "secondaryCapsule"
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.1)
        border.width: 1
        border.color: Ink.line
        antialiasing: true
    }
    contentItem: Text {
        objectName: "secondaryTitle"
        text: button.title
        font: Typo.make(13, 600)
        color: Ink.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}

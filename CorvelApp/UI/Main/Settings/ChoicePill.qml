import Quelby.Kit
import Quelby.Main
import QtQuick

// One of two choices: lime with dark text when chosen, else faint.
PressStyle {
    id: pill
    property string title: ""
    property bool selected: false

    pressScale: 0.96
    sound: "tap"
    leftPadding: 13
    rightPadding: 13
    implicitHeight: 28
    Accessible.name: title
    Accessible.checkable: true
    Accessible.checked: selected

    background: Rectangle {
        objectName: "choiceCapsule"
        radius: height / 2
        color: pill.selected ? Colors.lime : Qt.rgba(1, 1, 1, 0.08)
        antialiasing: true
    }
    contentItem: Text {
        objectName: "choiceTitle"
        text: pill.title
        font: Typo.make(12.5, 600)
        color: pill.selected ? Colors.ink : Ink.dim
        verticalAlignment: Text.AlignVCenter
    }
}

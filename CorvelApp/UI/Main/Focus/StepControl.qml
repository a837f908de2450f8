import Quelby.Kit
import Quelby.Main
import QtQuick

// A small stepper: minus, the value as text, plus. The owner stores the step.
Row {
    id: control
    property string text: ""
    signal down()
    signal up()

    spacing: 4

    component StepButton: PressStyle {
        id: button
        property string glyph: "plus"
        width: 28
        height: 28
        pressScale: 0.92
        Accessible.name: glyph === "plus" ? "More" : "Less"
        background: Rectangle { radius: 14; color: Qt.rgba(1, 1, 1, 0.1) }
        contentItem: Item {
            SystemGlyph {
                anchors.centerIn: parent
                name: button.glyph
                size: 11
                weight: 700
                color: Ink.text
            }
        }
    }

    StepButton {
        objectName: "stepLess"
        glyph: "minus"
        onClicked: control.down()
    }
    Text {
        objectName: "stepText"
        width: Math.max(64, implicitWidth)
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        text: control.text
        font: Typo.make(13, 600, true)
        color: Ink.text
    }
    StepButton {
        objectName: "stepMore"
        glyph: "plus"
        onClicked: control.up()
    }
}

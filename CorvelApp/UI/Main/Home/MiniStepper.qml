import Quelby.Kit
import Quelby.Main
import QtQuick
import QtQuick.Shapes

// A minus and a plus around a value, on a faint capsule.
Rectangle {
    id: stepper
    property string text: ""
    signal down()
    signal up()

    implicitWidth: row.width + 4
    implicitHeight: row.height + 4
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: Qt.rgba(1, 1, 1, 0.08)

    component StepButton: PressStyle {
        id: button
        property bool plus: false
        pressScale: 0.9
        width: 22
        height: 22
        Accessible.name: plus ? "Increase" : "Decrease"
        contentItem: Shape {
            ShapePath {
                strokeColor: Ink.text
                strokeWidth: 1.8
                capStyle: ShapePath.RoundCap
                fillColor: "transparent"
                startX: 22 * 0.28; startY: 11
                PathLine { x: 22 * 0.72; y: 11.3 }
            }
            ShapePath {
                strokeColor: button.plus ? Ink.text : "transparent"
                strokeWidth: 1.8
                capStyle: ShapePath.RoundCap
                fillColor: "transparent"
                startX: 11; startY: 22 * 0.28
                PathLine { x: 11.3; y: 22 * 0.72 }
            }
        }
    }

    Row {
        id: row
        x: 2
        y: 2
        spacing: 2
        StepButton {
            objectName: "stepDown"
            onClicked: stepper.down()
        }
        Text {
            objectName: "stepValue"
            width: Math.max(62, implicitWidth)
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignHCenter
            text: stepper.text
            font: Typo.make(12, 600, true)
            color: Ink.text
        }
        StepButton {
            objectName: "stepUp"
            plus: true
            onClicked: stepper.up()
        }
    }
}

import Quelby.Kit
import QtQuick

// A mini toggle in switch style: a capsule tinted while on with its knob at that
// end; a click flips it and emits toggled(newValue).
PressStyle {
    id: control
    property bool on: false
    property color tint: Colors.green
    property string help: ""
    signal toggled(bool value)

    pressScale: 1
    hoverEnabled: true
    implicitWidth: 30
    implicitHeight: 18
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: on
    HelpTip.visible: hovered && help !== ""
    HelpTip.text: help
    onClicked: control.toggled(!control.on)

    background: Rectangle {
        objectName: "switchTrack"
        radius: height / 2
        color: control.on ? control.tint : Colors.fill2
        Behavior on color { MotionColorAnimation { curve: Motion.snappy } }
        Rectangle {
            objectName: "switchKnob"
            width: parent.height - 4
            height: width
            radius: width / 2
            y: 2
            x: control.on ? parent.width - width - 2 : 2
            color: "white"
            Behavior on x { MotionAnimation { curve: Motion.snappy } }
        }
    }
}

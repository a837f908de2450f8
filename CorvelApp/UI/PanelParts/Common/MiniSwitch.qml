import Quelby.Kit
import QtQuick

// A small on/off switch: a 36 x 22 capsule, accent when on, with a white
// knob that slides to the trailing end when on. Emits clicked() as its action.
PressStyle {
    id: control
    property bool on: false

    pressScale: 0.94
    sound: "tap"
    implicitWidth: 36
    implicitHeight: 22
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: on
    Accessible.description: on ? qsTr("On") : qsTr("Off")

    contentItem: Item {
        implicitWidth: 36
        implicitHeight: 22
        Rectangle {
            objectName: "switchTrack"
            anchors.fill: parent
            radius: height / 2
            color: control.on ? Colors.accent : Qt.rgba(1, 1, 1, 0.22)
            antialiasing: true
        }
        // The knob's shadow: black at 0.25, 1.5 soft, a point down.
        Rectangle {
            x: control.on ? parent.width - width - 2 : 2
            y: (parent.height - height) / 2 + 1
            Behavior on x { MotionAnimation { curve: Motion.snappy } }
            width: 18
            height: 18
            radius: 9
            color: Qt.rgba(0, 0, 0, 0.25)
            antialiasing: true
        }
        Rectangle {
            objectName: "switchKnob"
            x: control.on ? parent.width - width - 2 : 2
            y: (parent.height - height) / 2
            width: 18
            height: 18
            radius: 9
            color: "white"
            antialiasing: true
            Behavior on x { MotionAnimation { curve: Motion.snappy } }
        }
    }
}

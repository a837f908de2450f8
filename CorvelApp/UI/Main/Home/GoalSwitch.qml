import Quelby.Kit
import Quelby.Main
import QtQuick

// A small switch without a visible label, tinted with the accent colour;
// `checked` shows the owner's value, a click asks for the other one.
Item {
    id: toggle
    property bool checked: false
    property string name: ""
    signal toggled(bool on)

    implicitWidth: 32
    implicitHeight: 18
    width: implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.CheckBox
    Accessible.name: name
    Accessible.checkable: true
    Accessible.checked: checked

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: toggle.checked ? Colors.accent : Colors.fill2
        Behavior on color { MotionColorAnimation { curve: Motion.snappy } }
    }
    Rectangle {
        width: toggle.height - 4
        height: width
        radius: width / 2
        y: 2
        x: toggle.checked ? toggle.width - width - 2 : 2
        color: "white"
        Behavior on x { MotionAnimation { curve: Motion.snappy } }
    }
    TapHandler {
        onTapped: toggle.toggled(!toggle.checked)
    }
}

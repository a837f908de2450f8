import Quelby.Kit
import QtQuick

// A switch without a visible label, tinted when on; reports the wanted value
// and shows what its owner binds to `checked`.
Item {
    id: root
    property bool checked: false
    property color tint: Colors.accent
    property string help: ""
    signal toggled(bool on)

    implicitWidth: 38
    implicitHeight: 22
    opacity: enabled ? 1 : 0.5
    Accessible.role: Accessible.CheckBox
    Accessible.name: help
    Accessible.checkable: true
    Accessible.checked: checked

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.checked ? root.tint : Colors.fill2
        Behavior on color { MotionColorAnimation { curve: Motion.snappy } }
    }
    Rectangle {
        objectName: "switchKnob"
        width: root.height - 4
        height: width
        radius: width / 2
        y: 2
        x: root.checked ? root.width - width - 2 : 2
        color: "white"
        Behavior on x { MotionAnimation { curve: Motion.snappy } }
    }
    TapHandler {
        enabled: root.enabled
        onTapped: root.toggled(!root.checked)
    }
}

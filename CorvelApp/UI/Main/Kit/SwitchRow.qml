import Quelby.Kit
import Quelby.Main
import QtQuick

// A settings row whose control is a switch without a visible label, tinted
// with the accent colour. `checked` shows the owner's value; a click asks
// for the other one through toggled().
SettingRow {
    id: row
    property bool checked: false
    signal toggled(bool on)

    Item {
        id: toggle
        objectName: "rowSwitch"
        implicitWidth: 38
        implicitHeight: 22
        width: implicitWidth
        height: implicitHeight
        opacity: row.enabled ? 1 : 0.5
        Accessible.role: Accessible.CheckBox
        Accessible.name: row.title
        Accessible.checkable: true
        Accessible.checked: row.checked

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: row.checked ? Colors.accent : Colors.fill2
            Behavior on color { MotionColorAnimation { curve: Motion.snappy } }
        }
        Rectangle {
            objectName: "switchKnob"
            width: toggle.height - 4
            height: width
            radius: width / 2
            y: 2
            x: row.checked ? toggle.width - width - 2 : 2
            color: "white"
            Behavior on x { MotionAnimation { curve: Motion.snappy } }
        }
        TapHandler {
            enabled: row.enabled
            onTapped: row.toggled(!row.checked)
        }
    }
}

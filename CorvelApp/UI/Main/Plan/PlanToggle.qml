import Quelby.Kit
import Quelby.Main
import QtQuick

// A switch without a visible label in the accent colour: `checked` shows the
// owner's value, a click asks for the other one through toggled(); `small`
// is the compact size.
Item {
    id: toggle
    property bool checked: false
    property bool small: false
    property string name: ""
    signal toggled(bool on)

    implicitWidth: small ? 32 : 38
    implicitHeight: small ? 18 : 22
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
    }
    Rectangle {
        objectName: "toggleKnob"
        width: toggle.height - 4
        height: width
        radius: width / 2
        y: 2
        x: toggle.checked ? toggle.width - width - 2 : 2
        color: "white"
    }
    TapHandler { onTapped: toggle.toggled(!toggle.checked) }
}

import Quelby.Kit
import Quelby.Main
import QtQuick

// A key of a shortcut, as a small rounded cap.
Rectangle {
    id: cap
    property string text: ""

    implicitWidth: Math.max(26, label.implicitWidth + 16)
    implicitHeight: 24
    radius: 7
    color: Qt.rgba(1, 1, 1, 0.10)
    border.width: 1
    border.color: Ink.line
    antialiasing: true

    Text {
        id: label
        objectName: "keyCapText"
        anchors.centerIn: parent
        text: cap.text
        font: Typo.make(12, 600, true)
        color: Ink.text
    }
}

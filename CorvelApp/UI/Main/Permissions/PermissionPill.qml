import Quelby.Kit
import Quelby.Main
import QtQuick

// The list's small action: a title on a faint capsule, 26 high (22 small).
PressStyle {
    id: pill
    property string title: ""
    property bool small: false

    pressScale: 0.96
    sound: "tap"
    leftPadding: small ? 10 : 12
    rightPadding: small ? 10 : 12
    implicitHeight: small ? 22 : 26
    Accessible.name: title

    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.12)
        antialiasing: true
    }
    contentItem: Text {
        objectName: "pillTitle"
        text: pill.title
        font: Typo.make(pill.small ? 11.5 : 12, 600)
        color: Ink.text
        verticalAlignment: Text.AlignVCenter
    }
}

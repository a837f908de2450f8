import Quelby.Kit
import QtQuick

// Google's sign-in button: the brand mark and the call on a white capsule;
// while a sign-in waits it says so and takes no clicks.
PressStyle {
    id: button
    property bool busy: false

    readonly property string title: busy ? "Waiting for Google…" : "Sign in with Google"
    enabled: !busy
    pressScale: 0.97
    sound: "tap"
    leftPadding: 18
    rightPadding: 18
    implicitHeight: 40
    Accessible.name: title

    background: Rectangle {
        objectName: "googleCapsule"
        radius: height / 2
        color: "white"
        antialiasing: true
    }
    contentItem: Row {
        spacing: 10
        BrandMark {
            anchors.verticalCenter: parent.verticalCenter
            key: "google"
            size: 18
        }
        Text {
            objectName: "googleTitle"
            anchors.verticalCenter: parent.verticalCenter
            text: button.title
            font: Typo.make(14, 600)
            color: Qt.rgba(31 / 255, 31 / 255, 31 / 255, 1)
        }
    }
}

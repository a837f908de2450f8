import Quelby.Kit
import Quelby.Main
import QtQuick
import QtQuick.Controls.Basic

// "About Quelby": the app's icon, name and version.
Popup {
    id: box
    objectName: "aboutBox"
    modal: true
    anchors.centerIn: parent
    padding: 28

    background: Rectangle {
        radius: 16
        color: Ink.bg
        border.width: 1
        border.color: Ink.line
    }
    contentItem: Column {
        spacing: 10
        AppLogo {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 64
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Quelby"
            font: Typo.make(17, 700)
            color: Ink.text
        }
        Text {
            objectName: "aboutVersion"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Qt.application.version === "" ? "" : "Version " + Qt.application.version
            font: Typo.make(12, 400)
            color: Ink.dim
        }
        SecondaryButton {
            anchors.horizontalCenter: parent.horizontalCenter
            title: "OK"
            onClicked: box.close()
        }
    }
}

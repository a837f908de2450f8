import Quelby.Kit
import Quelby.Main
import Quelby.Modules
import QtQuick

// The account's picture: its initial on an accent circle, the profile picture
// over it once that has loaded (the letter stays when it cannot).
Item {
    id: avatar
    property bool hasUser: false
    property accountUser user
    property real size: 32

    readonly property string initial: MainKit.initialOf(hasUser, user.name, user.email)

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: initial

    Rectangle {
        objectName: "avatarDisc"
        anchors.fill: parent
        radius: width / 2
        color: Qt.rgba(Colors.accent.r, Colors.accent.g, Colors.accent.b, 0.85)
        antialiasing: true
    }
    Text {
        objectName: "avatarInitial"
        anchors.centerIn: parent
        text: avatar.initial
        font: Typo.make(avatar.size * 0.42, 700)
        color: Colors.ink
    }
    AvatarPicture {
        objectName: "avatarPicture"
        anchors.fill: parent
        source: avatar.hasUser ? avatar.user.avatar : ""
    }
}

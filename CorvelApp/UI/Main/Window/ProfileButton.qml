import Quelby.Kit
import Quelby.Main
import QtQuick

// The account at the bottom of the sidebar: the picture (the app's logo while
// signed out) and two lines; a click opens the Account section.
PressStyle {
    id: profile
    objectName: "profileButton"
    required property MainContext context

    readonly property bool signedIn: context.account.signedIn
    readonly property string name: context.account.user.name
    readonly property string headline: signedIn ? (name !== "" ? name : "Your account") : "Not signed in"
    readonly property string status: signedIn ? "Signed in" : "Sign in"

    pressScale: 0.98
    padding: 10
    Accessible.name: headline
    onClicked: context.select(MainSection.Account)

    background: Rectangle {
        radius: 12
        color: Qt.rgba(1, 1, 1, 0.05)
        antialiasing: true
    }
    contentItem: Row {
        spacing: 10
        Item {
            width: 32
            height: 32
            anchors.verticalCenter: parent.verticalCenter
            AvatarView {
                objectName: "profileAvatar"
                visible: profile.signedIn
                hasUser: profile.signedIn
                user: profile.context.account.user
                size: 32
            }
            AppLogo {
                objectName: "profileLogo"
                visible: !profile.signedIn
                size: 32
            }
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: profile.availableWidth - 42
            spacing: 1
            Text {
                objectName: "profileHeadline"
                width: parent.width
                text: profile.headline
                font: Typo.make(12.5, 600)
                color: Ink.text
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "profileStatus"
                text: profile.status
                font: Typo.make(11.5, 400)
                color: Ink.dim
            }
        }
    }
}

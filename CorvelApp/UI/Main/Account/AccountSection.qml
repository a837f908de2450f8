import Quelby.Kit
import Quelby.Main
import QtQuick

// The Account section. The account page itself is not built yet; until it
// is, the page shows who is signed in, or offers the Google sign-in.
MainPage {
    id: page
    objectName: "accountSection"
    required property MainContext context

    readonly property bool signedIn: context.account.signedIn
    title: "Account"
    maxWidth: 860
    side: 28

    Card {
        objectName: "profileCard"
        visible: page.signedIn
        width: parent.width
        Row {
            spacing: 14
            AvatarView {
                anchors.verticalCenter: parent.verticalCenter
                hasUser: page.signedIn
                user: page.context.account.user
                size: 44
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "accountName"
                    text: page.context.account.user.name !== "" ? page.context.account.user.name : "Your account"
                    font: Typo.make(15, 600)
                    color: Ink.text
                }
                Text {
                    objectName: "accountEmail"
                    text: page.context.account.user.email
                    font: Typo.make(12.5, 400)
                    color: Ink.dim
                }
            }
        }
    }
    EmptyState {
        objectName: "signInCard"
        visible: !page.signedIn
        width: parent.width
        symbol: "person.crop.circle.fill"
        headline: "Not signed in"
        message: page.context.account.signInAvailable
                 ? "Signing in with Google is optional: everything on this computer works without it."
                 : "Signing in is not set up in this copy of Quelby. Everything on this computer works without it."
        Row {
            visible: page.context.account.signInAvailable
            spacing: 12
            GoogleSignInButton {
                objectName: "googleSignIn"
                busy: page.context.account.signingIn
                onClicked: page.context.account.signIn()
            }
            MainButton {
                objectName: "cancelSignIn"
                anchors.verticalCenter: parent.verticalCenter
                visible: page.context.account.signingIn
                title: "Cancel"
                style: MainButtonStyle.Quiet
                compact: true
                onClicked: page.context.account.cancelSignIn()
            }
        }
    }
    EmptyState {
        objectName: "accountLater"
        visible: page.signedIn
        width: parent.width
        symbol: "gearshape.fill"
        headline: "The rest of the account section is not in this version yet"
        message: "Signing out is in the status menu for now."
    }
}

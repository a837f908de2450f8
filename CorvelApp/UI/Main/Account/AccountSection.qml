pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The Account section: who is signed in, the Google apps Quelby may read,
// the time spent, open at login and sign out, and the privacy controls with
// the erase of everything.
MainPage {
    id: page
    objectName: "accountSection"
    required property MainContext context

    readonly property AccountState account: context.account
    readonly property bool signedIn: account.signedIn
    readonly property LoginItem loginItem: context.loginItem

    title: "Account"
    maxWidth: 860
    side: 28

    readonly property var usage: body.usage

    AccountModel {
        id: body
        context: page.context
    }
    Component.onCompleted: body.appear()

    LegalSheet {
        id: legal
    }

    // The profile header.
    Rectangle {
        objectName: "profileHeader"
        width: parent.width
        height: profileRow.height + 36
        radius: 18
        color: Ink.card
        border.width: 1
        border.color: Ink.line
        Row {
            id: profileRow
            x: 18
            y: 18
            spacing: 16
            Item {
                width: 64
                height: 64
                AvatarView {
                    visible: page.signedIn
                    hasUser: page.signedIn
                    user: page.account.user
                    size: 64
                }
                AppLogo {
                    visible: !page.signedIn
                    size: 64
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5
                Text {
                    objectName: "profileName"
                    text: !page.signedIn ? "Quelby"
                          : page.account.user.name !== "" ? page.account.user.name : "Your account"
                    font: Typo.make(22, 700)
                    color: Ink.text
                    elide: Text.ElideRight
                }
                Row {
                    spacing: 6
                    BrandMark {
                        objectName: "profileGoogle"
                        visible: page.signedIn
                        anchors.verticalCenter: parent.verticalCenter
                        key: "google"
                        size: 14
                    }
                    Text {
                        objectName: "profileLine"
                        text: !page.signedIn ? "Not signed in"
                              : page.account.user.email !== "" ? page.account.user.email : "Signed in with Google"
                        font: Typo.make(13.5, 400)
                        color: Ink.dim
                    }
                }
            }
        }
    }

    // Signed out: the sign-in card.
    Card {
        objectName: "signInCard"
        visible: !page.signedIn
        width: parent.width
        Column {
            width: parent.width
            spacing: 12
            Text {
                text: "Sign in with your Google account"
                font: Typo.make(16, 600)
                color: Ink.text
            }
            Text {
                width: parent.width
                text: "Quelby asks Google for your name, email and picture only. Everything else stays on this computer. You then choose which Google apps it may read."
                font: Typo.make(13, 400)
                color: Ink.dim
                wrapMode: Text.WordWrap
            }
            Row {
                spacing: 12
                GoogleSignInButton {
                    objectName: "googleSignIn"
                    busy: page.account.signingIn
                    onClicked: page.account.signIn()
                }
                MainButton {
                    objectName: "cancelSignIn"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: page.account.signingIn
                    title: "Cancel"
                    style: MainButtonStyle.Quiet
                    compact: true
                    onClicked: page.account.cancelSignIn()
                }
            }
            Text {
                objectName: "signInError"
                visible: page.account.errorText !== ""
                width: parent.width
                text: page.account.errorText
                font: Typo.make(12.5, 400)
                color: Colors.coral
                wrapMode: Text.WordWrap
            }
        }
    }

    // Signed in: the Google apps.
    Card {
        objectName: "googleAppsCard"
        visible: page.signedIn
        width: parent.width
        Column {
            width: parent.width
            spacing: 12
            Item {
                width: parent.width
                height: Math.max(appsHeader.height, connectAll.height)
                Column {
                    id: appsHeader
                    width: parent.width - (connectAll.visible ? connectAll.width + 10 : 0)
                    spacing: 3
                    CardLabel { caption: "Google apps" }
                    Text {
                        width: parent.width
                        text: "Read only. Gmail and Calendar work today; the rest are coming. Quelby never sends, changes or deletes anything."
                        font: Typo.make(12.5, 400)
                        color: Ink.dim
                        wrapMode: Text.WordWrap
                    }
                }
                MainButton {
                    id: connectAll
                    objectName: "connectAll"
                    visible: body.connectable.length > 0
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    title: body.connecting ? "Waiting for Google…" : "Connect all"
                    symbol: "link"
                    style: MainButtonStyle.Primary
                    compact: true
                    enabled: !body.connecting
                    onClicked: body.connectApps(body.connectable)
                }
            }
            Text {
                objectName: "connectMessage"
                visible: body.message !== ""
                width: parent.width
                text: body.message
                font: Typo.make(12.5, 400)
                color: Colors.coral
                wrapMode: Text.WordWrap
            }
            Text {
                objectName: "googleNotSetUp"
                visible: !body.googleConfigured
                text: "Google sign-in is not set up in this build yet."
                font: Typo.make(12.5, 400)
                color: Ink.faint
            }
            Column {
                width: parent.width
                spacing: 0
                Repeater {
                    model: body.googleApps
                    delegate: Column {
                        id: app
                        required property var modelData
                        required property int index
                        width: parent.width
                        Item {
                            objectName: "googleApp_" + app.modelData.id
                            width: parent.width
                            height: 48
                            BrandMark {
                                anchors.verticalCenter: parent.verticalCenter
                                key: app.modelData.brand
                                size: 30
                            }
                            Column {
                                x: 42
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - x - controls.width - 8
                                spacing: 2
                                Text {
                                    text: app.modelData.name
                                    font: Typo.make(14, 600)
                                    color: Ink.text
                                }
                                Text {
                                    objectName: "appStatus"
                                    width: parent.width
                                    text: app.modelData.status
                                    font: Typo.make(12, 400)
                                    color: app.modelData.warn ? Colors.coral : Ink.dim
                                    elide: Text.ElideRight
                                    maximumLineCount: 1
                                }
                            }
                            Row {
                                id: controls
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 8
                                Text {
                                    visible: app.modelData.soon
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "Coming soon"
                                    font: Typo.make(12, 600)
                                    color: Ink.faint
                                }
                                MainButton {
                                    objectName: "connectApp"
                                    visible: !app.modelData.soon && app.modelData.connection === ""
                                    title: "Connect"
                                    compact: true
                                    enabled: !body.connecting
                                    onClicked: body.connectApps([app.modelData.id])
                                }
                                MainButton {
                                    objectName: "reconnectApp"
                                    visible: !app.modelData.soon && app.modelData.reconnect
                                    title: "Reconnect"
                                    compact: true
                                    enabled: !body.connecting
                                    onClicked: body.reconnect(app.modelData.connection)
                                }
                                MainButton {
                                    objectName: "disconnectApp"
                                    visible: !app.modelData.soon && app.modelData.connection !== ""
                                    title: app.modelData.confirming ? "Tap again" : "Disconnect"
                                    style: MainButtonStyle.Quiet
                                    compact: true
                                    onClicked: body.integrations.tapRemove(app.modelData.connection)
                                }
                            }
                        }
                        HairLine { visible: app.index < body.googleApps.length - 1 }
                    }
                }
            }
        }
    }

    // Signed in: time with Quelby.
    Card {
        objectName: "usageCard"
        visible: page.signedIn
        width: parent.width
        Column {
            width: parent.width
            spacing: 14
            CardLabel { caption: "Time using Quelby, last 7 days" }
            Row {
                id: stats
                width: parent.width
                spacing: 10
                Repeater {
                    model: [
                        { label: "Today", value: page.usage.today },
                        { label: "This week", value: page.usage.week },
                        { label: "All time", value: page.usage.allTime }
                    ]
                    delegate: Rectangle {
                        id: stat
                        required property var modelData
                        objectName: "usageStat"
                        width: (stats.width - 20) / 3
                        height: Math.max(62, statColumn.height + 20)
                        radius: 12
                        color: Qt.rgba(1, 1, 1, 0.05)
                        Column {
                            id: statColumn
                            x: 12
                            y: 10
                            width: parent.width - 24
                            spacing: 3
                            Text {
                                objectName: "usageValue"
                                width: parent.width
                                text: stat.modelData.value
                                font: Typo.make(20, 700, true)
                                color: Ink.text
                                fontSizeMode: Text.HorizontalFit
                                minimumPointSize: 14
                            }
                            Text {
                                width: parent.width
                                text: stat.modelData.label
                                font: Typo.make(11, 500)
                                color: Ink.dim
                                wrapMode: Text.WordWrap
                                maximumLineCount: 2
                            }
                        }
                    }
                }
            }
            WeekChart {
                objectName: "usageChart"
                width: parent.width
                days: {
                    page.usage // follows the ledger
                    return TrayParts.week(page.context.tracker)
                }
            }
            Text {
                objectName: "usageCaption"
                width: parent.width
                text: page.usage.caption
                font: Typo.make(12, 400)
                color: Ink.faint
                wrapMode: Text.WordWrap
            }
        }
    }

    Row {
        objectName: "lowerCards"
        width: parent.width
        spacing: 14

        // Signed in: this computer.
        Card {
            id: thisMacCard
            objectName: "thisMacCard"
            visible: page.signedIn
            width: (parent.width - 14) / 2
            height: Math.max(implicitHeight, privacyCard.implicitHeight)
            Column {
                width: parent.width
                spacing: 12
                CardLabel { caption: "This computer" }
                SwitchRow {
                    objectName: "accountOpenAtLogin"
                    width: parent.width
                    title: "Open at login"
                    detail: page.loginItem.needsApproval ? "Approve Quelby in your desktop's startup applications."
                                                         : "Start the corvel when you log in."
                    checked: page.loginItem.enabled
                    onToggled: on => page.loginItem.decide(on)
                }
                HairLine {}
                MainButton {
                    objectName: "signOut"
                    title: "Sign out"
                    compact: true
                    onClicked: page.account.signOut()
                }
            }
        }

        Card {
            id: privacyCard
            objectName: "privacyCard"
            width: page.signedIn ? (parent.width - 14) / 2 : parent.width
            height: page.signedIn ? Math.max(implicitHeight, thisMacCard.implicitHeight) : implicitHeight
            Column {
                width: parent.width
                spacing: 12
                CardLabel { caption: "Privacy and data" }
                Text {
                    width: parent.width
                    text: "Your data stays on this computer. Read the privacy notice and terms, or delete everything Quelby stored."
                    font: Typo.make(12.5, 400)
                    color: Ink.dim
                    wrapMode: Text.WordWrap
                }
                Flow {
                    width: parent.width
                    spacing: 10
                    MainButton {
                        objectName: "privacyAndTerms"
                        title: "Privacy and terms"
                        symbol: "doc.text"
                        compact: true
                        onClicked: legal.open()
                    }
                    MainButton {
                        objectName: "deleteAll"
                        title: body.erase === 0 ? "Delete all my data…" : body.erase === 1 ? "Tap again to delete" : "Deleting…"
                        style: MainButtonStyle.Danger
                        compact: true
                        enabled: body.erase !== 2
                        onClicked: body.tapErase()
                    }
                }
                Text {
                    objectName: "eraseError"
                    visible: body.eraseError !== ""
                    width: parent.width
                    text: body.eraseError
                    font: Typo.make(12.5, 400)
                    color: Colors.coral
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
}

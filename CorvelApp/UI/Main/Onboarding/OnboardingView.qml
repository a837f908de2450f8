pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import Quelby.Modules
import QtQuick

// The first-run window's content, 540 by 700: welcome, sign in with Google,
// the permissions in one pass, then tips and the open-at-login choice. The
// window centre owns the step (`model`) and ends onboarding on finished().
// A build without a sign-in client says so on the sign-in step and goes on.
Rectangle {
    id: view
    objectName: "onboardingView"
    required property AccountState account
    required property LoginItem loginItem
    required property OnboardingModel model
    property PermissionCenter permissions: null
    signal finished()

    readonly property int step: model.step
    readonly property bool canSignIn: account.signInAvailable

    width: 540
    height: 700
    color: Ink.bg

    // Made once per window: returning to the permissions step shows the same state.
    PermissionsModel {
        id: perms
        center: view.permissions
    }

    // A sign-in that succeeds on the welcome or sign-in step moves on.
    Connections {
        target: view.account
        function onSignedInChanged() {
            if (view.account.signedIn && (view.model.step === 0 || view.model.step === 1))
                view.model.step = 2
        }
    }

    StepDots {
        objectName: "stepDots"
        y: 34
        anchors.horizontalCenter: parent.horizontalCenter
        current: view.step
        count: 4
    }

    Item {
        id: stage
        x: 44
        y: 44
        width: parent.width - 88
        height: parent.height - 44

        // Welcome.
        Item {
            objectName: "welcomeStep"
            anchors.fill: parent
            visible: opacity > 0
            opacity: view.step === 0 ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            Column {
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -40
                width: parent.width
                AppLogo { size: 112; anchors.horizontalCenter: parent.horizontalCenter }
                Item { width: 1; height: 26 }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Welcome to Quelby"
                    font: Typo.make(28, 700)
                    color: Ink.text
                }
                Item { width: 1; height: 12 }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(400, parent.width)
                    text: "Your screen's top edge becomes a calm control room for music, meetings, timers, notes and your coding agents."
                    font: Typo.make(15, 400)
                    color: Ink.dim
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    lineHeight: 1.15
                }
            }
            PrimaryButton {
                objectName: "getStarted"
                enabled: view.step === 0
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 48
                width: 300
                title: "Get started"
                onClicked: view.model.step = 1
            }
        }

        // Sign in.
        Item {
            objectName: "signInStep"
            anchors.fill: parent
            visible: opacity > 0
            opacity: view.step === 1 ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            Column {
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -70
                width: parent.width
                AppLogo { size: 72; anchors.horizontalCenter: parent.horizontalCenter }
                Item { width: 1; height: 22 }
                Text {
                    objectName: "signInTitle"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: view.canSignIn ? "Sign in to continue" : "Sign-in is not set up"
                    font: Typo.make(26, 700)
                    color: Ink.text
                }
                Item { width: 1; height: 10 }
                Text {
                    objectName: "signInText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(400, parent.width)
                    text: view.canSignIn
                          ? "Quelby is free. Sign in with your Google account (name, email and picture only). Your browser opens, you pick the account, and you come back here. Everything else stays on this computer."
                          : "Sign-in is not set up in this build of Quelby, so there is no account to sign in to. Everything works without one and stays on this computer."
                    font: Typo.make(14, 400)
                    color: Ink.dim
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    lineHeight: 1.15
                }
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 48
                spacing: 12
                // Without a sign-in client: nothing to wait for, on to the permissions.
                Column {
                    objectName: "signInUnavailable"
                    visible: !view.canSignIn
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 14
                    PrimaryButton {
                        objectName: "signInContinue"
                        enabled: view.step === 1
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 300
                        title: "Continue"
                        onClicked: view.model.step = 2
                    }
                    TextLink {
                        objectName: "signInUnavailableBack"
                        anchors.horizontalCenter: parent.horizontalCenter
                        title: "Back"
                        color: Ink.dim
                        onClicked: view.model.step = 0
                    }
                }
                Column {
                    objectName: "signInIdle"
                    visible: view.canSignIn && !view.account.signingIn
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 14
                    GoogleSignInButton {
                        objectName: "googleSignIn"
                        enabled: view.step === 1
                        anchors.horizontalCenter: parent.horizontalCenter
                        busy: false
                        onClicked: view.account.signIn()
                    }
                    TextLink {
                        objectName: "signInBack"
                        anchors.horizontalCenter: parent.horizontalCenter
                        title: "Back"
                        color: Ink.dim
                        onClicked: view.model.step = 0
                    }
                }
                Column {
                    objectName: "signInWaiting"
                    visible: view.canSignIn && view.account.signingIn
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 16
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        height: 42
                        spacing: 10
                        PlanSpinner { anchors.verticalCenter: parent.verticalCenter; color: Colors.accent }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Waiting for your browser…"
                            font: Typo.make(14, 500)
                            color: Ink.dim
                        }
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 18
                        SecondaryButton {
                            objectName: "cancelSignIn"
                            title: "Cancel"
                            onClicked: view.account.cancelSignIn()
                        }
                        TextLink {
                            objectName: "openBrowserAgain"
                            anchors.verticalCenter: parent.verticalCenter
                            title: "Open browser again"
                            color: Colors.accent
                            onClicked: view.account.openBrowserAgain()
                        }
                    }
                }
                Text {
                    objectName: "signInError"
                    visible: view.canSignIn && !view.account.signingIn && view.account.errorText !== ""
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 380
                    text: view.account.errorText
                    font: Typo.make(12, 500)
                    color: Colors.red
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
            }
        }

        // Permissions.
        Item {
            objectName: "permissionsStep"
            anchors.fill: parent
            visible: opacity > 0
            opacity: view.step === 2 ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            Column {
                id: permissionsTop
                y: 20
                width: parent.width
                spacing: 0
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "Allow everything once"
                    font: Typo.make(24, 700)
                    color: Ink.text
                }
                Item { width: 1; height: 6 }
                Text {
                    width: parent.width
                    text: "Press the button to check what this computer lets Quelby use. Quelby will not ask again."
                    font: Typo.make(13, 400)
                    color: Ink.dim
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
                Item { width: 1; height: 14 }
                Rectangle {
                    width: parent.width
                    height: Math.min(400, listFlick.contentHeight + 16)
                    radius: 16
                    color: Ink.card
                    border.width: 1
                    border.color: Ink.line
                    Flickable {
                        id: listFlick
                        objectName: "permissionsScroll"
                        x: 16
                        y: 8
                        width: parent.width - 32
                        height: parent.height - 16
                        clip: true
                        contentHeight: list.height
                        boundsBehavior: Flickable.StopAtBounds
                        PermissionsList {
                            id: list
                            objectName: "onboardingPermissions"
                            visible: view.step === 2
                            width: listFlick.width
                            model: perms
                            showsAllowAll: false
                        }
                    }
                }
            }
            Column {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 24
                spacing: 10
                PrimaryButton {
                    objectName: "permissionsContinue"
                    visible: perms.allGranted || perms.finished
                    enabled: view.step === 2
                    width: 300
                    title: "Continue"
                    onClicked: view.model.step = 3
                }
                PrimaryButton {
                    objectName: "permissionsAllowAll"
                    visible: !(perms.allGranted || perms.finished)
                    width: 300
                    title: perms.busy ? "Waiting for the desktop…" : "Allow everything"
                    enabled: view.step === 2 && !perms.busy
                    onClicked: perms.allowEverything()
                }
                TextLink {
                    objectName: "permissionsSkip"
                    visible: !(perms.allGranted || perms.finished)
                    anchors.horizontalCenter: parent.horizontalCenter
                    title: "Skip for now"
                    color: Ink.dim
                    onClicked: view.model.step = 3
                }
            }
        }

        // Done.
        Item {
            objectName: "doneStep"
            anchors.fill: parent
            visible: opacity > 0
            opacity: view.step < 0 || view.step > 2 ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.InOutQuad } }
            Column {
                anchors.centerIn: parent
                anchors.verticalCenterOffset: -50
                width: Math.min(400, parent.width)
                AppLogo { size: 88; anchors.horizontalCenter: parent.horizontalCenter }
                Item { width: 1; height: 22 }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "You’re all set"
                    font: Typo.make(28, 700)
                    color: Ink.text
                }
                Item { width: 1; height: 22 }
                Column {
                    width: parent.width
                    spacing: 12
                    Repeater {
                        model: [
                            { symbol: "cursorarrow.rays", text: "Point at the top of the screen, or click the corvel there, to open it." },
                            { symbol: "keyboard", text: "Press " + Kit.keyText(Kit.paletteKeys) + " anywhere to search and run commands." },
                            { symbol: "person.crop.circle", text: "Your Google account, connected apps and data controls live in Account." }
                        ]
                        delegate: Item {
                            id: tip
                            required property var modelData
                            width: parent.width
                            height: tipText.implicitHeight
                            SystemGlyph {
                                x: (24 - width) / 2
                                name: tip.modelData.symbol
                                size: 14
                                weight: 600
                                color: Colors.accent
                            }
                            Text {
                                id: tipText
                                x: 36
                                width: parent.width - 36
                                text: tip.modelData.text
                                font: Typo.make(13.5, 400)
                                color: Ink.dim
                                wrapMode: Text.WordWrap
                            }
                        }
                    }
                }
                Item { width: 1; height: 24 }
                SwitchRow {
                    objectName: "openAtLoginSwitch"
                    width: parent.width
                    title: "Open Quelby when I log in"
                    checked: view.loginItem.enabled
                    onToggled: on => view.loginItem.decide(on)
                }
            }
            PrimaryButton {
                objectName: "openQuelby"
                enabled: view.step > 2 || view.step < 0
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 48
                width: 300
                title: "Open Quelby"
                onClicked: view.finished()
            }
        }
    }
}

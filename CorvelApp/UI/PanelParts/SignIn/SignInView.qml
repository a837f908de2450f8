import Quelby.Kit
import Quelby.Modules
import QtQuick

// What the panel shows to someone not signed in: the app's icon, the
// invitation and a button to the onboarding's sign-in step; while a sign-in
// runs elsewhere, its progress and a way to cancel it. As wide as the notch
// plus 192, at least 408; content starts 6 below the notch.
Item {
    id: view
    property AccountState account: null
    readonly property bool signingIn: account !== null && account.signingIn
    readonly property string error: account !== null ? account.errorText : ""
    property size notch: Qt.size(200, 32)
    // Opens onboarding at its sign-in step; false when nothing could open it.
    signal signInRequested()

    implicitWidth: Math.max(notch.width + 192, 408)
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 0
        Item { width: 1; height: view.notch.height + 6 }
        Row {
            objectName: "signInRow"
            anchors.horizontalCenter: parent.horizontalCenter
            height: 40
            spacing: 12
            Item {
                width: 40
                height: 40
                Image {
                    id: icon
                    objectName: "signInLogo"
                    anchors.fill: parent
                    source: "qrc:/quelby/appicon/com.ferrolin.quelby.svg"
                    sourceSize.width: 120
                    sourceSize.height: 120
                    smooth: true
                }
                Rectangle {
                    visible: icon.status !== Image.Ready
                    anchors.fill: parent
                    radius: 10
                    color: Colors.accent
                    SystemGlyph {
                        anchors.centerIn: parent
                        name: "leaf.fill"
                        size: 18
                        weight: 700
                        color: "white"
                    }
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "signInTitle"
                    text: "Sign in to Quelby"
                    font: Typo.title
                    color: Colors.label
                }
                Text {
                    text: "Free. Sign in with your Google account."
                    font: Typo.small
                    color: Colors.secondary
                }
            }
        }
        Item { width: 1; height: 12 }
        Item {
            width: parent.width
            height: 30
            GlassPill {
                objectName: "signInContinue"
                visible: !view.signingIn
                anchors.centerIn: parent
                title: "Sign in to continue"
                tint: Colors.accent
                onClicked: view.signInRequested()
            }
            Row {
                objectName: "signInWaiting"
                visible: view.signingIn
                anchors.centerIn: parent
                spacing: 10
                Canvas {
                    objectName: "signInSpinner"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    onPaint: {
                        const g = getContext("2d")
                        g.reset()
                        g.lineWidth = 2
                        g.lineCap = "round"
                        g.strokeStyle = Colors.accent
                        g.beginPath()
                        g.arc(8, 8, 6.5, 0, Math.PI * 1.5)
                        g.stroke()
                    }
                    RotationAnimator on rotation {
                        from: 0
                        to: 360
                        duration: 900
                        loops: Animation.Infinite
                        running: view.signingIn
                    }
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Waiting for your browser…"
                    font: Typo.body
                    color: Colors.secondary
                }
                PressStyle {
                    objectName: "signInCancel"
                    anchors.verticalCenter: parent.verticalCenter
                    pressScale: 0.95
                    sound: "tap"
                    leftPadding: 12
                    rightPadding: 12
                    implicitHeight: 26
                    background: Rectangle {
                        radius: height / 2
                        color: Colors.fill3
                    }
                    contentItem: Text {
                        text: "Cancel"
                        font: Typo.row
                        color: Colors.label
                        verticalAlignment: Text.AlignVCenter
                    }
                    onClicked: if (view.account !== null) view.account.cancelSignIn()
                }
            }
        }
        Item {
            visible: view.error !== ""
            width: parent.width
            height: 20
            Text {
                objectName: "signInError"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 24)
                text: view.error
                font: Typo.footnote
                color: Colors.red
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
        Item { width: 1; height: 14 }
    }
}

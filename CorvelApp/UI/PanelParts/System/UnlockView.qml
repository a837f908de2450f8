import Quelby.Kit
import Quelby.PanelParts
import QtQuick
import QtQuick.Shapes

// The greeting after the screen is unlocked, under the notch: the
// fingerprint fills with the accent from the bottom, a ring closes around
// it, then a check mark and "Welcome back" with the user's first name. Its
// timeline runs once, from when the view appears; under reduced motion the
// greeting simply appears after half a second.
Item {
    id: view
    property size notch: Qt.size(185, 32)
    property string firstName: SystemParts.userFirstName()
    readonly property string greeting: SystemParts.greeting(firstName)

    // The animation state: 0 while scanning, 1 once greeting.
    property int step: 0
    property real scan: 0
    property real ring: 0
    readonly property real factor: Motion.factor

    implicitWidth: notch.width + 128
    implicitHeight: column.implicitHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: greeting

    function run() {
        timeline.stop()
        reducedWait.stop()
        if (Motion.reduced)
            reducedWait.restart()
        else
            timeline.restart()
    }
    Component.onCompleted: run()

    SequentialAnimation {
        id: timeline
        NumberAnimation { target: view; property: "scan"; to: 1; duration: 700 * view.factor; easing.type: Easing.InOutQuad }
        NumberAnimation { target: view; property: "ring"; to: 1; duration: 350 * view.factor; easing.type: Easing.OutQuad }
        PropertyAction { target: view; property: "step"; value: 1 }
    }
    Timer {
        id: reducedWait
        interval: 500 * view.factor
        onTriggered: view.step = 1
    }

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        width: view.notch.width + 128
        spacing: 6

        Item { width: 1; height: Math.max(0, view.notch.height - 4) }

        Item {
            id: badge
            objectName: "unlockBadge"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 52
            height: 52

            Shape {
                anchors.fill: parent
                layer.enabled: true
                layer.samples: 4
                ShapePath {
                    strokeColor: view.step === 0 ? Qt.rgba(1, 1, 1, 0.1) : "transparent"
                    strokeWidth: 3
                    fillColor: "transparent"
                    capStyle: ShapePath.FlatCap
                    PathAngleArc { centerX: 26; centerY: 26; radiusX: 24.5; radiusY: 24.5; startAngle: 0; sweepAngle: 360 }
                }
                ShapePath {
                    objectName: "unlockRing"
                    strokeColor: Colors.accent
                    strokeWidth: view.ring > 0 ? 3 : 0
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    PathAngleArc { centerX: 26; centerY: 26; radiusX: 24.5; radiusY: 24.5; startAngle: -90; sweepAngle: 360 * view.ring }
                }
            }
            SymbolReplace {
                objectName: "unlockGlyph"
                anchors.centerIn: parent
                width: 40
                height: 40
                name: view.step !== 0 ? "checkmark" : "touchid"
                size: 38
                weight: 300
                color: view.step !== 0 ? Colors.accent : Qt.rgba(1, 1, 1, 0.4)
            }
            // The accent fingerprint rises from the bottom as the scan goes on.
            Item {
                objectName: "unlockScan"
                visible: view.step === 0
                anchors.horizontalCenter: parent.horizontalCenter
                y: 6 + 40 - height
                width: 40
                height: view.scan * 40
                clip: true
                SystemGlyph {
                    y: -(40 - parent.height)
                    width: 40
                    height: 40
                    name: "touchid"
                    size: 38
                    weight: 300
                    color: Colors.accent
                }
            }
        }

        Text {
            objectName: "unlockGreeting"
            anchors.horizontalCenter: parent.horizontalCenter
            text: view.greeting
            font: Typo.make(13, 600)
            color: Colors.label
            opacity: view.step === 1 ? 1 : 0
            Behavior on opacity { MotionAnimation { curve: Motion.snappy } }
        }
    }
}

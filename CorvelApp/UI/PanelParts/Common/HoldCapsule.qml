import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// A capsule that confirms by holding: pressing fills it with coral from the
// leading edge in exactly `seconds`; lifting early or moving more than 40
// points lets the fill spring back and nothing happens; a full hold empties
// it and emits activated() once. No sound and no press scaling.
Item {
    id: capsule
    property string title: ""
    property real seconds: 2
    // The fill's state, one per capsule.
    property HoldBox hold: HoldBox {}
    signal activated()

    implicitWidth: label.implicitWidth + 28
    implicitHeight: 30
    height: 30
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: capsule.activated()
    containmentMask: QtObject {
        function contains(point: point): bool {
            const r = capsule.height / 2
            const x = Math.max(r, Math.min(capsule.width - r, point.x))
            return Math.pow(point.x - x, 2) + Math.pow(point.y - r, 2) <= r * r
        }
    }

    Item {
        objectName: "holdClip"
        anchors.fill: parent
        clip: true
        Rectangle {
            objectName: "holdTrack"
            anchors.fill: parent
            radius: height / 2
            antialiasing: true
            color: Colors.fill2
        }
        Rectangle {
            objectName: "holdFill"
            width: parent.width * Math.max(0, Math.min(1, capsule.hold ? capsule.hold.progress : 0))
            height: parent.height
            radius: height / 2
            antialiasing: true
            visible: width > 0
            color: Qt.rgba(Colors.coral.r, Colors.coral.g, Colors.coral.b, 0.85)
        }
    }
    Text {
        id: label
        objectName: "holdTitle"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, Math.max(0, capsule.width - 28))
        text: capsule.title
        font: Typo.make(13, 600)
        color: Colors.label
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    MouseArea {
        id: press
        objectName: "holdArea"
        anchors.fill: parent
        property point start
        property bool armed: false
        onPressed: (mouse) => {
            start = Qt.point(mouse.x, mouse.y)
            if (!capsule.hold)
                return
            armed = true
            capsule.hold.begin(capsule.seconds)
        }
        onPositionChanged: (mouse) => {
            if (armed && Math.hypot(mouse.x - start.x, mouse.y - start.y) > 40) {
                armed = false
                capsule.hold.release()
            }
        }
        onReleased: {
            if (armed) {
                armed = false
                capsule.hold.release()
            }
        }
        onCanceled: {
            if (armed) {
                armed = false
                capsule.hold.release()
            }
        }
    }
    Connections {
        target: capsule.hold
        function onHeld() {
            if (!press.armed)
                return
            press.armed = false
            capsule.hold.release()
            capsule.activated()
        }
    }
}

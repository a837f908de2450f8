import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// A step's green tick: at full size, or, when `pop`, growing from nothing
// past its size (1.25) and settling back to it.
Item {
    id: tick
    property bool pop: false
    property real k: 1

    width: 12
    height: 12

    SystemGlyph {
        anchors.centerIn: parent
        name: "checkmark.circle.fill"
        size: 12
        color: Qt.rgba(52 / 255, 211 / 255, 153 / 255, 1)
        scale: tick.k
    }
    NumberAnimation {
        id: grow
        target: tick
        property: "k"
        to: 1.25
        duration: VoiceLook.spring(0.2, 0.8).duration
        easing: VoiceLook.spring(0.2, 0.8).easing
    }
    NumberAnimation {
        id: settle
        target: tick
        property: "k"
        to: 1
        duration: VoiceLook.spring(0.25, 0.6).duration
        easing: VoiceLook.spring(0.25, 0.6).easing
    }
    Timer {
        id: wait
        interval: 150
        onTriggered: {
            grow.stop()
            settle.start()
        }
    }
    function start() {
        k = 0
        grow.start()
        wait.start()
    }
    // A row whose step becomes done just now pops its tick then.
    onPopChanged: if (pop) start()
    Component.onCompleted: if (pop) start()
}

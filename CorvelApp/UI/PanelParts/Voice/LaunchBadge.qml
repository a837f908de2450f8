import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// The large icon of an app the assistant has just opened, over the panel:
// each new `tick` pops it in (from 0.3 and 30 above, past full size), lets it
// settle and fades it out upwards; a newer tick takes over at once. Without
// an `icon` it shows a globe on a black disc. Under reduced motion it never
// shows.
Item {
    id: badge
    property string icon: ""
    property int tick: 0
    property real k: 0.3
    property real op: 0
    property real dy: -30
    property int gen: 0
    property int stage: 0
    property bool ready: false
    // From a launch until its badge has left: the window's shape holds the
    // badge meanwhile.
    property bool playing: false

    width: 44
    height: 44

    Item {
        objectName: "badgeContent"
        width: 44
        height: 44
        y: badge.dy
        opacity: badge.op
        scale: badge.k
        transformOrigin: Item.Top
        // The shadow the badge casts, 3 below it: the icon's own shape, or
        // the globe's disc (three widening rings make its soft edge).
        Image {
            objectName: "badgeShadow"
            visible: badge.icon !== ""
            x: -8
            y: 3 - 8
            width: 44 + 16
            height: 44 + 16
            source: Kit.iconShadowSource(badge.icon, 44)
            smooth: true
        }
        Repeater {
            model: badge.icon === "" ? 3 : 0
            delegate: Rectangle {
                required property int index
                readonly property real spread: 8 * (index + 1) / 3
                x: -spread
                y: 3 - spread
                width: 44 + 2 * spread
                height: 44 + 2 * spread
                radius: width / 2
                color: Qt.rgba(0, 0, 0, 0.35 / 3)
                antialiasing: true
            }
        }
        Image {
            objectName: "badgeIcon"
            anchors.fill: parent
            visible: badge.icon !== ""
            source: Kit.iconSource(badge.icon, 44)
            fillMode: Image.PreserveAspectCrop
            smooth: true
            mipmap: true
        }
        Rectangle {
            objectName: "badgeGlobe"
            anchors.fill: parent
            visible: badge.icon === ""
            radius: 22
            color: "black"
            SystemGlyph {
                anchors.centerIn: parent
                name: "globe"
                size: 30
                color: Qt.rgba(183 / 255, 240 / 255, 98 / 255, 1)
            }
        }
    }

    // The pop's scale is taken over by the settle while its fade and drop
    // run on to their end.
    NumberAnimation { id: popScale; target: badge; property: "k"; to: 1.15; duration: VoiceLook.spring(0.32, 0.6).duration; easing: VoiceLook.spring(0.32, 0.6).easing }
    ParallelAnimation {
        id: popIn
        NumberAnimation { target: badge; property: "op"; to: 1; duration: VoiceLook.spring(0.32, 0.6).duration; easing: VoiceLook.spring(0.32, 0.6).easing }
        NumberAnimation { target: badge; property: "dy"; to: 0; duration: VoiceLook.spring(0.32, 0.6).duration; easing: VoiceLook.spring(0.32, 0.6).easing }
    }
    NumberAnimation {
        id: settle
        target: badge; property: "k"; to: 1
        duration: VoiceLook.spring(0.3, 0.75).duration
        easing: VoiceLook.spring(0.3, 0.75).easing
    }
    ParallelAnimation {
        id: leave
        onFinished: if (badge.stage === 3) badge.playing = false
        NumberAnimation { target: badge; property: "k"; to: 0.4; duration: 300; easing.type: Easing.InQuad }
        NumberAnimation { target: badge; property: "op"; to: 0; duration: 300; easing.type: Easing.InQuad }
        NumberAnimation { target: badge; property: "dy"; to: -30; duration: 300; easing.type: Easing.InQuad }
    }
    // The sequence's waits: 16 ms, then 220 ms, then 600 ms; each step acts
    // only while its launch is still the newest.
    Timer {
        id: step
        property int owner: 0
        onTriggered: {
            if (owner !== badge.gen)
                return
            if (badge.stage === 0) {
                popScale.start()
                popIn.start()
                badge.stage = 1
                interval = 220
                start()
            } else if (badge.stage === 1) {
                popScale.stop()
                settle.start()
                badge.stage = 2
                interval = 600
                start()
            } else if (badge.stage === 2) {
                popIn.stop()
                settle.stop()
                leave.start()
                badge.stage = 3
            }
        }
    }
    onTickChanged: {
        if (!ready || Motion.reduced)
            return
        gen += 1
        popScale.stop()
        popIn.stop()
        settle.stop()
        leave.stop()
        k = 0.3
        op = 0
        dy = -30
        stage = 0
        playing = true
        step.owner = gen
        step.interval = 16
        step.restart()
    }
    Component.onCompleted: ready = true
}

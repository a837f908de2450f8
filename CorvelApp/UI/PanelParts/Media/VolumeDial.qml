import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// A round volume control: 41 ticks on a 270-degree arc lit up to the value,
// a knob line at the value, and a mute button in the middle with the
// percentage. It owns no audio state: changes go out through the signals.
Item {
    id: dial
    property real value: 0
    property bool muted: false
    property color tint: Colors.lime
    property real side: 108
    signal changed(real value)
    signal toggleMute()

    property bool dragging: false
    property int lastTick: -1
    readonly property real target: muted ? 0 : Math.max(0, Math.min(1, value))
    property real shown: target
    Behavior on shown {
        enabled: !dial.dragging
        MotionAnimation { curve: Motion.snappy }
    }
    onShownChanged: ring.requestPaint()
    onTintChanged: ring.requestPaint()

    implicitWidth: side
    implicitHeight: side
    Accessible.role: Accessible.Dial
    Accessible.name: qsTr("Volume")
    Accessible.description: muted ? qsTr("Muted") : Math.round(value * 100) + qsTr(" percent")
    Accessible.onIncreaseAction: set(Math.min(value + 0.05, 1))
    Accessible.onDecreaseAction: set(Math.max(value - 0.05, 0))

    function set(proposed) {
        const x = MediaParts.dialNormalised(proposed)
        if (x === value && !muted)
            return
        const step = MediaParts.dialStep(x)
        if (step !== lastTick)
            lastTick = step
        changed(x)
    }

    Canvas {
        id: ring
        objectName: "dialRing"
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const c = width / 2
            const r = Math.min(width, height) / 2 - 1
            ctx.lineCap = "round"
            ctx.lineWidth = 2.4
            for (let i = 0; i <= 40; ++i) {
                const t = i / 40
                const a = (135 + 270 * t) * Math.PI / 180
                const lit = dial.shown > 0 && t <= dial.shown + 0.0001
                ctx.strokeStyle = lit ? dial.tint : Qt.rgba(1, 1, 1, 0.16)
                ctx.beginPath()
                ctx.moveTo(c + Math.cos(a) * (r - 8), c + Math.sin(a) * (r - 8))
                ctx.lineTo(c + Math.cos(a) * r, c + Math.sin(a) * r)
                ctx.stroke()
            }
            if (!dial.muted && dial.value > 0) {
                const a = (135 + 270 * Math.min(dial.shown, 1)) * Math.PI / 180
                ctx.lineWidth = 3.2
                ctx.strokeStyle = "white"
                ctx.shadowColor = Qt.rgba(dial.tint.r, dial.tint.g, dial.tint.b, 0.7)
                ctx.shadowBlur = 4
                ctx.beginPath()
                ctx.moveTo(c + Math.cos(a) * (r - 14), c + Math.sin(a) * (r - 14))
                ctx.lineTo(c + Math.cos(a) * (r + 0.5), c + Math.sin(a) * (r + 0.5))
                ctx.stroke()
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        // The first touch sets the value where it lands (also while muted,
        // when the ring shows 0 whatever the level); only the moves after it
        // are kept from jumping across the dial.
        onPressed: mouse => { dial.dragging = true; dial.set(MediaParts.dialTouch(mouse.x, mouse.y, dial.side)) }
        // The guard measures from what the ring shows: 0 while muted.
        onPositionChanged: mouse => dial.set(MediaParts.dialValue(mouse.x, mouse.y, dial.side, dial.target))
        onReleased: dial.dragging = false
        onCanceled: dial.dragging = false
    }

    PressStyle {
        objectName: "dialMute"
        anchors.centerIn: parent
        pressScale: 0.94
        implicitWidth: dial.side * 0.56
        implicitHeight: dial.side * 0.56
        Accessible.name: dial.muted ? qsTr("Unmute") : qsTr("Mute")
        onClicked: dial.toggleMute()
        contentItem: Item {
            CorvelGlass {
                anchors.fill: parent
                shape: GlassShape.Circle
                interactive: true
            }
            Column {
                anchors.centerIn: parent
                spacing: 1
                SymbolReplace {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: dial.muted ? "speaker.slash.fill" : "speaker.wave.3.fill"
                    size: 17
                    weight: 600
                    color: dial.muted ? Colors.secondary : Colors.label
                }
                Text {
                    objectName: "dialPercent"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: dial.muted ? qsTr("Muted") : String(Math.round(dial.value * 100))
                    font: Typo.make(12, 700, true)
                    color: dial.muted ? Colors.secondary : dial.tint
                }
            }
        }
    }
}

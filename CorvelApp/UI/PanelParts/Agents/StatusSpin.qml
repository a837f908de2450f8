import Quelby.Kit
import QtQuick

// The ring around an agent's tile that tells its session's status: a still
// gradient ring in the agent's tint while it works, an orange ring blinking
// twice a second while it waits for input (still under reduced motion), a
// green ring once done, nothing while idle or without a session.
Item {
    id: spin
    property int status: AgentStatus.None
    property color tint: Colors.accent
    property real size: 34
    property real corner: 10
    property bool circle: false

    // The blink's clock: integer part of twice the seconds, odd dims the ring.
    property real now: Date.now() / 1000
    readonly property bool blinking: status === AgentStatus.NeedsInput && !Motion.reduced

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size

    Canvas {
        id: gradientRing
        objectName: "spinGradient"
        anchors.fill: parent
        visible: spin.status === AgentStatus.Working
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const w = width
            const r = spin.circle ? w / 2 - 1 : Math.max(0, spin.corner - 1)
            const gradient = ctx.createConicalGradient(w / 2, w / 2, 0)
            gradient.addColorStop(0, spin.tint)
            gradient.addColorStop(1 / 3, Qt.rgba(spin.tint.r, spin.tint.g, spin.tint.b, 0.55))
            gradient.addColorStop(2 / 3, Colors.pink)
            gradient.addColorStop(1, spin.tint)
            ctx.strokeStyle = gradient
            ctx.lineWidth = 2
            ctx.beginPath()
            ctx.roundedRect(1, 1, w - 2, w - 2, r, r)
            ctx.stroke()
        }
        onWidthChanged: requestPaint()
        onVisibleChanged: requestPaint()
        Connections {
            target: spin
            function onTintChanged() { gradientRing.requestPaint() }
            function onCornerChanged() { gradientRing.requestPaint() }
            function onCircleChanged() { gradientRing.requestPaint() }
        }
    }

    Rectangle {
        objectName: "spinRing"
        anchors.fill: parent
        visible: spin.status === AgentStatus.NeedsInput || spin.status === AgentStatus.Done
        radius: spin.circle ? width / 2 : spin.corner
        color: "transparent"
        border.width: 2
        border.color: spin.status === AgentStatus.Done ? Colors.green : Colors.orange
        antialiasing: true
        opacity: spin.blinking && Math.floor(2 * spin.now) % 2 === 1 ? 0.45 : 1
    }

    Timer {
        interval: 500
        repeat: true
        running: spin.blinking && spin.visible
        onTriggered: spin.now = Date.now() / 1000
    }
}

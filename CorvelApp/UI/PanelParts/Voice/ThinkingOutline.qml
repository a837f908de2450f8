import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// An animated outline in the assistant's gradient colours around a rounded
// rectangle (`radius`; half the shorter side makes a capsule or a circle):
// a thin line and a wider soft glow, the gradient turning once every 4 s,
// redrawn at most 30 times a second and still under reduced motion.
Item {
    id: outline
    property real radius: 0
    property real t: VoiceLook.referenceSeconds(Date.now())
    readonly property real angle: Motion.reduced ? 0 : (90 * t) % 360

    Timer {
        interval: 33
        repeat: true
        running: outline.visible && !Motion.reduced
        onTriggered: outline.t = VoiceLook.referenceSeconds(Date.now())
    }

    function stroke(canvas, lineWidth) {
        const ctx = canvas.getContext("2d")
        ctx.reset()
        const colors = VoiceLook.intelligenceColors()
        const gradient = ctx.createConicalGradient(canvas.width / 2, canvas.height / 2, outline.angle * Math.PI / 180)
        for (let i = 0; i < colors.length; ++i)
            gradient.addColorStop(i / (colors.length - 1), colors[i])
        ctx.strokeStyle = gradient
        ctx.lineWidth = lineWidth
        const inset = 4
        const r = Math.min(outline.radius, (Math.min(canvas.width, canvas.height) - 2 * inset) / 2)
        ctx.beginPath()
        ctx.roundedRect(inset, inset, canvas.width - 2 * inset, canvas.height - 2 * inset, r, r)
        ctx.stroke()
    }
    onAngleChanged: {
        glow.requestPaint()
        line.requestPaint()
    }
    Canvas {
        id: glow
        objectName: "outlineGlow"
        anchors.fill: parent
        anchors.margins: -4
        opacity: 0.55
        layer.enabled: true
        layer.smooth: true
        layer.textureSize: VoiceLook.reducedSize(width, height, 3)
        onPaint: outline.stroke(this, 4)
    }
    Canvas {
        id: line
        objectName: "outlineLine"
        anchors.fill: parent
        anchors.margins: -4
        onPaint: outline.stroke(this, 1.6)
    }
}

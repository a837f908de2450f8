import Quelby.Kit
import Quelby.Panel
import Quelby.PanelParts
import QtQuick

// One look of the screen-edge glow: a wide soft band (26, much blurred) and a
// thin line (4, slightly blurred, at 0.8) inside the screen's edges, in the
// look's gradient: a diagonal one for calm, done and error, the assistant's
// turning colours for thinking. The blur is the ring drawn at a lower
// resolution and scaled up smoothly, which also keeps a full-screen ring cheap.
Item {
    id: ring
    property int look: GlowMode.Calm
    property real angle: 0 // degrees, for the turning colours
    property real weight: 1
    property real strength: weight
    // A look that does not show is not drawn.
    readonly property bool drawn: weight > 0.01

    objectName: "glowRing"
    anchors.fill: parent
    visible: drawn
    opacity: strength
    onDrawnChanged: if (drawn) {
        band.requestPaint()
        line.requestPaint()
    }

    function paint(canvas, lineWidth) {
        const ctx = canvas.getContext("2d")
        ctx.reset()
        const w = canvas.width
        const h = canvas.height
        let style
        if (ring.look === GlowMode.Thinking) {
            style = ctx.createConicalGradient(w / 2, h / 2, ring.angle * Math.PI / 180)
            const colors = VoiceLook.intelligenceColors()
            for (let i = 0; i < colors.length; ++i)
                style.addColorStop(i / (colors.length - 1), colors[i])
        } else {
            const pair = VoiceLook.glowColors(ring.look)
            style = ctx.createLinearGradient(0, 0, w, h)
            style.addColorStop(0, pair[0])
            style.addColorStop(1, pair[1])
        }
        ctx.strokeStyle = style
        ctx.lineWidth = lineWidth
        ctx.lineJoin = "miter"
        ctx.miterLimit = 10
        ctx.lineCap = "butt"
        ctx.strokeRect(lineWidth / 2, lineWidth / 2, w - lineWidth, h - lineWidth)
    }
    onAngleChanged: if (drawn && look === GlowMode.Thinking) {
        band.requestPaint()
        line.requestPaint()
    }
    onWidthChanged: { band.requestPaint(); line.requestPaint() }
    onHeightChanged: { band.requestPaint(); line.requestPaint() }

    // 26 wide, blurred by about 22: drawn at a twelfth of the size.
    Canvas {
        id: band
        objectName: "glowBand"
        readonly property real factor: 12
        width: Math.max(1, Math.ceil(ring.width / factor))
        height: Math.max(1, Math.ceil(ring.height / factor))
        scale: factor
        transformOrigin: Item.TopLeft
        smooth: true
        onPaint: ring.paint(this, 26 / factor)
    }
    // 4 wide, lightly blurred: drawn at half the size.
    Canvas {
        id: line
        objectName: "glowLine"
        readonly property real factor: 2
        width: Math.max(1, Math.ceil(ring.width / factor))
        height: Math.max(1, Math.ceil(ring.height / factor))
        scale: factor
        transformOrigin: Item.TopLeft
        smooth: true
        opacity: 0.8
        onPaint: ring.paint(this, 4 / factor)
    }
}

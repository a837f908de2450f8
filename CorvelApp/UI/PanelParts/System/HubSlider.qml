import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// A capsule slider of the system page: a light fill up to the value over a
// dim track, the icon at the leading end (dark once the fill reaches past it).
// Every touch and move reports a level 0...1 through `adjusted`.
Item {
    id: slider
    property string icon: ""
    property string label: ""
    property real value: 0
    signal adjusted(real level)

    implicitHeight: 28
    readonly property real fillWidth: width * Math.max(0, Math.min(1, value))

    Accessible.role: Accessible.Slider
    Accessible.name: label
    Accessible.description: SystemParts.percentText(value)
    Accessible.onIncreaseAction: adjusted(Math.min(value + 0.1, 1))
    Accessible.onDecreaseAction: adjusted(Math.max(value - 0.1, 0))

    onFillWidthChanged: capsule.requestPaint()
    onWidthChanged: capsule.requestPaint()
    onHeightChanged: capsule.requestPaint()

    // The fill is cut by the capsule's rounded ends, which a plain rectangle cannot do.
    Canvas {
        id: capsule
        objectName: "sliderCapsule"
        anchors.fill: parent
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const r = height / 2
            ctx.beginPath()
            ctx.moveTo(r, 0)
            ctx.lineTo(width - r, 0)
            ctx.arc(width - r, r, r, -Math.PI / 2, Math.PI / 2)
            ctx.lineTo(r, height)
            ctx.arc(r, r, r, Math.PI / 2, Math.PI * 3 / 2)
            ctx.closePath()
            ctx.clip()
            ctx.fillStyle = Qt.rgba(1, 1, 1, 0.14)
            ctx.fillRect(0, 0, width, height)
            ctx.fillStyle = Qt.rgba(1, 1, 1, 0.94)
            ctx.fillRect(0, 0, slider.fillWidth, height)
        }
    }

    SymbolReplace {
        objectName: "sliderIcon"
        anchors.verticalCenter: parent.verticalCenter
        x: 11
        name: slider.icon
        size: 12
        weight: 600
        color: slider.fillWidth > 30 ? Qt.rgba(0, 0, 0, 0.72) : Colors.label
    }

    MouseArea {
        id: area
        objectName: "sliderArea"
        anchors.fill: parent
        hoverEnabled: true
        function report(x) { slider.adjusted(Math.max(0, Math.min(1, x / slider.width))) }
        onPressed: mouse => report(mouse.x)
        onPositionChanged: mouse => { if (pressed) report(mouse.x) }
    }
    HelpTip.visible: area.containsMouse && !area.pressed && label !== ""
    HelpTip.text: label
}

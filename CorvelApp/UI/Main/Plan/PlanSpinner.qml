import Quelby.Kit
import Quelby.Main
import QtQuick

// A small turning arc while something runs (an AI job), 16 points square.
Item {
    id: spinner
    property color color: Ink.dim
    implicitWidth: 16
    implicitHeight: 16
    Accessible.role: Accessible.Animation
    Accessible.name: "Working"

    Canvas {
        id: arc
        anchors.fill: parent
        onPaint: {
            const g = getContext("2d")
            g.reset()
            g.lineWidth = 2
            g.lineCap = "round"
            g.strokeStyle = spinner.color
            g.beginPath()
            g.arc(width / 2, height / 2, width / 2 - 1.5, 0, Math.PI * 1.5)
            g.stroke()
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: spinner.visible
        }
    }
}

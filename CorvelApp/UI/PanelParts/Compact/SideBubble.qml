import QtQuick
import Quelby.Kit
import Quelby.Panel
import Quelby.PanelParts

// What sits inside the side bubble: a one-glyph summary of the model's second
// live activity and, under increased contrast, a white outline. The root view
// places, scales and fades the bubble; the black shape is the panel's.
Item {
    id: root
    property CorvelModel model: null
    property corvelMetrics metrics: parts.metrics
    property size size: Qt.size(parts.side, parts.side)
    // The pointer rests on the bubble; the drawing is the same either way.
    property bool hot: model ? model.bubbleHot : false
    property bool increaseContrast: A11yState.increaseContrast
    property bool live: true
    readonly property SideBubbleModel parts: parts

    implicitWidth: size.width
    implicitHeight: size.height
    Accessible.role: Accessible.Graphic
    Accessible.name: parts.label

    SideBubbleModel {
        id: parts
        model: root.model
    }

    Rectangle {
        objectName: "bubbleOutline"
        anchors.fill: parent
        visible: root.increaseContrast
        radius: height / 2
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(Colors.label.r, Colors.label.g, Colors.label.b, 0.6)
        antialiasing: true
    }
    PartPieceView {
        objectName: "bubbleGlyph"
        anchors.centerIn: parent
        scale: parts.fitScale(width, height)
        piece: parts.glyph
        source: parts
        live: root.live
        Accessible.ignored: true
    }
}

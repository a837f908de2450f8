import Quelby.Kit
import QtQuick

// The plant drawn until the garden's drawings arrive: a leaf that sits on
// the ground line and grows with the stage.
Item {
    id: plant
    property int stage: 0
    property int species: 0

    SystemGlyph {
        readonly property real side: Math.min(plant.width, plant.height) * (0.45 + 0.08 * plant.stage)
        x: (plant.width - width) / 2
        y: plant.height * 0.96 - height
        width: side
        height: side
        name: "leaf.fill"
        size: side / 1.2
        weight: 600
        color: Colors.green
    }
}

import Quelby.Kit
import QtQuick

// A plant drawing enlarged so its small early stages still fill the glyph;
// the point at the horizontal centre and 96 % of the height stays in place.
// `plant` draws the stage (it gets `stage` and `species` set); without one
// the garden's plant drawing on its mound.
Item {
    id: root
    property int stage: 0
    property int species: 0
    property Component plant
    property real factor: Kit.zoomedPlantScale(stage)

    Loader {
        objectName: "plantDrawing"
        anchors.fill: parent
        sourceComponent: root.plant ? root.plant : drawnPlant
        onLoaded: {
            item.stage = Qt.binding(() => Kit.drawnPlantStage(root.stage))
            item.species = Qt.binding(() => root.species)
        }
        Component {
            id: drawnPlant
            PlantArt { ground: true }
        }
        transform: Scale {
            origin.x: root.width * 0.5
            origin.y: root.height * 0.96
            xScale: root.factor
            yScale: root.factor
        }
    }
}

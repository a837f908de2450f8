import Quelby.Kit
import Quelby.Main
import QtQuick

// Today's tree in its round scene: the progress ring around a dark disc in
// which the day's plant grows with the points and sways gently (still under
// reduced motion).
Item {
    id: scene
    objectName: "gardenScene"
    property real points: 0
    property int stage: 0
    property int species: 0
    property real size: 214

    width: size
    height: size
    implicitWidth: size
    implicitHeight: size

    SceneArt {
        objectName: "sceneArt"
        anchors.fill: parent
        inset: 15
        points: scene.points
        Behavior on points { MotionAnimation { curve: Motion.morph } }
    }
    Item {
        // The inner scene (15 in) with the plant padded 10 more.
        x: 25
        y: 25
        width: scene.size - 50
        height: scene.size - 50
        PlantArt {
            id: plant
            objectName: "scenePlant"
            anchors.fill: parent
            stage: scene.stage
            species: scene.species
            ground: true
            transform: Rotation {
                id: tilt
                origin.x: plant.width * 0.5
                origin.y: plant.height * 0.9
                angle: -1.3
            }
            Accessible.role: Accessible.Graphic
            Accessible.name: plant.spoken
        }
    }
    SequentialAnimation {
        objectName: "swayAnimation"
        running: !Motion.reduced && scene.visible
        loops: Animation.Infinite
        NumberAnimation { target: tilt; property: "angle"; from: -1.3; to: 1.3; duration: 3400; easing.type: Easing.InOutQuad }
        NumberAnimation { target: tilt; property: "angle"; from: 1.3; to: -1.3; duration: 3400; easing.type: Easing.InOutQuad }
        onRunningChanged: if (!running) tilt.angle = -1.3
    }
}

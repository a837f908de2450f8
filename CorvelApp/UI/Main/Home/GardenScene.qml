import Quelby.Kit
import Quelby.Main
import QtQuick

// Today's tree in its round scene: the progress ring around a dark disc in
// which the day's plant grows with the points and sways gently (still under
// reduced motion). The sway turns a picture of the plant on a clock of its
// own, and only while the window can be seen (SwayingPlant).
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
        SwayingPlant {
            id: plant
            objectName: "scenePlant"
            // The plant keeps its place; the margin is room for its turn.
            anchors.fill: parent
            anchors.margins: -margin
            stage: scene.stage
            species: scene.species
            ground: true
            Accessible.role: Accessible.Graphic
            Accessible.name: plant.spoken
        }
    }
}

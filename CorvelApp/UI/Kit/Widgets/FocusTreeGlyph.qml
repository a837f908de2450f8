import Quelby.Kit
import QtQuick

// The growing tree of a running focus session (half transparent while
// paused), or a green cup during a break. `plant` draws a stage.
Item {
    id: root
    property int phase: FocusPhase.Focus
    property int stage: 0
    property int species: 0
    property bool paused: false
    property real size: 22
    property Component plant

    implicitWidth: size
    implicitHeight: size
    Accessible.name: phase === FocusPhase.Focus ? qsTr("Tree growing") : qsTr("Break")

    ZoomedPlant {
        objectName: "focusTree"
        anchors.fill: parent
        visible: root.phase === FocusPhase.Focus
        stage: root.stage
        species: root.species
        plant: root.plant
        factor: Kit.focusTreeScale(root.stage)
        opacity: root.paused ? 0.5 : 1
        Behavior on factor { MotionAnimation { curve: Motion.snappy } }
    }
    SystemGlyph {
        objectName: "breakCup"
        anchors.centerIn: parent
        visible: root.phase !== FocusPhase.Focus
        name: "cup.and.saucer.fill"
        size: root.size * 0.6
        weight: 700
        color: Colors.green
    }
}

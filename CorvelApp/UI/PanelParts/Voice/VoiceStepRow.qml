import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// One step of the work: a tick when done (popping when it was done just
// now), else a dot in the state's colour; then its text.
Row {
    id: stepRow
    // The step: "text", "done", "doneAt" (ms since 1970).
    required property var step
    property color color: "white"
    readonly property bool done: step.done === true

    spacing: 8
    height: 18

    Item {
        anchors.verticalCenter: parent.verticalCenter
        width: 12
        height: 12
        TickPop {
            objectName: "stepTick"
            anchors.centerIn: parent
            visible: stepRow.done
            // Only a tick built for a step done just now pops.
            pop: stepRow.done && VoiceLook.tickPops(stepRow.step.doneAt, Date.now(), Motion.reduced)
        }
        Rectangle {
            objectName: "stepDot"
            anchors.centerIn: parent
            visible: !stepRow.done
            width: 8
            height: 8
            radius: 4
            color: stepRow.color
        }
    }
    Text {
        objectName: "stepText"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, stepRow.width - 12 - 8)
        text: stepRow.step.text || ""
        font: Typo.make(12, 500)
        color: stepRow.done ? Qt.rgba(1, 1, 1, 0.6) : Qt.rgba(1, 1, 1, 0.95)
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}

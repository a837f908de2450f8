import Quelby.Kit
import QtQuick

// The card frame of the main window's sections: the content padded 18 points
// on every edge over the garden card's chrome, with its outline drawn once
// more on top (in the same colour, so the edge reads a little stronger).
GardenPanel {
    id: card
    wash: false
    padding: 18

    Rectangle {
        objectName: "panelCardOutline"
        parent: card
        z: 1
        anchors.fill: parent
        radius: 18
        color: "transparent"
        border.width: 1
        border.color: PlanKit.line
    }
}

import Quelby.Kit
import Quelby.Main
import QtQuick

// The time focused in the chosen period as bars.
Column {
    id: card
    required property FocusSectionModel body

    spacing: 12

    CardLabel { caption: "Time focused" }
    Text {
        objectName: "timeEmpty"
        visible: !card.body.hasTime
        height: 120
        text: "No focused time in this period yet."
        font: Typo.make(13, 400)
        color: Ink.dim
    }
    MiniBars {
        objectName: "timeBars"
        visible: card.body.hasTime
        width: card.width
        height: 120
        values: card.body.barValues
        colors: Array(card.body.barValues.length).fill(Colors.lime)
        tips: card.body.barTips
        gap: 3
    }
    Item {
        visible: card.body.hasTime
        width: card.width
        height: axisStart.height
        Text {
            id: axisStart
            text: card.body.axisStart
            font: Typo.make(11, 500)
            color: Ink.faint
        }
        Text {
            anchors.right: parent.right
            text: card.body.axisEnd
            font: Typo.make(11, 500)
            color: Ink.faint
        }
    }
}

pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import QtQuick

// The chosen period's focused time by tag, the six largest.
Column {
    id: card
    required property FocusSectionModel body

    spacing: 12

    CardLabel { caption: "By tag" }
    Text {
        objectName: "tagTimeEmpty"
        visible: card.body.tagTotals.count === 0
        height: 120
        text: "Tags show where your time went."
        font: Typo.make(13, 400)
        color: Ink.dim
    }
    Repeater {
        model: card.body.tagTotals
        Column {
            id: total
            required property string name
            required property string minutes
            required property real fraction
            required property color color
            objectName: "tagTotal"
            width: card.width
            spacing: 5
            Item {
                width: parent.width
                height: tagName.height
                Text {
                    id: tagName
                    text: total.name
                    font: Typo.make(12.5, 600)
                    color: Ink.text
                }
                Text {
                    anchors.right: parent.right
                    text: total.minutes
                    font: Typo.make(12.5, 400)
                    color: Ink.dim
                }
            }
            ProgressLine {
                width: parent.width
                value: total.fraction
                tint: total.color
            }
        }
    }
}

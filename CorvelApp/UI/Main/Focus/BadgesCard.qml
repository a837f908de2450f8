pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import QtQuick

// The twelve focus badges: earned ones with their day, the others with what they pay.
Column {
    id: card
    required property FocusSectionModel body

    spacing: 12

    CardLabel { caption: "Badges" }
    Flow {
        id: grid
        readonly property int columns: Math.max(1, Math.floor((width + 10) / 250))
        readonly property real tile: (width - (columns - 1) * 10) / columns
        width: card.width
        spacing: 10
        Repeater {
            model: card.body.badges
            Rectangle {
                id: badge
                required property string title
                required property bool earned
                required property string detail
                objectName: "focusBadge"
                width: grid.tile
                height: 54
                radius: 14
                color: Qt.rgba(1, 1, 1, 0.05)
                Rectangle {
                    id: mark
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 30; height: 30; radius: 15
                    color: badge.earned ? Colors.lime : Qt.rgba(1, 1, 1, 0.08)
                    SystemGlyph {
                        anchors.centerIn: parent
                        name: badge.earned ? "checkmark" : "lock.fill"
                        size: 11
                        weight: 700
                        color: badge.earned ? Colors.ink : Ink.faint
                    }
                }
                Column {
                    anchors.left: mark.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 2
                    Text {
                        width: parent.width
                        elide: Text.ElideRight
                        text: badge.title
                        font: Typo.make(13, 600)
                        color: badge.earned ? Ink.text : Ink.dim
                    }
                    Text {
                        objectName: "badgeDetail"
                        text: badge.detail
                        font: Typo.make(11.5, 400)
                        color: Ink.faint
                    }
                }
            }
        }
    }
}

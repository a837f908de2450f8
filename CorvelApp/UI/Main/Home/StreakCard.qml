pragma ComponentBehavior: Bound
import Quelby.Kit
import Quelby.Main
import Quelby.Modules
import QtQuick
import QtQuick.Shapes

// The streak card beside today's tree: the current and longest streaks, the
// way to the next milestone and what it unlocks, the rain day, and the six
// streak badges. `cards` is the garden's card model (GardenCards).
Rectangle {
    id: card
    objectName: "streakCard"
    required property GardenCards cards

    implicitWidth: 330
    implicitHeight: column.height + 36
    height: implicitHeight
    radius: 18
    color: Ink.card
    border.width: 1
    border.color: Ink.line

    Column {
        id: column
        x: 18
        y: 18
        width: card.width - 36
        spacing: 14

        Item {
            width: parent.width
            height: Math.max(46, current.height)
            Shape {
                // The flame's warm glow while a streak runs.
                objectName: "flameGlow"
                visible: card.cards.current > 0
                x: -10; y: (parent.height - 66) / 2; width: 66; height: 66
                ShapePath {
                    strokeColor: "transparent"
                    fillGradient: RadialGradient {
                        centerX: 33; centerY: 33; centerRadius: 33
                        focalX: 33; focalY: 33
                        GradientStop { position: 0.45; color: GardenTones.faded(GardenTones.sun, 0.4) }
                        GradientStop { position: 1; color: GardenTones.faded(GardenTones.sun, 0) }
                    }
                    PathAngleArc { centerX: 33; centerY: 33; radiusX: 33; radiusY: 33; startAngle: 0; sweepAngle: 360 }
                }
            }
            FlameMark {
                id: flame
                objectName: "streakFlame"
                width: 46
                height: 46
                anchors.verticalCenter: parent.verticalCenter
                lit: card.cards.current > 0
            }
            Column {
                id: current
                anchors.left: flame.right
                anchors.leftMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "streakCurrent"
                    text: card.cards.current
                    font: Typo.make(40, 900, true)
                    fontSizeMode: Text.HorizontalFit
                    minimumPointSize: 24
                    color: Ink.text
                }
                Text {
                    text: "day streak"
                    font: Typo.make(12.5, 600)
                    color: Ink.dim
                }
            }
            Column {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                CardLabel { anchors.right: parent.right; caption: "Longest" }
                Text {
                    objectName: "streakLongest"
                    anchors.right: parent.right
                    text: card.cards.longestText
                    font: Typo.make(15, 700, true)
                    color: Ink.text
                }
            }
        }

        Text {
            objectName: "milestoneDone"
            visible: card.cards.allReached
            width: parent.width
            wrapMode: Text.WordWrap
            text: card.cards.milestoneTitle
            font: Typo.make(12.5, 600)
            color: GardenTones.sun
        }
        Column {
            objectName: "milestone"
            visible: !card.cards.allReached
            width: parent.width
            spacing: 7
            Item {
                width: parent.width
                height: nextTitle.height
                Text {
                    id: nextTitle
                    objectName: "milestoneTitle"
                    text: card.cards.milestoneTitle
                    font: Typo.make(12.5, 600)
                    color: Ink.text
                }
                Text {
                    objectName: "milestoneRemaining"
                    anchors.right: parent.right
                    anchors.baseline: nextTitle.baseline
                    text: card.cards.milestoneRemaining
                    font: Typo.make(12, 500)
                    color: Ink.dim
                }
            }
            Rectangle {
                width: parent.width
                height: 8
                radius: 4
                color: Qt.rgba(1, 1, 1, 0.09)
                Rectangle {
                    objectName: "milestoneBar"
                    height: 8
                    radius: 4
                    width: Math.max(card.cards.milestoneFraction * parent.width, 8)
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0; color: GardenTones.leaf }
                        GradientStop { position: 1; color: GardenTones.pemble }
                    }
                }
            }
            Text {
                objectName: "milestoneUnlocks"
                width: parent.width
                wrapMode: Text.WordWrap
                text: card.cards.milestoneUnlocks
                font: Typo.make(11.5, 400)
                color: Ink.faint
            }
        }

        Rectangle {
            objectName: "rainBlock"
            width: parent.width
            height: rainRow.height + 20
            radius: 12
            color: Qt.rgba(1, 1, 1, 0.04)
            Row {
                id: rainRow
                x: 10
                y: 10
                width: parent.width - 20
                spacing: 9
                RainChip {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24
                    height: 24
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 33
                    spacing: 1
                    Text {
                        objectName: "rainTitle"
                        text: card.cards.rainTitle
                        font: Typo.make(12.5, 600)
                        color: Ink.text
                    }
                    Text {
                        objectName: "rainDetail"
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: card.cards.rainDetail
                        font: Typo.make(11.5, 400)
                        color: Ink.dim
                    }
                }
            }
            HoverHandler { id: rainHover }
            HelpTip.visible: rainHover.hovered
            HelpTip.text: "A rain day saves one missed day in any seven, as long as the day before it was a grown day."
        }
        HairLine {}
        Column {
            width: parent.width
            spacing: 10
            CardLabel { caption: "Badges" }
            Row {
                id: shelf
                width: parent.width
                spacing: 6
                readonly property real tile: (width - 5 * spacing) / 6
                Repeater {
                    model: card.cards.badges
                    Column {
                        id: badge
                        required property int days
                        required property bool earned
                        required property string help
                        objectName: "streakBadge"
                        width: shelf.tile
                        spacing: 3
                        BadgeArt {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: Math.min(56, parent.width)
                            height: width
                            days: badge.days
                            earned: badge.earned
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: badge.days
                            font: Typo.make(11, 700, true)
                            color: badge.earned ? Ink.text : Ink.faint
                        }
                        HoverHandler { id: badgeHover }
                        HelpTip.visible: badgeHover.hovered
                        HelpTip.text: badge.help
                    }
                }
            }
        }
    }
}

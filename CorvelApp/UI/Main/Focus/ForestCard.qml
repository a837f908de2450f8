pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.Main
import QtQuick

// The chosen period's forest: the period switch, four totals and one tile
// per tree grown or withered, or a seed while there is none.
Column {
    id: card
    required property FocusSectionModel body

    spacing: 16

    Item {
        width: card.width
        height: periods.height
        CardLabel {
            anchors.verticalCenter: parent.verticalCenter
            caption: "Your forest"
        }
        SegmentSwitch {
            id: periods
            objectName: "periodSwitch"
            anchors.right: parent.right
            options: [{ value: 0, title: "Day" }, { value: 1, title: "Week" }, { value: 2, title: "Month" }, { value: 3, title: "Year" }]
            selection: card.body.period
            onPicked: value => card.body.period = value
        }
    }
    Row {
        id: numbers
        width: card.width
        spacing: 12
        Repeater {
            model: ["Focused", "Trees", "Withered", "Coins"]
            Rectangle {
                id: tile
                required property int index
                required property string modelData
                objectName: "forestNumber"
                width: (numbers.width - 36) / 4
                height: tileColumn.height + 28
                radius: 14
                color: Qt.rgba(1, 1, 1, 0.05)
                Column {
                    id: tileColumn
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: 3
                    Text {
                        objectName: "forestValue"
                        width: parent.width
                        text: card.body.summary[tile.index] ?? ""
                        font: Typo.make(24, 700, true)
                        fontSizeMode: Text.HorizontalFit
                        minimumPointSize: 17
                        color: Ink.text
                    }
                    Text {
                        text: tile.modelData
                        font: Typo.make(12, 600)
                        color: Ink.dim
                    }
                }
            }
        }
    }
    Row {
        objectName: "forestEmpty"
        visible: card.body.forest.count === 0
        topPadding: 6
        bottomPadding: 6
        spacing: 14
        PlantArt {
            width: 56
            height: 56
            stage: 0
            species: card.body.treeSpecies
            ground: true
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Text { text: "Nothing planted yet"; font: Typo.make(14, 600); color: Ink.text }
            Text { text: "Plant your first tree above. It will stand here."; font: Typo.make(12.5, 400); color: Ink.dim }
        }
    }
    ForestArt {
        id: trees
        objectName: "forestTrees"
        visible: card.body.forest.count > 0
        width: card.width
        height: implicitHeight
        trees: card.body.forest
        Accessible.role: Accessible.Graphic
        Accessible.name: card.body.summary[1] + " trees, " + card.body.summary[2] + " withered"
        HoverHandler { id: treeHover }
        HelpTip.visible: treeHover.hovered && trees.tipAt(treeHover.point.position.x, treeHover.point.position.y) !== ""
        HelpTip.text: trees.tipAt(treeHover.point.position.x, treeHover.point.position.y)
    }
}

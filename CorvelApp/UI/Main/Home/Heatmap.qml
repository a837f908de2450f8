pragma ComponentBehavior: Bound
import Quelby.Kit
import Quelby.Main
import Quelby.Modules
import QtQuick

// The activity calendar: one column per week (as many as fit, 4 to 26), one
// square per day shaded by its active minutes against the busiest day shown,
// month names over the weeks where a month begins, weekday names down the side.
Item {
    id: map
    required property GardenState garden
    property real side: 15
    property real gap: 3

    implicitHeight: 14 + 7 * side + 7 * gap

    HeatmapModel {
        id: heat
        garden: map.garden
        width: map.width
        side: map.side
        gap: map.gap
    }
    readonly property HeatmapModel model: heat

    Column {
        id: labels
        spacing: map.gap
        Item { width: 22; height: 14 }
        Repeater {
            model: heat.rowLabels
            Text {
                required property string modelData
                width: 22
                height: map.side
                horizontalAlignment: Text.AlignRight
                verticalAlignment: Text.AlignVCenter
                text: modelData
                font: Typo.make(9.5, 500)
                color: Ink.faint
            }
        }
    }
    Item {
        id: weeks
        objectName: "heatWeeks"
        x: 28
        width: heat.weeks * (map.side + map.gap) - map.gap
        height: parent.height
        Repeater {
            model: heat.months
            Text {
                required property int index
                required property string modelData
                x: index * (map.side + map.gap)
                height: 14
                verticalAlignment: Text.AlignVCenter
                text: modelData
                font: Typo.make(9.5, 500)
                color: Ink.faint
            }
        }
        Repeater {
            model: heat.cells
            Rectangle {
                required property int week
                required property int row
                required property int level
                required property bool shown
                required property string tip
                objectName: "heatCell"
                x: week * (map.side + map.gap)
                y: 14 + map.gap + row * (map.side + map.gap)
                width: map.side
                height: map.side
                radius: 3.5
                color: shown ? GardenTones.heat(level) : "transparent"
                HoverHandler { id: hover; enabled: parent.shown }
                HelpTip.visible: hover.hovered
                HelpTip.text: tip
            }
        }
    }
}

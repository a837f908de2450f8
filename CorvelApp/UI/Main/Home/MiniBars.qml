pragma ComponentBehavior: Bound
import Quelby.Kit
import Quelby.Main
import QtQuick
import QtQuick.Shapes

// A bar chart filling its size: one bar per value from the bottom, a tip on
// hover, and an optional dashed line at `average` (negative: none).
Item {
    id: chart
    property var values: []
    property var colors: []
    property var tips: []
    property real gap: 3
    property real average: -1

    readonly property real scale: ChartRules.barScale(values)
    readonly property int count: values.length
    readonly property real spacing: ChartRules.barSpacing(count, gap)
    readonly property real barWidth: count > 0 ? Math.max(0, (width - (count - 1) * spacing) / count) : 0

    Repeater {
        model: chart.count
        Item {
            id: slot
            required property int index
            readonly property real value: chart.values[index]
            objectName: "bar"
            x: index * (chart.barWidth + chart.spacing)
            width: chart.barWidth
            height: chart.height
            Item {
                // Rounded at the top only: the bar's lower corners are cut off.
                id: bar
                objectName: "barShape"
                anchors.bottom: parent.bottom
                width: parent.width
                height: ChartRules.barHeight(slot.value, chart.height, chart.scale)
                clip: true
                Rectangle {
                    width: parent.width
                    height: parent.height + radius
                    radius: Math.min(4, width / 2)
                    color: slot.value > 0 ? chart.colors[slot.index] : Qt.rgba(1, 1, 1, 0.1)
                }
            }
            HoverHandler { id: hover }
            HelpTip.visible: hover.hovered
            HelpTip.text: slot.index < chart.tips.length ? chart.tips[slot.index] : ""
        }
    }
    Shape {
        objectName: "averageLine"
        visible: chart.average >= 0
        anchors.fill: parent
        enabled: false
        ShapePath {
            strokeColor: GardenTones.faded(GardenTones.cream, 0.5)
            strokeWidth: 1
            strokeStyle: ShapePath.DashLine
            dashPattern: [4, 4]
            fillColor: "transparent"
            startX: 0
            startY: (1 - Math.max(chart.average, 0) / chart.scale) * chart.height
            PathLine { x: chart.width; y: (1 - Math.max(chart.average, 0) / chart.scale) * chart.height }
        }
    }
}

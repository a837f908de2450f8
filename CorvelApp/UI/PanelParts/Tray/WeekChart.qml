pragma ComponentBehavior: Bound

import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// The week's usage: one column per day, the active time above a bar scaled
// to the busiest day, the short weekday below; today's bar is lime. `days`
// is TrayParts.week(tracker) (or any list of its shape).
Item {
    id: chart
    property var days: []

    implicitHeight: 14 + 6 + 84 + 6 + 15

    Row {
        objectName: "weekColumns"
        anchors.bottom: parent.bottom
        width: parent.width
        spacing: 10
        Repeater {
            model: chart.days
            Column {
                id: column
                required property var modelData
                objectName: "day_" + modelData.key
                width: (chart.width - 10 * Math.max(0, chart.days.length - 1)) / Math.max(1, chart.days.length)
                spacing: 6
                Text {
                    objectName: "dayDuration"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: column.modelData.duration
                    font: Typo.make(10.5, 500, true)
                    color: Qt.rgba(1, 1, 1, 0.62)
                    fontSizeMode: Text.HorizontalFit
                    minimumPointSize: 10.5 * 0.7
                    maximumLineCount: 1
                }
                Item {
                    width: parent.width
                    height: 84
                    Rectangle {
                        objectName: "dayTrack"
                        anchors.fill: parent
                        radius: 6
                        color: Qt.rgba(1, 1, 1, 0.06)
                    }
                    Rectangle {
                        objectName: "dayBar"
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: column.modelData.height
                        visible: height > 0
                        radius: Math.min(6, height / 2)
                        color: column.modelData.tint
                    }
                }
                Text {
                    objectName: "dayLabel"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: column.modelData.label
                    font: Typo.make(11, 500, true)
                    color: Qt.rgba(1, 1, 1, 0.38)
                }
            }
        }
    }
}

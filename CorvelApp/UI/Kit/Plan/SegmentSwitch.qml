pragma ComponentBehavior: Bound

import Quelby.Kit
import QtQuick

// A row of capsule buttons, one per option ({ value, title }) in order. The
// option whose value equals `selection` is the lit one; a click reports
// picked(value) and the owner stores it (so a binding of `selection` stays).
Item {
    id: root
    property var options: []
    property var selection
    signal picked(var value)

    implicitWidth: row.implicitWidth + 6
    implicitHeight: row.implicitHeight + 6

    Rectangle {
        objectName: "segmentTrack"
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.08)
    }

    Row {
        id: row
        x: 3
        y: 3
        spacing: 2
        Repeater {
            model: root.options
            delegate: PressStyle {
                id: segment
                required property var modelData
                required property int index
                readonly property bool isSelected: modelData.value === root.selection
                objectName: "segment" + index
                pressScale: 0.96
                Accessible.name: modelData.title
                Accessible.selected: isSelected
                onClicked: root.picked(modelData.value)

                contentItem: Item {
                    implicitWidth: children[0].implicitWidth + 24
                    implicitHeight: 26
                    Text {
                        objectName: "segmentTitle"
                        anchors.centerIn: parent
                        text: segment.modelData.title
                        textFormat: Text.PlainText
                        font: Typo.make(12, 600)
                        color: segment.isSelected ? Colors.ink : PlanKit.dim
                    }
                }
                background: Rectangle {
                    objectName: "segmentFill"
                    radius: height / 2
                    color: segment.isSelected ? Colors.lime : "transparent"
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound
import Quelby.Kit
import Quelby.Main
import QtQuick

// The capsule switch of the days the analytics page covers: 7, 30 or 90.
// `selection` shows the owner's value; a tap asks for an option through picked().
Rectangle {
    id: control
    property int selection: 30
    signal picked(int days)

    implicitWidth: row.width + 6
    implicitHeight: row.height + 6
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: Qt.rgba(1, 1, 1, 0.08)

    Row {
        id: row
        x: 3
        y: 3
        spacing: 2
        Repeater {
            model: [7, 30, 90]
            PressStyle {
                id: option
                required property int modelData
                readonly property bool chosen: control.selection === modelData
                objectName: "range" + modelData
                pressScale: 0.96
                leftPadding: 12
                rightPadding: 12
                implicitHeight: 26
                Accessible.name: modelData + " days"
                background: Rectangle {
                    radius: height / 2
                    color: option.chosen ? GardenTones.pemble : "transparent"
                }
                contentItem: Text {
                    text: option.modelData + " days"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    font: Typo.make(12, 600)
                    color: option.chosen ? Colors.ink : Ink.dim
                }
                onClicked: control.picked(option.modelData)
            }
        }
    }
}

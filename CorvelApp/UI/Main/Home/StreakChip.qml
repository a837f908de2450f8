import Quelby.Kit
import Quelby.Main
import QtQuick

// The compact streak pill: the flame and "12 day streak", or "Start a streak"
// on a grey pill before the first grown day.
Rectangle {
    id: chip
    objectName: "streakChip"
    property int streak: 0
    readonly property bool lit: streak >= 1

    implicitWidth: row.width + 24
    implicitHeight: 28
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: lit ? GardenTones.faded(GardenTones.sun, 0.16) : Qt.rgba(1, 1, 1, 0.08)
    border.width: 1
    border.color: lit ? GardenTones.faded(GardenTones.sun, 0.4) : Ink.line

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 7
        FlameMark {
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            lit: chip.lit
        }
        Text {
            objectName: "streakChipText"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.lit ? chip.streak + " day streak" : "Start a streak"
            font: Typo.make(12.5, 700)
            color: chip.lit ? Ink.text : Ink.dim
        }
    }
    HoverHandler { id: hover }
    HelpTip.visible: hover.hovered
    HelpTip.text: lit ? "Days in a row with a tree planted" : "Plant a tree today to start a streak"
}

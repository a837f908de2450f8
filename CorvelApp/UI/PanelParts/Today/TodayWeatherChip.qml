import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// The current weather as a capsule: the condition's symbol and the
// temperature. Takes no room without a reading.
Item {
    id: chip
    property TodayPageModel parts: null
    readonly property bool shown: parts !== null && parts.hasWeather

    visible: opacity > 0
    opacity: shown ? 1 : 0
    Behavior on opacity { MotionAnimation { curve: Motion.snappy } }
    implicitWidth: shown ? row.implicitWidth + 18 : 0
    implicitHeight: 26
    width: implicitWidth
    height: 26

    Accessible.role: Accessible.StaticText
    Accessible.name: parts ? parts.weatherName : ""

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(1, 1, 1, 0.08)
        antialiasing: true
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        SystemGlyph {
            objectName: "weatherSymbol"
            anchors.verticalCenter: parent.verticalCenter
            name: chip.parts ? chip.parts.weatherSymbol : ""
            size: 12
            weight: 600
        }
        Text {
            objectName: "weatherTemperature"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.parts ? chip.parts.weatherTemperature : ""
            font: Typo.make(12, 700, true)
            color: Colors.label
        }
    }
    HoverHandler { id: hover }
    HelpTip.visible: hover.hovered && shown
    HelpTip.text: parts ? parts.weatherHelp : ""
}

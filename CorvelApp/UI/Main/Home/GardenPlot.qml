import Quelby.Kit
import Quelby.Main
import QtQuick

// One day of the garden grid: a grown tree, a rain day, a missed (withered)
// day, today's plant still growing, or an empty day; square, as wide as given.
// `status` is a DayStatus (grown, rain, missed, pending, empty).
Item {
    id: plot
    property int status: 4
    property int species: 0
    // The stage of a pending day's plant (today's points), seed without progress.
    property int stage: 0
    property bool isToday: false
    property string tip: ""

    implicitWidth: 60
    implicitHeight: width
    height: width

    Rectangle {
        objectName: "plotTile"
        anchors.fill: parent
        radius: 11
        color: plot.status === 0 ? "#1A3A27"
             : plot.status === 1 ? "#17301F"
             : plot.status === 2 ? "#1C1F18"
             : plot.status === 3 ? "#1D3A27"
             : Qt.rgba(1, 1, 1, 0.025)
    }
    // One drawing by status; the hidden ones are never painted.
    PlantArt {
        objectName: "plotPlant"
        visible: plot.status === 0 || plot.status === 3
        anchors.fill: parent
        anchors.margins: 3
        stage: plot.status === 0 ? 5 : plot.stage
        species: plot.species
        ground: true
    }
    RainArt {
        objectName: "plotRain"
        visible: plot.status === 1
        anchors.fill: parent
        anchors.margins: 4
    }
    WitheredArt {
        objectName: "plotWithered"
        visible: plot.status === 2
        anchors.fill: parent
        anchors.margins: 5
        opacity: 0.85
    }
    DashedFrame {
        objectName: "plotEmpty"
        visible: plot.status === 4
        anchors.fill: parent
        anchors.margins: 5
        radius: 9
    }
    Rectangle {
        objectName: "plotOutline"
        anchors.fill: parent
        radius: 11
        color: "transparent"
        border.width: plot.isToday ? 1.6 : 1
        border.color: plot.isToday ? GardenTones.pemble : Ink.line
    }
    HoverHandler { id: hover }
    HelpTip.visible: hover.hovered && plot.tip !== ""
    HelpTip.text: plot.tip
    Accessible.role: Accessible.Graphic
    Accessible.name: plot.tip
}

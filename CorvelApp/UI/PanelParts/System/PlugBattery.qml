import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// The charging moment's battery: it fills to the percent while a bolt pops
// in, then holds. The fill's colour follows the real percent.
Item {
    id: battery
    property int percent: 100
    readonly property real level: Math.min(Math.max(percent, 0), 100) / 100
    readonly property color tone: SystemParts.levelIsHigh(percent) ? Colors.green : Qt.rgba(1, 69 / 255, 58 / 255, 1)
    readonly property real fill: level * (clock.finished ? 1 : clock.progress(0.55, 0.1))
    readonly property real bolt: clock.finished ? 1 : clock.progress(0.3, 0.5)

    implicitWidth: 29
    implicitHeight: 13
    Accessible.role: Accessible.Graphic
    Accessible.name: qsTr("Charging, %1 percent").arg(percent)

    MomentClock { id: clock; objectName: "momentClock"; interval: 1 / 60 }

    Rectangle {
        objectName: "batteryOutline"
        width: 25
        height: 13
        radius: 4.5
        color: "transparent"
        border.color: Qt.rgba(1, 1, 1, 0.45)
        border.width: 1.4
        antialiasing: true
    }
    Rectangle {
        objectName: "batteryFill"
        x: 2
        y: 2
        width: Math.max(battery.fill * 21, 0)
        height: 9
        radius: 3
        color: battery.tone
        antialiasing: true
    }
    Rectangle {
        x: 26.5
        y: 4
        width: 2
        height: 5
        radius: 1
        color: Qt.rgba(1, 1, 1, 0.45)
    }
    SystemGlyph {
        objectName: "batteryBolt"
        x: (25 - width) / 2
        anchors.verticalCenter: parent.verticalCenter
        name: "bolt.fill"
        size: 9
        weight: 800
        color: Qt.rgba(0, 0, 0, 0.85)
        scale: battery.bolt * 0.7 + 0.3
        opacity: battery.bolt
    }
}

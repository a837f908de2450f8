import Quelby.Kit
import QtQuick

// A brand's logo filling a square, redrawn when a fetched logo lands.
Item {
    id: mark
    property string key: ""
    property real size: 18

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    BrandGlyph {
        objectName: "brandMarkGlyph"
        anchors.fill: parent
        key: mark.key
        fill: true
    }
}

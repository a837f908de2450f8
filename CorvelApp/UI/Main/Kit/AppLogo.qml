import Quelby.Kit
import Quelby.Main
import QtQuick

// The app's icon at a side length; without the shipped icon, a leaf on an
// accent tile.
Item {
    id: logo
    property real size: 26
    property url source: MainKit.appIcon

    // Drawn when the app's icon does not ship with it.
    property bool drawn: !MainKit.hasAppIcon
    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: "Quelby"

    Image {
        objectName: "appLogoImage"
        anchors.fill: parent
        visible: !logo.drawn
        source: logo.source
        sourceSize.width: Math.ceil(logo.size * 3)
        sourceSize.height: Math.ceil(logo.size * 3)
        smooth: true
        mipmap: true
    }
    Rectangle {
        objectName: "appLogoTile"
        anchors.fill: parent
        visible: logo.drawn
        radius: logo.size * 0.24
        color: Colors.accent
        antialiasing: true
        SystemGlyph {
            objectName: "appLogoLeaf"
            anchors.centerIn: parent
            name: "leaf.fill"
            size: logo.size * 0.46
            weight: 700
            color: "white"
        }
    }
}

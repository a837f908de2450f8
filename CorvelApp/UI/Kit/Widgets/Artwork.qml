import Quelby.Kit
import QtQuick

// Album artwork in a rounded square, or a music-note placeholder without one.
Item {
    id: root
    property url image: ""
    property real size: 40
    property real radius: 8
    readonly property bool hasImage: String(image) !== ""

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Rectangle {
        objectName: "artworkPlaceholder"
        anchors.fill: parent
        visible: !root.hasImage
        radius: root.radius
        color: Colors.fill3
        SystemGlyph {
            anchors.centerIn: parent
            name: "music.note"
            size: root.size * 0.42
            weight: 600
            color: Colors.secondary
        }
    }
    RoundedImage {
        objectName: "artworkImage"
        anchors.fill: parent
        visible: root.hasImage
        source: root.image
        radius: root.radius
        crop: true
    }
    Rectangle {
        anchors.fill: parent
        radius: root.radius
        color: "transparent"
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.08)
    }
}

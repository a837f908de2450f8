import Quelby.Kit
import QtQuick

// A small capsule tag: the text in its colour on the colour at 14 %.
Rectangle {
    id: tag
    property string text: ""
    property color tint: Colors.lime

    implicitWidth: label.implicitWidth + 16
    implicitHeight: 20
    radius: height / 2
    color: Qt.rgba(tint.r, tint.g, tint.b, 0.14)
    Text {
        id: label
        anchors.centerIn: parent
        text: tag.text
        font: Typo.make(11, 600)
        color: tag.tint
        maximumLineCount: 1
    }
}

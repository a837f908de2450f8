import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// The text being typed on one line, its newest characters kept in view, with
// the keyboard sign and a caret blinking twice a second.
Item {
    id: row
    property string text: ""
    property real t: VoiceLook.referenceSeconds(Date.now())

    implicitWidth: 200
    implicitHeight: 20
    height: 20

    Timer {
        interval: 500
        repeat: true
        running: row.visible
        onTriggered: row.t = VoiceLook.referenceSeconds(Date.now())
    }
    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Item {
            width: keyboard.width + 4
            height: keyboard.height
            anchors.verticalCenter: parent.verticalCenter
            SystemGlyph {
                id: keyboard
                name: "keyboard"
                size: 11
                color: Qt.rgba(1, 1, 1, 0.45)
            }
        }
        Text {
            objectName: "typedText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, row.width - keyboard.width - 4 - 2 * 2 - 2)
            text: VoiceLook.oneLine(row.text)
            font: VoiceLook.monoFont(13)
            color: Qt.rgba(1, 1, 1, 0.92)
            elide: Text.ElideLeft
            maximumLineCount: 1
        }
        Rectangle {
            objectName: "caret"
            anchors.verticalCenter: parent.verticalCenter
            width: 2
            height: 15
            radius: 1
            color: "white"
            opacity: Math.floor(2 * row.t) % 2 === 0 ? 1 : 0
            Behavior on opacity { MotionAnimation { curve: VoiceLook.ease(0.12) } }
        }
    }
}

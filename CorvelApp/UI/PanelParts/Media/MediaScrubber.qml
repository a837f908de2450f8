import Quelby.Kit
import Quelby.Modules
import QtQuick

// The playback position of the current track, redrawn every half second,
// with the time played and left; a drag on the bar seeks where it ends.
Row {
    id: scrubber
    property MediaState media: null
    // Seconds since the epoch, advanced by the timeline.
    property real now: Date.now() / 1000
    readonly property real position: media ? media.position(now) : 0

    spacing: 10
    opacity: media && media.title !== "" ? 1 : 0
    Accessible.role: Accessible.Slider
    Accessible.name: qsTr("Playback position")

    Timer {
        interval: 500
        repeat: true
        running: scrubber.visible && scrubber.opacity > 0
        onTriggered: scrubber.now = Date.now() / 1000
    }

    Text {
        objectName: "scrubberElapsed"
        width: 36
        anchors.verticalCenter: parent.verticalCenter
        text: Kit.elapsedText(scrubber.position)
        font: Typo.caption
        color: Colors.secondary
        horizontalAlignment: Text.AlignLeft
        Accessible.ignored: true
    }
    Item {
        id: bar
        objectName: "scrubberBar"
        width: scrubber.width - 36 - 40 - 2 * scrubber.spacing
        height: 16
        anchors.verticalCenter: parent.verticalCenter
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: bar.width
            height: 5
            radius: 2.5
            color: Qt.rgba(1, 1, 1, 0.2)
        }
        Rectangle {
            objectName: "scrubberFill"
            anchors.verticalCenter: parent.verticalCenter
            width: bar.width * (scrubber.media ? scrubber.media.progress(scrubber.now) : 0)
            height: 5
            radius: 2.5
            color: "white"
        }
        MouseArea {
            anchors.fill: parent
            // Only where the drag ends counts; a tap is a drag of no length.
            onReleased: mouse => {
                if (scrubber.media && bar.width > 0)
                    scrubber.media.seek(mouse.x / bar.width)
            }
        }
    }
    Text {
        objectName: "scrubberLeft"
        width: 40
        anchors.verticalCenter: parent.verticalCenter
        text: "-" + Kit.elapsedText(Math.max((scrubber.media ? scrubber.media.duration : 0) - scrubber.position, 0))
        font: Typo.caption
        color: Colors.secondary
        horizontalAlignment: Text.AlignRight
        Accessible.ignored: true
    }
}

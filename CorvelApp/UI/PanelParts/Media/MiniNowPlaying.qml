import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The apps page's small player: the cover, the track and the transport.
Row {
    id: mini
    property MediaState media: null
    readonly property bool hasTitle: media !== null && media.title !== ""

    spacing: 12
    MediaArtwork { id: cover; media: mini.media }

    Artwork {
        objectName: "miniArtwork"
        anchors.verticalCenter: parent.verticalCenter
        size: 64
        radius: 12
        image: cover.source !== "" ? Kit.iconSource(cover.source, 64) : ""
    }
    Column {
        anchors.verticalCenter: parent.verticalCenter
        width: mini.width - 64 - mini.spacing
        spacing: 2
        MarqueeText {
            objectName: "miniTitle"
            width: parent.width
            text: mini.hasTitle ? mini.media.title : qsTr("Not Playing")
            size: 14
            weight: 600
            color: Colors.label
        }
        Text {
            objectName: "miniArtist"
            width: parent.width
            text: mini.media ? mini.media.artist : ""
            font: Typo.small
            color: Colors.secondary
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Row {
            objectName: "miniTransport"
            spacing: 22
            enabled: mini.hasTitle
            TransportButton {
                symbol: "backward.fill"
                size: 15
                label: qsTr("Previous")
                onActivated: mini.media.previousTrack()
            }
            TransportButton {
                objectName: "miniPlayPause"
                symbol: mini.media !== null && mini.media.isPlaying ? "pause.fill" : "play.fill"
                size: 20
                label: qsTr("Play or pause")
                onActivated: mini.media.playPause()
            }
            TransportButton {
                symbol: "forward.fill"
                size: 15
                label: qsTr("Next")
                onActivated: mini.media.nextTrack()
            }
        }
    }
}

import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The open panel's "Now Playing" page: the cover, title, artist and source
// beside the volume dial, the playback position, and the transport with the
// sound output's name.
Item {
    id: page
    property MediaState media: null
    property SystemState system: null
    property real art: 96
    property real dial: 108

    readonly property bool playing: media !== null && media.title !== ""
    readonly property string appIcon: media ? MediaParts.appIcon(media.sourceBundleID) : ""

    implicitHeight: 204

    MediaArtwork { id: cover; media: page.media }

    Column {
        width: page.width
        spacing: 8

        Row {
            width: parent.width
            height: page.dial
            spacing: 12

            PressStyle {
                objectName: "mediaCover"
                anchors.verticalCenter: parent.verticalCenter
                pressScale: 0.97
                enabled: page.playing
                implicitWidth: page.art
                implicitHeight: page.art
                Accessible.name: qsTr("Open where it is playing")
                onClicked: page.media.openSource()
                contentItem: Item {
                    Artwork {
                        objectName: "mediaArtwork"
                        visible: cover.source !== "" || !(page.playing && page.appIcon !== "")
                        size: page.art
                        radius: 14
                        image: cover.source !== "" ? Kit.iconSource(cover.source, page.art) : ""
                    }
                    AppIconView {
                        objectName: "mediaAppIcon"
                        visible: cover.source === "" && page.playing && page.appIcon !== ""
                        icon: page.appIcon
                        size: page.art
                    }
                }
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: page.width - page.art - page.dial - 24
                spacing: 1
                MarqueeText {
                    objectName: "mediaTitle"
                    width: parent.width
                    text: page.playing ? page.media.title : qsTr("Not Playing")
                    size: 16
                    weight: 600
                    color: page.playing ? Colors.label : Colors.secondary
                }
                MarqueeText {
                    objectName: "mediaArtist"
                    width: parent.width
                    text: page.playing ? page.media.artist : qsTr("Play something in Spotify, Rhythmbox or YouTube")
                    size: 13
                    weight: 500
                    color: Colors.secondary
                }
                Item { width: 1; height: 6; visible: page.playing }
                Row {
                    objectName: "mediaSource"
                    visible: page.playing
                    spacing: 6
                    AppIconView {
                        visible: page.appIcon !== ""
                        anchors.verticalCenter: parent.verticalCenter
                        icon: page.appIcon
                        size: 14
                    }
                    Text {
                        objectName: "mediaSourceName"
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.media ? MediaParts.sourceName(page.media.sourceBundleID, page.media.sourceName) : ""
                        font: Typo.footnote
                        color: Colors.secondary
                    }
                    Waveform {
                        anchors.verticalCenter: parent.verticalCenter
                        color: page.media ? page.media.accent : Colors.pink
                        playing: page.media !== null && page.media.isPlaying
                        waveHeight: 14
                    }
                }
            }

            VolumeDial {
                objectName: "mediaDial"
                anchors.verticalCenter: parent.verticalCenter
                side: page.dial
                width: page.dial
                height: page.dial
                value: page.system ? page.system.volume : 0
                muted: page.system !== null && page.system.isMuted
                tint: page.playing ? page.media.accent : Colors.lime
                onChanged: v => page.system.setVolume(v)
                onToggleMute: page.system.toggleMute()
            }
        }

        MediaScrubber {
            width: parent.width
            media: page.media
        }

        Item {
            width: parent.width
            height: 34
            Row {
                objectName: "mediaTransport"
                anchors.centerIn: parent
                spacing: 28
                enabled: page.playing
                opacity: page.playing ? 1 : 0.35
                TransportButton {
                    symbol: "backward.fill"
                    size: 19
                    label: qsTr("Previous")
                    onActivated: page.media.previousTrack()
                }
                TransportButton {
                    objectName: "mediaPlayPause"
                    readonly property bool on: page.media !== null && page.media.isPlaying
                    symbol: on ? "pause.fill" : "play.fill"
                    size: 28
                    label: on ? qsTr("Pause") : qsTr("Play")
                    onActivated: page.media.playPause()
                }
                TransportButton {
                    symbol: "forward.fill"
                    size: 19
                    label: qsTr("Next")
                    onActivated: page.media.nextTrack()
                }
            }
            Row {
                objectName: "mediaOutput"
                visible: page.system !== null && page.system.outputName !== ""
                anchors.verticalCenter: parent.verticalCenter
                spacing: 5
                Accessible.name: qsTr("Sound output")
                SystemGlyph {
                    anchors.verticalCenter: parent.verticalCenter
                    name: page.system ? MediaParts.outputSymbol(page.system.outputName) : ""
                    size: 11
                    weight: 600
                    color: Colors.secondary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, 84)
                    text: page.system ? page.system.outputName : ""
                    font: Typo.footnote
                    color: Colors.secondary
                    elide: Text.ElideRight
                }
            }
        }
    }
}

import Quelby.Kit
import Quelby.Modules
import Quelby.PanelParts
import QtQuick

// The open music activity: the cover left of the notch (it brings the
// playing app forward), the waveform right of it, title and artist below and
// the position with the transport at the foot.
ActivityRegions {
    id: activity
    property MediaState media: null
    readonly property bool hasTitle: media !== null && media.title !== ""
    readonly property string appIcon: media ? MediaParts.appIcon(media.sourceBundleID) : ""

    leadingHeight: 44
    centered: false
    spoken: qsTr("Now playing")

    MediaArtwork { id: art; media: activity.media }

    component Cover: Item {
        id: cover
        property string image: ""
        property string icon: ""
        property bool showIcon: false
        property string suffix: ""
        implicitWidth: 44
        implicitHeight: 44
        Artwork {
            objectName: "musicArtwork" + cover.suffix
            visible: !cover.showIcon
            size: 44
            radius: 10
            image: cover.image
        }
        AppIconView {
            objectName: "musicAppIcon" + cover.suffix
            visible: cover.showIcon
            icon: cover.icon
            size: 44
        }
    }

    // The cover's identity is `key` (the title): a new one cross-fades the
    // cover (ease-out, 0.3 s), the last cover fading out over the new one.
    component CoverSwap: Item {
        id: swap
        property string key: ""
        property alias image: current.image
        property alias icon: current.icon
        property alias showIcon: current.showIcon
        implicitWidth: 44
        implicitHeight: 44

        property bool ready: false
        Component.onCompleted: ready = true
        onKeyChanged: {
            if (!ready)
                return
            fade.stop()
            leaving.image = current.image
            leaving.icon = current.icon
            leaving.showIcon = current.showIcon
            leaving.opacity = current.opacity
            current.opacity = 0
            fade.start()
        }

        Cover {
            id: leaving
            objectName: "musicCoverLeaving"
            suffix: "Leaving"
            opacity: 0
            visible: opacity > 0
        }
        Cover {
            id: current
            objectName: "musicCoverCurrent"
        }
        ParallelAnimation {
            id: fade
            objectName: "musicCoverFade"
            NumberAnimation {
                target: leaving; property: "opacity"; to: 0; duration: Motion.ms(0.3)
                easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
            }
            NumberAnimation {
                target: current; property: "opacity"; to: 1; duration: Motion.ms(0.3)
                easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
            }
        }
    }

    leading: PressStyle {
        objectName: "musicCover"
        y: 3
        pressScale: 0.96
        enabled: activity.hasTitle
        implicitWidth: 44
        implicitHeight: 44
        Accessible.name: activity.hasTitle ? qsTr("Open ") + activity.media.title + qsTr(" in its app") : qsTr("Nothing playing")
        onClicked: activity.media.openSource()
        contentItem: CoverSwap {
            key: activity.media ? activity.media.title : ""
            image: art.source !== "" ? Kit.iconSource(art.source, 44) : ""
            icon: activity.appIcon
            showIcon: art.source === "" && activity.hasTitle && activity.appIcon !== ""
        }
    }

    trailing: Waveform {
        objectName: "musicWaveform"
        color: activity.media ? activity.media.accent : Colors.pink
        playing: activity.media !== null && activity.media.isPlaying
        waveHeight: 18
        Accessible.name: playing ? qsTr("Playing") : qsTr("Paused")
    }

    center: Column {
        width: activity.innerWidth
        spacing: 1
        MarqueeText {
            objectName: "musicTitle"
            width: parent.width
            height: 19
            text: activity.hasTitle ? activity.media.title : qsTr("Not Playing")
            size: 15
            weight: 600
            color: activity.hasTitle ? Colors.label : Colors.secondary
        }
        MarqueeText {
            objectName: "musicArtist"
            width: parent.width
            height: 16
            text: activity.media && activity.media.artist !== "" ? activity.media.artist : " "
            size: 13
            weight: 500
            color: Colors.secondary
        }
    }

    footer: Column {
        width: activity.innerWidth
        spacing: 2
        MediaScrubber {
            width: parent.width
            media: activity.media
        }
        Item {
            width: parent.width
            height: 32
            Row {
                objectName: "musicTransport"
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 40
                enabled: activity.hasTitle
                opacity: activity.hasTitle ? 1 : 0.35
                TransportButton {
                    objectName: "musicPrevious"
                    symbol: "backward.fill"
                    size: 18
                    label: qsTr("Previous")
                    onActivated: activity.media.transport("previous track", 18)
                }
                TransportButton {
                    objectName: "musicPlayPause"
                    readonly property bool playing: activity.media !== null && activity.media.isPlaying
                    symbol: playing ? "pause.fill" : "play.fill"
                    size: 26
                    label: playing ? qsTr("Pause") : qsTr("Play")
                    onActivated: {
                        activity.media.isPlaying = !activity.media.isPlaying
                        activity.media.transport("playpause", 16)
                    }
                }
                TransportButton {
                    objectName: "musicNext"
                    symbol: "forward.fill"
                    size: 18
                    label: qsTr("Next")
                    onActivated: activity.media.transport("next track", 17)
                }
            }
        }
    }
}

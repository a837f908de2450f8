import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// Draws one piece (see PartPiece) with the kit's views. `source` is the view
// model that answers the time-driven texts (focusClock, timerLeft); `now` is
// the time they are drawn for, advanced by the piece's own refresh while `live`.
Item {
    id: view
    property partPiece piece
    property var source: null
    property bool live: true
    property real now: Date.now() / 1000
    // The widest a text piece may be; it is cut with an ellipsis beyond.
    property real maxWidth: Infinity
    // The matched-geometry tag ("lead", "trail", "title") of this piece.
    property string matchTag: ""
    readonly property int kind: piece.kind
    readonly property alias loadedItem: loader.item

    implicitWidth: loader.item ? loader.item.width : 0
    implicitHeight: loader.item ? loader.item.height : 0
    width: implicitWidth
    height: implicitHeight

    // The focus clock ticks every second, the timer ring twice a second.
    Timer {
        interval: view.kind === PieceKind.TimerRing ? 500 : 1000
        repeat: true
        running: view.live && !view.piece.paused && (view.kind === PieceKind.FocusClock || view.kind === PieceKind.TimerRing)
        onTriggered: view.now = Date.now() / 1000
    }

    Loader {
        id: loader
        sourceComponent: {
            switch (view.kind) {
            case PieceKind.Symbol: return symbolPiece
            case PieceKind.AppIcon: return appIconPiece
            case PieceKind.Artwork: return artworkPiece
            case PieceKind.AgentMark: return agentMarkPiece
            case PieceKind.FocusTree: return focusTreePiece
            case PieceKind.AudioGlyph: return audioGlyphPiece
            case PieceKind.PlugBattery: return plugBatteryPiece
            case PieceKind.PlugPercent: return plugPercentPiece
            case PieceKind.AudioRing: return audioRingPiece
            case PieceKind.Text: return textPiece
            case PieceKind.MeetingCountdown: return meetingCountdownPiece
            case PieceKind.AgentElapsed: return agentElapsedPiece
            case PieceKind.FocusClock: return focusClockPiece
            case PieceKind.Countdown: return countdownPiece
            case PieceKind.PrivacyDots: return privacyDotsPiece
            case PieceKind.Waveform: return waveformPiece
            case PieceKind.LogoDisc: return logoDiscPiece
            case PieceKind.TimerRing: return timerRingPiece
            case PieceKind.MeetingDisc: return meetingDiscPiece
            case PieceKind.Logo: return logoPiece
            case PieceKind.Plant: return plantPiece
            case PieceKind.Withered: return witheredPiece
            default: return null
            }
        }
    }

    Component { id: plantDrawing; PlantStandIn {} }

    Component {
        id: symbolPiece
        SystemGlyph {
            objectName: "pieceSymbol"
            name: view.piece.symbol
            size: view.piece.size
            weight: view.piece.weight
            color: view.piece.color
            width: implicitWidth
            height: implicitHeight
        }
    }
    Component {
        id: appIconPiece
        AppIconView {
            objectName: "pieceAppIcon"
            icon: view.piece.image
            size: view.piece.size
            width: size
            height: size
        }
    }
    Component {
        id: artworkPiece
        Artwork {
            objectName: "pieceArtwork"
            image: view.piece.image
            size: view.piece.size
            radius: view.piece.radius
            width: size
            height: size
        }
    }
    Component {
        id: agentMarkPiece
        AgentMark {
            objectName: "pieceAgentMark"
            size: view.piece.size
            status: view.piece.status
            tint: view.piece.color
            monogram: view.piece.text
            agentName: view.piece.label
            width: implicitWidth
            height: implicitHeight
        }
    }
    Component {
        id: focusTreePiece
        FocusTreeGlyph {
            objectName: "pieceFocusTree"
            phase: view.piece.phase
            stage: view.piece.stage
            species: view.piece.species
            paused: view.piece.paused
            size: view.piece.size
            plant: plantDrawing
            width: size
            height: size
        }
    }
    // Until the audio-route glyph arrives: a speaker.
    Component {
        id: audioGlyphPiece
        SystemGlyph {
            objectName: "pieceAudioGlyph"
            name: "speaker.wave.2.fill"
            size: 15
            weight: 600
            color: Palette.label
            width: implicitWidth
            height: implicitHeight
            Accessible.name: view.piece.text
        }
    }
    // Until the charging moment's own battery arrives: the charging battery glyph.
    Component {
        id: plugBatteryPiece
        SystemGlyph {
            objectName: "piecePlugBattery"
            name: "battery.100percent.bolt"
            size: 17
            weight: 600
            color: Palette.green
            width: implicitWidth
            height: implicitHeight
        }
    }
    Component {
        id: plugPercentPiece
        Text {
            objectName: "piecePlugPercent"
            text: view.piece.percent + "%"
            font: Typo.data
            color: Palette.green
            width: implicitWidth
            height: implicitHeight
        }
    }
    Component {
        id: audioRingPiece
        BatteryRing {
            objectName: "pieceAudioRing"
            percent: view.piece.percent
            width: implicitWidth
            height: implicitHeight
        }
    }
    Component {
        id: textPiece
        Text {
            objectName: "pieceText"
            text: view.piece.text
            font: Typo.make(view.piece.size, view.piece.weight)
            color: view.piece.color
            elide: Text.ElideRight
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            width: Math.min(implicitWidth, view.maxWidth)
            height: implicitHeight
        }
    }
    Component {
        id: meetingCountdownPiece
        MeetingCountdown {
            objectName: "pieceMeetingCountdown"
            startsAt: view.piece.startsAt
            onDisc: view.piece.onDisc
            live: view.live
            width: hasEvent ? implicitWidth : 0
            height: implicitHeight
        }
    }
    Component {
        id: agentElapsedPiece
        AgentElapsed {
            objectName: "pieceAgentElapsed"
            hasSession: view.piece.hasSession
            status: view.piece.status === AgentStatus.None ? AgentStatus.Idle : view.piece.status
            startedAt: view.piece.startedAt
            live: view.live
            font: Typo.data
            height: implicitHeight
        }
    }
    Component {
        id: focusClockPiece
        Text {
            objectName: "pieceFocusClock"
            text: view.source ? view.source.focusClock(view.now) : ""
            font: Typo.data
            color: view.piece.color
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            width: implicitWidth
            height: implicitHeight
        }
    }
    Component {
        id: countdownPiece
        CompactCountdown {
            objectName: "pieceCountdown"
            endsAt: view.piece.endsAt
            pausedRemaining: view.piece.pausedRemaining
            live: view.live
            width: implicitWidth
            height: implicitHeight
        }
    }
    Component {
        id: privacyDotsPiece
        PrivacyDots {
            objectName: "piecePrivacyDots"
            camera: view.piece.camera
            mic: view.piece.mic
        }
    }
    Component {
        id: waveformPiece
        Waveform {
            objectName: "pieceWaveform"
            color: view.piece.color
            playing: view.piece.playing
            waveHeight: view.piece.size
            width: implicitWidth
            height: implicitHeight
        }
    }
    Component {
        id: logoDiscPiece
        LogoDisc {
            objectName: "pieceLogoDisc"
            kind: view.piece.disc
            image: view.piece.image
            diameter: view.piece.size
            status: view.piece.status
            ringTint: view.piece.color
            width: diameter
            height: diameter
        }
    }
    Component {
        id: timerRingPiece
        TimerRing {
            objectName: "pieceTimerRing"
            size: view.piece.size
            color: view.piece.color
            fraction: view.source ? view.source.timerLeft(view.now) : 1
            width: size
            height: size
        }
    }
    Component {
        id: meetingDiscPiece
        Item {
            objectName: "pieceMeetingDisc"
            width: view.piece.size
            height: view.piece.size
            Rectangle {
                objectName: "meetingDiscFill"
                anchors.fill: parent
                radius: width / 2
                color: view.piece.color
            }
            MeetingCountdown {
                objectName: "meetingDiscCountdown"
                anchors.centerIn: parent
                width: Math.min(implicitWidth, parent.width - 4)
                startsAt: view.piece.startsAt
                onDisc: true
                live: view.live
                horizontalAlignment: Text.AlignHCenter
            }
        }
    }
    // Until brand logos arrive: the monogram tile they fall back to, or the
    // letter alone in white for logos drawn as a template.
    Component {
        id: logoPiece
        Item {
            objectName: "pieceLogo"
            width: view.piece.size
            height: view.piece.size
            Accessible.role: Accessible.Graphic
            Accessible.name: view.piece.label
            Image {
                objectName: "logoImage"
                anchors.fill: parent
                visible: !view.piece.templated
                source: view.piece.templated ? "" : Kit.iconSource(view.piece.image, view.piece.size)
                sourceSize: Qt.size(Kit.iconPixelSize(view.piece.size), Kit.iconPixelSize(view.piece.size))
                fillMode: Image.PreserveAspectFit
                smooth: true
                mipmap: true
            }
            Text {
                objectName: "logoTemplate"
                anchors.centerIn: parent
                visible: view.piece.templated
                text: view.piece.label.slice(0, 1)
                font: Typo.make(view.piece.size * 0.7, 800, true)
                color: Palette.label
            }
        }
    }
    Component {
        id: plantPiece
        ZoomedPlant {
            objectName: "piecePlant"
            stage: view.piece.stage
            species: view.piece.species
            plant: plantDrawing
            width: view.piece.size
            height: view.piece.size
            Accessible.role: Accessible.Graphic
            Accessible.name: view.piece.label
        }
    }
    // Until the garden's withered tree arrives: a grey leaf, enlarged about
    // the ground point like the drawing.
    Component {
        id: witheredPiece
        Item {
            id: witheredBox
            objectName: "pieceWithered"
            width: view.piece.size
            height: view.piece.size
            Accessible.role: Accessible.Graphic
            Accessible.name: view.piece.label
            SystemGlyph {
                // The drawing leaves air above the tree; the leaf does the same.
                width: witheredBox.width * 0.7
                height: width
                x: (witheredBox.width - width) / 2
                y: witheredBox.height * 0.96 - height
                name: "leaf"
                size: width / 1.2
                weight: 500
                color: Palette.gray
                transform: Scale {
                    origin.x: 0.5 * witheredBox.width
                    origin.y: 0.96 * witheredBox.height
                    xScale: 1.35
                    yScale: 1.35
                }
            }
        }
    }
}

import Quelby.Kit
import Quelby.PanelParts
import QtQuick

// Draws one piece (see PartPiece) with the kit's views. `source` is the view
// model that answers the time-driven texts (focusClock, timerLeft); `now` is
// the time they are drawn for, advanced by the piece's own refresh while `live`.
Item {
    id: view
    property partPiece piece
    property PanelPartModel source: null
    property bool live: true
    property real now: Date.now() / 1000
    // The widest a text piece may be; it is cut with an ellipsis beyond.
    property real maxWidth: Infinity
    // The shared-element tag ("lead", "trail") the piece glides under; "" for none.
    property string matchTag: ""
    readonly property int kind: piece.kind
    // The piece's own view, made for its kind.
    readonly property Item loadedItem: made
    property Item made: null

    implicitWidth: made ? made.width : 0
    implicitHeight: made ? made.height : 0
    width: implicitWidth
    height: implicitHeight

    // The focus clock ticks every second, the timer ring twice a second.
    Timer {
        interval: view.kind === PieceKind.TimerRing ? 500 : 1000
        repeat: true
        running: view.live && !view.piece.paused && (view.kind === PieceKind.FocusClock || view.kind === PieceKind.TimerRing)
        onTriggered: view.now = Date.now() / 1000
    }

    // What every piece reads: handed to the piece's view as it is made, so
    // that nothing in it is ever drawn for an empty piece, and kept up to date.
    Binding { target: view.made; property: "piece"; value: view.piece; when: view.made !== null }
    Binding { target: view.made; property: "source"; value: view.source; when: view.made !== null }
    Binding { target: view.made; property: "live"; value: view.live; when: view.made !== null }
    Binding { target: view.made; property: "now"; value: view.now; when: view.made !== null }
    Binding { target: view.made; property: "maxWidth"; value: view.maxWidth; when: view.made !== null }

    readonly property Component pieceView: {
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
    onPieceViewChanged: remake()
    Component.onCompleted: remake()
    function remake() {
        if (made) {
            // Out of the tree at once; deleted when the event loop comes back.
            made.parent = null
            made.destroy()
            made = null
        }
        if (pieceView)
            made = pieceView.createObject(view, {
                piece: view.piece, source: view.source, live: view.live, now: view.now, maxWidth: view.maxWidth
            })
    }

    Component {
        id: symbolPiece
        PieceFrame {
            id: frame
            SystemGlyph {
                objectName: "pieceSymbol"
                name: frame.piece.symbol
                size: frame.piece.size
                weight: frame.piece.weight
                color: frame.piece.color
                width: implicitWidth
                height: implicitHeight
            }
        }
    }
    Component {
        id: appIconPiece
        PieceFrame {
            id: frame
            AppIconView {
                objectName: "pieceAppIcon"
                icon: frame.piece.image
                size: frame.piece.size
                width: size
                height: size
            }
        }
    }
    Component {
        id: artworkPiece
        PieceFrame {
            id: frame
            Artwork {
                objectName: "pieceArtwork"
                // The image is named by its identifier in the icon cache.
                image: Kit.iconSource(frame.piece.image, frame.piece.size)
                size: frame.piece.size
                radius: frame.piece.radius
                width: size
                height: size
            }
        }
    }
    Component {
        id: agentMarkPiece
        PieceFrame {
            id: frame
            ClaudeMark {
                objectName: "pieceAgentMark"
                size: frame.piece.size
                status: frame.piece.status
                kind: frame.piece.agent
            }
        }
    }
    Component {
        id: focusTreePiece
        PieceFrame {
            id: frame
            FocusTreeGlyph {
                objectName: "pieceFocusTree"
                phase: frame.piece.phase
                stage: frame.piece.stage
                species: frame.piece.species
                paused: frame.piece.paused
                size: frame.piece.size
                plant: frame.plant
                width: size
                height: size
            }
        }
    }
    Component {
        id: audioGlyphPiece
        PieceFrame {
            id: frame
            AudioGlyph {
                objectName: "pieceAudioGlyph"
                name: frame.piece.text
                width: implicitWidth
                height: implicitHeight
            }
        }
    }
    Component {
        id: plugBatteryPiece
        PieceFrame {
            id: frame
            PlugBattery {
                objectName: "piecePlugBattery"
                percent: frame.piece.percent
                width: implicitWidth
                height: implicitHeight
            }
        }
    }
    Component {
        id: plugPercentPiece
        PieceFrame {
            id: frame
            PlugPercent {
                objectName: "piecePlugPercent"
                percent: frame.piece.percent
                width: implicitWidth
                height: implicitHeight
            }
        }
    }
    Component {
        id: audioRingPiece
        PieceFrame {
            id: frame
            AudioRing {
                objectName: "pieceAudioRing"
                battery: frame.piece.percent
                width: implicitWidth
                height: implicitHeight
            }
        }
    }
    Component {
        id: textPiece
        PieceFrame {
            id: frame
            Text {
                objectName: "pieceText"
                text: frame.piece.text
                font: Typo.make(frame.piece.size, frame.piece.weight)
                color: frame.piece.color
                elide: Text.ElideRight
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                width: Math.min(implicitWidth, frame.maxWidth)
                height: implicitHeight
            }
        }
    }
    Component {
        id: meetingCountdownPiece
        PieceFrame {
            id: frame
            MeetingCountdown {
                objectName: "pieceMeetingCountdown"
                startsAt: frame.piece.startsAt
                isOnDisc: frame.piece.onDisc
                live: frame.live
                width: hasEvent ? implicitWidth : 0
                height: implicitHeight
            }
        }
    }
    Component {
        id: agentElapsedPiece
        PieceFrame {
            id: frame
            AgentElapsed {
                objectName: "pieceAgentElapsed"
                hasSession: frame.piece.hasSession
                status: frame.piece.status === AgentStatus.None ? AgentStatus.Idle : frame.piece.status
                startedAt: frame.piece.startedAt
                live: frame.live
                font: Typo.data
                height: implicitHeight
            }
        }
    }
    Component {
        id: focusClockPiece
        PieceFrame {
            id: frame
            Text {
                objectName: "pieceFocusClock"
                text: frame.source ? frame.source.focusClock(frame.now) : ""
                font: Typo.data
                color: frame.piece.color
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                width: implicitWidth
                height: implicitHeight
            }
        }
    }
    Component {
        id: countdownPiece
        PieceFrame {
            id: frame
            CompactCountdown {
                objectName: "pieceCountdown"
                endsAt: frame.piece.endsAt
                pausedRemaining: frame.piece.pausedRemaining
                live: frame.live
                width: implicitWidth
                height: implicitHeight
            }
        }
    }
    Component {
        id: privacyDotsPiece
        PieceFrame {
            id: frame
            PrivacyDots {
                objectName: "piecePrivacyDots"
                camera: frame.piece.camera
                mic: frame.piece.mic
            }
        }
    }
    Component {
        id: waveformPiece
        PieceFrame {
            id: frame
            Waveform {
                objectName: "pieceWaveform"
                color: frame.piece.color
                playing: frame.piece.playing
                waveHeight: frame.piece.size
                width: implicitWidth
                height: implicitHeight
            }
        }
    }
    Component {
        id: logoDiscPiece
        PieceFrame {
            id: frame
            LogoDisc {
                objectName: "pieceLogoDisc"
                kind: frame.piece.disc
                image: frame.piece.image
                brandKey: frame.piece.brand
                brandName: frame.piece.label
                diameter: frame.piece.size
                status: frame.piece.status
                ringTint: frame.piece.color
                width: diameter
                height: diameter
            }
        }
    }
    Component {
        id: timerRingPiece
        PieceFrame {
            id: frame
            TimerRing {
                objectName: "pieceTimerRing"
                size: frame.piece.size
                color: frame.piece.color
                fraction: frame.source ? frame.source.timerLeft(frame.now) : 1
                width: size
                height: size
            }
        }
    }
    Component {
        id: meetingDiscPiece
        PieceFrame {
            id: frame
            Item {
                objectName: "pieceMeetingDisc"
                width: frame.piece.size
                height: frame.piece.size
                Rectangle {
                    objectName: "meetingDiscFill"
                    anchors.fill: parent
                    radius: width / 2
                    color: frame.piece.color
                }
                MeetingCountdown {
                    objectName: "meetingDiscCountdown"
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 4)
                    startsAt: frame.piece.startsAt
                    isOnDisc: true
                    live: frame.live
                    horizontalAlignment: Text.AlignHCenter
                }
            }
        }
    }
    // The brand's logo (its monogram until the logo is at hand), in white for
    // logos drawn as a template.
    Component {
        id: logoPiece
        PieceFrame {
            id: frame
            Item {
                objectName: "pieceLogo"
                width: frame.piece.size
                height: frame.piece.size
                Accessible.role: Accessible.Graphic
                Accessible.name: frame.piece.label
                BrandGlyph {
                    objectName: "logoGlyph"
                    anchors.fill: parent
                    visible: frame.piece.brand !== ""
                    key: frame.piece.brand
                    tint: frame.piece.templated ? Colors.label : "transparent"
                }
                Image {
                    objectName: "logoImage"
                    anchors.fill: parent
                    visible: frame.piece.brand === "" && !frame.piece.templated
                    source: frame.piece.templated ? "" : Kit.iconSource(frame.piece.image, frame.piece.size)
                    sourceSize.width: Kit.iconPixelSize(frame.piece.size)
                    sourceSize.height: Kit.iconPixelSize(frame.piece.size)
                    fillMode: Image.PreserveAspectFit
                    smooth: true
                    mipmap: true
                }
                Text {
                    objectName: "logoTemplate"
                    anchors.centerIn: parent
                    visible: frame.piece.brand === "" && frame.piece.templated
                    text: frame.piece.label.slice(0, 1)
                    font: Typo.make(frame.piece.size * 0.7, 800, true)
                    color: Colors.label
                }
            }
        }
    }
    Component {
        id: plantPiece
        PieceFrame {
            id: frame
            ZoomedPlant {
                objectName: "piecePlant"
                stage: frame.piece.stage
                species: frame.piece.species
                plant: frame.plant
                width: frame.piece.size
                height: frame.piece.size
                Accessible.role: Accessible.Graphic
                Accessible.name: frame.piece.label
            }
        }
    }
    // The garden's withered tree: a dried plant on dry soil.
    Component {
        id: witheredPiece
        PieceFrame {
            id: frame
            Item {
                id: witheredBox
                objectName: "pieceWithered"
                width: frame.piece.size
                height: frame.piece.size
                Accessible.role: Accessible.Graphic
                Accessible.name: frame.piece.label
                WitheredArt {
                    anchors.fill: parent
                }
            }
        }
    }
}

pragma ComponentBehavior: Bound

import Quelby.Kit
import QtQuick

// Every token and component of the kit on one page, for looking at.
Column {
    id: page
    spacing: 18
    padding: 20
    width: 760

    component Heading: Text {
        font: Typo.title
        color: Colors.label
    }
    component Caption: Text {
        font: Typo.footnote
        color: Colors.secondary
    }

    Heading { text: "Palette" }
    Flow {
        width: page.width - 40
        spacing: 8
        Repeater {
            model: ["accent", "lime", "sun", "coral", "ink", "moss", "focus", "rest", "teal", "plum", "pink",
                    "yellow", "green", "orange", "red", "gray", "purple", "label", "secondary", "tertiary",
                    "fill2", "fill3"]
            Column {
                id: swatch
                required property string modelData
                spacing: 3
                Rectangle {
                    width: 58; height: 30; radius: 8
                    color: Colors[swatch.modelData]
                    border.color: Qt.rgba(1, 1, 1, 0.15)
                    Text {
                        anchors.centerIn: parent
                        text: "Aa"
                        font: Typo.row
                        color: Colors.on(Colors[swatch.modelData])
                    }
                }
                Caption { text: swatch.modelData }
            }
        }
    }

    Heading { text: "Type" }
    Column {
        spacing: 4
        Repeater {
            model: ["titleLarge", "title", "row", "body", "small", "footnote", "time", "data", "dataLarge", "caption"]
            Row {
                id: typeRow
                required property string modelData
                spacing: 12
                Caption { width: 90; text: typeRow.modelData; anchors.baseline: sample.baseline }
                Text { id: sample; text: "Quelby 0123456789 1:11:11"; font: Typo[typeRow.modelData]; color: Colors.label }
            }
        }
    }

    Heading { text: "Motion (factor " + Motion.factor.toFixed(2) + (Motion.reduced ? ", reduced" : "") + ")" }
    Grid {
        columns: 3
        columnSpacing: 16
        rowSpacing: 4
        Repeater {
            model: ["snappy", "open", "morph", "collapse", "peek", "split", "press"]
            Caption {
                required property string modelData
                readonly property var c: Motion[modelData]
                text: modelData + ": " + (c.isSpring ? "spring " + c.response.toFixed(3) + " / " + c.dampingFraction
                                                       : "ease") + ", " + c.duration + " ms"
            }
        }
    }

    Heading { text: "Glyphs" }
    Flow {
        width: page.width - 40
        spacing: 6
        Repeater {
            model: ["bell.fill", "capsule.fill", "timer", "play.fill", "pause.fill", "forward.fill", "backward.fill",
                    "music.note", "mic.fill", "checkmark", "ellipsis", "exclamationmark", "xmark", "plus",
                    "sun.max.fill", "moon.fill", "leaf.fill", "cup.and.saucer.fill", "gearshape.fill", "lock.fill",
                    "envelope.fill", "calendar", "note.text", "trash.fill", "star.fill", "sparkles", "bolt.fill",
                    "speaker.wave.2.fill", "square.grid.2x2.fill", "tray.full.fill", "bluetooth", "app.dashed"]
            SystemGlyph { required property string modelData; name: modelData; size: 16; weight: 600 }
        }
    }
    Row {
        spacing: 10
        SystemGlyph { name: "bluetooth"; size: 10; color: Colors.accent }
        SystemGlyph { name: "bluetooth"; size: 20; color: Colors.accent }
        SystemGlyph { name: "bell.fill"; size: 20; weight: 400; color: Colors.sun }
        SystemGlyph { name: "timer"; size: 20; weight: 300; color: Colors.teal }
        SystemGlyph { name: "timer"; size: 20; weight: 800; color: Colors.teal }
    }

    Heading { text: "Page building blocks" }
    HubGroup {
        width: 360
        spacing: 0
        HubEmpty { width: parent.width; symbol: "tray.full.fill"; title: "Nothing here yet"; subtitle: "Items you add show up in this list, newest first."; tint: Colors.accent }
        HubEmpty { width: parent.width; symbol: "checkmark.circle.fill"; title: "All done"; tint: Colors.green }
    }
    HubField {
        width: 360
        symbol: "plus.circle.fill"
        tint: Colors.accent
        Text { anchors.verticalCenter: parent.verticalCenter; text: "Add a task"; font: Typo.body; color: Colors.tertiary }
    }
    Row {
        spacing: 8
        HubChip { title: "Today"; symbol: "sun.max.fill" }
        HubChip { title: "Start"; tint: Colors.accent }
        HubChip { symbol: "plus"; chipHeight: 26 }
        HubChip { title: "Stop"; tint: Colors.coral; symbol: "stop.fill" }
        HubChip { }
    }
    HubSegments {
        width: 360
        items: [{ id: "all", title: "All", badge: 3 }, { id: "mine", title: "Mine", badge: 0 }, { id: "done", title: "Done", badge: 12 }]
        selected: "all"
    }
    Row {
        spacing: 8
        GlassPill { title: "Open"; symbol: "arrow.up.forward.app" }
        GlassPill { title: "Allow"; tint: Colors.accent }
        GlassPill { title: "Stop"; tint: Colors.coral }
    }

    Heading { text: "Widget kit" }
    Row {
        spacing: 14
        Artwork { size: 40; radius: 8 }
        Waveform { color: Colors.accent; playing: true; waveHeight: 16; anchors.verticalCenter: parent.verticalCenter }
        Waveform { color: Colors.sun; playing: false; waveHeight: 16; anchors.verticalCenter: parent.verticalCenter }
        AppIconView { size: 32; icon: ""; badge: AgentStatus.Working }
        AppIconView { size: 32; icon: ""; badge: AgentStatus.NeedsInput }
        AppIconView { size: 20; icon: ""; badge: AgentStatus.Done }
        StatusBadge { status: AgentStatus.Working; size: 16 }
        StatusBadge { status: AgentStatus.NeedsInput; size: 16 }
        StatusBadge { status: AgentStatus.Done; size: 16 }
        StatusBadge { status: AgentStatus.Idle; size: 16 }
    }
    Row {
        spacing: 14
        AgentElapsed { hasSession: true; status: AgentStatus.Working; startedAt: Date.now() / 1000 - 3725; live: false; now: Date.now() / 1000 }
        AgentElapsed { hasSession: true; status: AgentStatus.Done; startedAt: 0 }
        CompactCountdown { endsAt: Date.now() / 1000 + 754; live: false }
        CompactCountdown { endsAt: 0; pausedRemaining: 125 }
        MeetingCountdown { startsAt: Date.now() / 1000 + 90; live: false }
        MeetingCountdown { startsAt: Date.now() / 1000 + 30; live: false }
        Rectangle {
            width: 26; height: 26; radius: 13; color: Colors.sun
            MeetingCountdown { anchors.centerIn: parent; startsAt: Date.now() / 1000 + 290; isOnDisc: true; live: false }
        }
        FocusTreeGlyph { phase: FocusPhase.ShortBreak; size: 22 }
    }
    Row {
        spacing: 14
        MarqueeText { width: 150; text: "A short title"; size: 12.5; weight: 600 }
        MarqueeText { width: 150; text: "A rather long song title that does not fit at all"; size: 12.5; weight: 600; time: 3 }
    }
    Row {
        spacing: 14
        LogoDisc { diameter: 28; kind: DiscKind.Artwork; status: AgentStatus.None }
        LogoDisc { diameter: 28; kind: DiscKind.Brand; status: AgentStatus.Working; ringTint: Colors.accent }
        LogoDisc { diameter: 28; kind: DiscKind.Brand; fullBleed: true; status: AgentStatus.NeedsInput; ringTint: Colors.orange }
        LogoDisc { diameter: 28; kind: DiscKind.AppIcon; status: AgentStatus.Done; ringTint: Colors.green }
    }
    Row {
        spacing: 14
        ContentPresence { shown: true; Rectangle { width: 80; height: 24; radius: 12; color: Colors.plum } }
        BlurScale { scale: 0.94; opacity: 0.5; Rectangle { width: 80; height: 24; radius: 12; color: Colors.pink } }
        SlideFade { dx: 12; opacity: 0.7; Rectangle { width: 80; height: 24; radius: 12; color: Colors.yellow } }
    }
}

/*
 * Chooses the side bubble's glyph and spoken label from the kind of the second live activity and a
 * snapshot of the feature states. It also gives the timer ring's fraction and colour and the scale
 * that fits the waveform into the bubble. glyph and label switch over the same kinds, and both
 * yield nothing for audio, app and charging. The timer values take the time as an argument, so the
 * view can animate them between rebuilds.
 */
#include "UI/PanelParts/Compact/BubbleRules.h"

#include "UI/PanelParts/Common/PartPieces.h"

#include "UI/Kit/Tokens/Palette.h"

#include <algorithm>
#include <cmath>

namespace BubbleRules {

namespace {

using Kind = CompactActivityKind;

PartPiece logoDisc(DiscKind::Value disc, const QString& image, double h,
                   std::optional<corvel::AgentStatus> status)
{
    PartPiece p;
    p.kind = PieceKind::LogoDisc;
    p.disc = disc;
    p.image = image;
    p.size = h;
    p.status = QmlAgentStatus::of(status);
    // The colour is the LogoDisc's ring tint, always the palette accent here.
    p.color = Palette::accent();
    return p;
}

} // namespace

corvel::AgentKind agentKind(const PartInputs& in)
{
    // A primary session's source takes precedence over the agents' primary kind.
    if (in.primaryAgent)
        return PartPieces::sessionKind(*in.primaryAgent);
    return in.primaryKind;
}

PartPiece glyph(const CompactActivity& activity, const PartInputs& in, double h)
{
    switch (activity.kind()) {
    case Kind::media:
        // Media prefers the artwork, then the player's icon. Only with neither does it show a
        // waveform 12 high, which glyphScale later shrinks to fit.
        if (!in.mediaArtwork.isEmpty())
            return logoDisc(DiscKind::Artwork, in.mediaArtwork, h, std::nullopt);
        if (!in.mediaSourceIcon.isEmpty())
            return logoDisc(DiscKind::AppIcon, in.mediaSourceIcon, h, std::nullopt);
        return PartPieces::waveform(in.mediaAccent, in.mediaPlaying, 12);
    case Kind::agent: {
        const corvel::AgentKind kind = agentKind(in);
        const std::optional<corvel::AgentStatus> status =
            in.primaryAgent ? std::optional(in.primaryAgent->status) : std::nullopt;
        // Without an application icon the disc names the agent's monogram tile, and brand is set
        // to the raw kind so the view can draw the brand logo.
        PartPiece p =
            in.agentIcon.isEmpty()
                ? logoDisc(DiscKind::Brand,
                           PartPieces::monogramImage(QString::fromUtf8(corvel::rawValue(kind))), h, status)
                : logoDisc(DiscKind::AppIcon, in.agentIcon, h, status);
        p.label = QString::fromUtf8(corvel::displayName(kind));
        if (p.disc == DiscKind::Brand)
            p.brand = QString::fromUtf8(corvel::rawValue(kind));
        return p;
    }
    case Kind::timer: {
        PartPiece p;
        p.kind = PieceKind::TimerRing;
        // The ring is inset by 12 and then by 4 more, so a bubble 32 high gets a ring of 16.
        p.size = (h - 12) - 4;
        p.color = timerColor(in);
        p.paused = in.timerPaused.has_value();
        return p;
    }
    case Kind::privacy:
        return PartPieces::privacyDots(in.cameraOn, in.micOn);
    case Kind::meeting: {
        PartPiece p;
        p.kind = PieceKind::MeetingDisc;
        // An event colour that is not valid falls back to the accent; startsAt stays NaN when no
        // meeting is soon.
        p.color = in.soon && in.soon->color.isValid() ? in.soon->color : Palette::accent();
        if (in.soon)
            p.startsAt = epochSeconds(in.soon->start);
        p.onDisc = true;
        p.size = h;
        return p;
    }
    case Kind::focus:
        // The tree uses the same 12 inset as the timer ring, without the extra 4.
        return PartPieces::focusTree(in, h - 12);
    case Kind::audio:
    case Kind::app:
    case Kind::charging:
        break;
    }
    return PartPieces::none();
}

QString label(const CompactActivity& activity, const PartInputs& in)
{
    switch (activity.kind()) {
    case Kind::meeting:
        return QStringLiteral("Meeting soon: ") + (in.soon ? in.soon->title : QString());
    case Kind::agent:
        return QStringLiteral("Claude Code is working");
    case Kind::focus:
        return QStringLiteral("Focus session");
    case Kind::timer:
        return QStringLiteral("Timer running");
    case Kind::privacy:
        // When both the camera and the microphone are on, the camera's label wins.
        return in.cameraOn ? QStringLiteral("Camera in use") : QStringLiteral("Microphone in use");
    case Kind::media:
        return in.mediaTitle.isEmpty() ? QStringLiteral("Music")
                                       : QStringLiteral("Now playing: ") + in.mediaTitle;
    case Kind::audio:
    case Kind::app:
    case Kind::charging:
        break;
    }
    return {};
}

double glyphScale(const PartPiece& glyph, QSizeF drawn, double side)
{
    // Only the waveform is scaled. An empty box, or a side of 2 or less, keeps scale 1 rather than
    // dividing by a zero or negative room.
    if (glyph.kind != PieceKind::Waveform || drawn.isEmpty() || side <= 2)
        return 1;
    // The box's diagonal is fitted into side minus 2: a 40×12 box in a bubble of 30 gives 28 /
    // 41.8 ≈ 0.67, and scale never exceeds 1.
    return std::min(1.0, (side - 2) / std::hypot(drawn.width(), drawn.height()));
}

double timerProgress(const PartInputs& in, PartInputs::TimePoint now)
{
    // A zero or negative length counts as unknown, so progress is 0 and timerLeft shows a full
    // ring.
    if (in.timerDuration <= 0)
        return 0;
    double remaining = 0;
    // A paused remaining time takes precedence over the end date; with neither, remaining stays 0,
    // which reads as done.
    if (in.timerPaused)
        remaining = *in.timerPaused;
    else if (in.timerEnd)
        remaining = std::chrono::duration<double>(*in.timerEnd - now).count();
    // A 300 s countdown with 120 s left gives 0.6. Past the end, remaining goes negative and the
    // result clamps to 1.
    return std::clamp(1 - remaining / in.timerDuration, 0.0, 1.0);
}

double timerLeft(const PartInputs& in, PartInputs::TimePoint now)
{
    return 1 - timerProgress(in, now);
}

QColor timerColor(const PartInputs& in)
{
    return in.timerPaused ? Palette::secondary() : Palette::orange();
}

} // namespace BubbleRules

/*
 * Turns the compact panel's one live activity and the shared part inputs into the two pieces drawn
 * beside the notch. It also supplies the wing geometry and the focus clock's text and colour.
 * leading and trailing each switch on the activity kind. Each case either fills a PartPiece by
 * hand or asks PartPieces for a stock shape, and both functions return the none piece when no
 * activity is given. The focus helpers are shared: trailing takes its clock colour from
 * focusClockColor, and focusClockText formats focusSeconds through CommandParser. Every function
 * reads only its arguments and palette tokens and keeps no state.
 */
#include "UI/PanelParts/Compact/CompactRules.h"

#include "UI/PanelParts/Common/PartPieces.h"

#include "UI/Kit/Glyphs/IconBitmap.h"
#include "UI/Kit/Tokens/Palette.h"

#include <CorvelCore/CommandParser.h>

#include <algorithm>

namespace CompactRules {

namespace {

using Kind = CompactActivityKind;

// Gives the primary agent's status, or nothing when no primary agent is set, so agentMark can tell
// the two apart.
std::optional<corvel::AgentStatus> primaryStatus(const PartInputs& in)
{
    if (!in.primaryAgent)
        return std::nullopt;
    return in.primaryAgent->status;
}

} // namespace

PartPiece leading(const std::optional<CompactActivity>& activity, const PartInputs& in)
{
    if (!activity)
        return PartPieces::none();
    switch (activity->kind()) {
    case Kind::audio: {
        PartPiece p;
        p.kind = PieceKind::AudioGlyph;
        // Without an audio moment the glyph still shows, with an empty name.
        p.text = activity->audioMoment() ? activity->audioMoment()->name : QString();
        return p;
    }
    case Kind::app: {
        PartPiece p;
        p.kind = PieceKind::AppIcon;
        p.size = 25;
        // Without a running app the piece stays an app icon with no image.
        if (const RunningApp* app = activity->runningApp())
            p.image = runningAppIcon(*app);
        return p;
    }
    case Kind::charging: {
        PartPiece p;
        p.kind = PieceKind::PlugBattery;
        p.percent = in.batteryPercent;
        return p;
    }
    case Kind::meeting: {
        // The video symbol appears only when the upcoming event has a link. The colour is the
        // event's own when it is valid, else the accent; for example, an event with a link and an
        // invalid colour gives video.fill in the accent colour.
        const bool joinable = in.soon && in.soon->link.has_value();
        const QColor color = in.soon && in.soon->color.isValid() ? in.soon->color : Palette::accent();
        return PartPieces::symbol(joinable ? QStringLiteral("video.fill") : QStringLiteral("calendar"), 14,
                                  600, color);
    }
    case Kind::agent:
        return PartPieces::agentMark(primaryStatus(in), 22, in.primaryKind);
    case Kind::focus:
        return PartPieces::focusTree(in, 22);
    case Kind::timer:
        return PartPieces::symbol(QStringLiteral("timer"), 15, 600, Palette::orange());
    case Kind::privacy:
        // The camera wins: with the camera on, the result is the green video symbol whatever the
        // mic does. Otherwise it is the orange mic symbol, whatever micOn holds.
        return in.cameraOn ? PartPieces::symbol(QStringLiteral("video.fill"), 13, 600, Palette::green())
                           : PartPieces::symbol(QStringLiteral("mic.fill"), 13, 600, Palette::orange());
    case Kind::media: {
        PartPiece p;
        // Artwork is drawn at 22 with rounded corners when there is any. Otherwise the source
        // app's icon is drawn at the app-icon size of 25.
        if (!in.mediaArtwork.isEmpty()) {
            p.kind = PieceKind::Artwork;
            p.image = in.mediaArtwork;
            p.size = 22;
            p.radius = 6;
        } else {
            p.kind = PieceKind::AppIcon;
            p.image = in.mediaSourceIcon;
            p.size = 25;
        }
        return p;
    }
    }
    // Reached only for a kind value outside the cases above.
    return PartPieces::none();
}

PartPiece trailing(const std::optional<CompactActivity>& activity, const PartInputs& in)
{
    if (!activity)
        return PartPieces::none();
    // One piece serves every case; each case sets just the fields its kind reads, and the rest
    // keep PartPiece's defaults.
    PartPiece p;
    switch (activity->kind()) {
    case Kind::audio:
        p.kind = PieceKind::AudioRing;
        // The ring gets a percent only when the moment carries a battery reading.
        if (const AudioMoment* moment = activity->audioMoment(); moment && moment->battery)
            p.percent = *moment->battery;
        return p;
    case Kind::app:
        p.kind = PieceKind::Text;
        p.text = activity->runningApp() ? activity->runningApp()->name : QString();
        p.size = 12.5;
        p.weight = 600;
        p.color = Palette::label();
        return p;
    case Kind::charging:
        p.kind = PieceKind::PlugPercent;
        p.percent = in.batteryPercent;
        return p;
    case Kind::meeting:
        p.kind = PieceKind::MeetingCountdown;
        if (in.soon)
            p.startsAt = epochSeconds(in.soon->start);
        return p;
    case Kind::agent:
        p.kind = PieceKind::AgentElapsed;
        // hasSession tells the view whether status and startedAt were filled in.
        p.hasSession = in.primaryAgent.has_value();
        if (in.primaryAgent) {
            p.status = QmlAgentStatus::of(in.primaryAgent->status);
            p.startedAt = epochSeconds(in.primaryAgent->startedAt);
        }
        return p;
    case Kind::focus:
        p.kind = PieceKind::FocusClock;
        p.color = focusClockColor(in);
        p.paused = in.focusPaused.has_value();
        return p;
    case Kind::timer:
        p.kind = PieceKind::Countdown;
        // endsAt is 0 without a timer end. pausedRemaining is -1 while running and the paused
        // value clamped at 0 while paused; for example, a paused value of -2.5 gives 0.
        p.endsAt = in.timerEnd ? epochSeconds(*in.timerEnd) : 0;
        p.pausedRemaining = in.timerPaused ? std::max(0.0, *in.timerPaused) : -1;
        return p;
    case Kind::privacy:
        return PartPieces::privacyDots(in.cameraOn, in.micOn);
    case Kind::media:
        return PartPieces::waveform(in.mediaAccent, in.mediaPlaying, 14);
    }
    return PartPieces::none();
}

double wingFrame(double wing)
{
    // Clamped so a narrow wing never gives a negative frame: a wing of 4 gives 0, not -2.
    return std::max(0.0, wing - 6);
}

double notchGap(QSizeF notch)
{
    // For example, a notch 180 wide gives 192.
    return notch.width() + 12;
}

double width(double wing, QSizeF notch)
{
    // For example, wings of 60 around a notch 180 wide give 300.
    return 2 * wing + notch.width();
}

double focusSeconds(const PartInputs& in, PartInputs::TimePoint now)
{
    // The paused value wins over the end date. With neither, the result is 0, and an end already
    // past also gives 0; an end 90.4 s after `now` gives 90.4.
    if (in.focusPaused)
        return std::max(0.0, *in.focusPaused);
    if (!in.focusEnd)
        return 0;
    return std::max(0.0, std::chrono::duration<double>(*in.focusEnd - now).count());
}

QString focusClockText(const PartInputs& in, PartInputs::TimePoint now)
{
    return QString::fromStdString(corvel::CommandParser::clock(focusSeconds(in, now)));
}

QColor focusClockColor(const PartInputs& in)
{
    if (in.focusPaused)
        return Palette::secondary();
    // Paused is checked first, so a paused break is also secondary. Any phase other than focus
    // gets the rest colour.
    return in.focusPhase == FocusSession::Phase::focus ? Palette::focus() : Palette::rest();
}

QString runningAppIcon(const RunningApp& app)
{
    // A null icon gives an empty string. Otherwise the result is "running-app:" followed by the
    // bitmap's content identifier.
    if (app.icon.isNull())
        return {};
    return QStringLiteral("running-app:") + IconBitmap::contentIdentifier(app.icon);
}

} // namespace CompactRules

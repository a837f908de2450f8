/*
 * Checks CompactRules, which turn an optional compact activity and a PartInputs snapshot into the
 * pieces on either side of the notch. leading picks the glyph and trailing the readout. The focus
 * clock helpers format and colour the trailing clock, and the wing helpers size the whole compact
 * frame. Table rows share a few prepared PartInputs and run under SCOPED_TRACE.
 */
#include "UI/PanelParts/Compact/CompactRules.h"

#include "UI/Kit/Tokens/Palette.h"

#include <QImage>

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using TimePoint = PartInputs::TimePoint;

// A fixed instant. The event and session helpers, and every time-based expectation, are offsets
// from it, so endsAt and startedAt come out as whole epoch seconds.
const TimePoint now = std::chrono::system_clock::from_time_t(1'700'000'000);

// Builds an event starting two minutes after now and ending fifteen minutes after it. Its distinct
// colour can be seen reaching the glyph, and only the meeting link varies between calls.
CalendarNext::Event event(std::optional<QUrl> link)
{
    return {
        QStringLiteral("e1"),  QStringLiteral("Standup"), now + 120s, now + 900s, QColor(10, 20, 30), link,
        QStringLiteral("Work")};
}

// Builds an agent session started 75 seconds before now. trailing reports that start in epoch
// seconds.
corvel::AgentSession session(const char* source, corvel::AgentStatus status)
{
    corvel::AgentSession s;
    s.id = "s1";
    s.source = source;
    s.status = status;
    s.startedAt = now - 75s;
    return s;
}

TEST(CompactRules, LeadingGlyphPerActivity)
{
    PartInputs plain;
    PartInputs soonNoLink;
    soonNoLink.soon = event(std::nullopt);
    PartInputs soonWithLink;
    soonWithLink.soon = event(QUrl(QStringLiteral("https://meet.example/abc")));
    PartInputs camera;
    camera.cameraOn = true;
    PartInputs working;
    working.primaryAgent = session("claude", corvel::AgentStatus::working);
    PartInputs artwork;
    artwork.mediaArtwork = QStringLiteral("file:///art.png");

    struct Row {
        const char* name;
        std::optional<CompactActivity> activity;
        // A reference: each row points at one of the PartInputs declared above, which outlive the
        // loop.
        const PartInputs& in;
        PieceKind::Value kind;
        QString symbol;
        QColor color;
    };
    // Meeting glyphs take the soon event's colour over the accent, and switch from calendar to
    // video.fill when the event has a link. Privacy shows the camera in green when it is on,
    // otherwise the microphone in orange.
    const Row rows[] = {
        {"nothing", std::nullopt, plain, PieceKind::None, {}, {}},
        {"meeting without a soon event", CompactActivity::meeting(), plain, PieceKind::Symbol,
         QStringLiteral("calendar"), Palette::accent()},
        {"meeting without a link", CompactActivity::meeting(), soonNoLink, PieceKind::Symbol,
         QStringLiteral("calendar"), QColor(10, 20, 30)},
        {"meeting with a link", CompactActivity::meeting(), soonWithLink, PieceKind::Symbol,
         QStringLiteral("video.fill"), QColor(10, 20, 30)},
        {"timer", CompactActivity::timer(), plain, PieceKind::Symbol, QStringLiteral("timer"),
         Palette::orange()},
        {"privacy, microphone only", CompactActivity::privacy(), plain, PieceKind::Symbol,
         QStringLiteral("mic.fill"), Palette::orange()},
        {"privacy, camera", CompactActivity::privacy(), camera, PieceKind::Symbol,
         QStringLiteral("video.fill"), Palette::green()},
        {"media without artwork", CompactActivity::media(), plain, PieceKind::AppIcon, {}, {}},
        {"media with artwork", CompactActivity::media(), artwork, PieceKind::Artwork, {}, {}},
        {"agent", CompactActivity::agent(), working, PieceKind::AgentMark, {}, {}},
        {"focus", CompactActivity::focus(), plain, PieceKind::FocusTree, {}, {}},
        {"charging", CompactActivity::charging(), plain, PieceKind::PlugBattery, {}, {}},
        {"audio",
         CompactActivity::audio({QStringLiteral("Buds"), 40}),
         plain, PieceKind::AudioGlyph,
         {},
         {}},
        {"app",
         CompactActivity::app(RunningApp{7, std::nullopt, QStringLiteral("Files"), {}, true}),
         plain, PieceKind::AppIcon,
         {},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PartPiece piece = CompactRules::leading(row.activity, row.in);
        EXPECT_EQ(piece.kind, row.kind);
        EXPECT_EQ(piece.symbol, row.symbol);
        // Rows whose pieces carry no colour leave it invalid and skip the check.
        if (row.color.isValid()) {
            EXPECT_EQ(piece.color, row.color);
        }
    }

    const PartPiece meeting = CompactRules::leading(CompactActivity::meeting(), plain);
    EXPECT_EQ(meeting.size, 14);
    EXPECT_EQ(meeting.weight, 600);

    // Without a session the agent mark is 22 points with no status. A working session gives the
    // Working status.
    const PartPiece noSession = CompactRules::leading(CompactActivity::agent(), plain);
    EXPECT_EQ(noSession.status, QmlAgentStatus::None) << "no session, no status";
    EXPECT_EQ(noSession.size, 22);
    EXPECT_EQ(CompactRules::leading(CompactActivity::agent(), working).status, QmlAgentStatus::Working);

    // Media without a source app leaves the image empty for a 25-point placeholder. Artwork
    // shrinks to 22 points with a 6-point corner radius.
    const PartPiece placeholder = CompactRules::leading(CompactActivity::media(), plain);
    EXPECT_EQ(placeholder.image, QString()) << "no source app: the icon placeholder";
    EXPECT_EQ(placeholder.size, 25);
    const PartPiece art = CompactRules::leading(CompactActivity::media(), artwork);
    EXPECT_EQ(art.size, 22);
    EXPECT_EQ(art.radius, 6);

    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    const PartPiece withIcon = CompactRules::leading(
        CompactActivity::app(RunningApp{7, std::nullopt, QStringLiteral("Files"), icon, true}), plain);
    EXPECT_TRUE(withIcon.image.startsWith(QStringLiteral("running-app:")));
    // The running-app image key comes from the icon's pixels. A different id, name and flag with
    // the same red 16×16 icon give the same key.
    EXPECT_EQ(withIcon.image,
              CompactRules::runningAppIcon(RunningApp{8, std::nullopt, QString(), icon, false}))
        << "named by the icon's content, not the process";
}

TEST(CompactRules, TrailingReadoutPerActivity)
{
    // Many fields are set at once, so each trailing case shows that it reads only its own.
    PartInputs in;
    in.batteryPercent = 64;
    in.timerEnd = now + 90s;
    in.mediaAccent = Palette::pink();
    in.mediaPlaying = true;
    in.cameraOn = true;

    const PartPiece app = CompactRules::trailing(
        CompactActivity::app(RunningApp{7, std::nullopt, QStringLiteral("Files"), {}, true}), in);
    EXPECT_EQ(app.kind, PieceKind::Text);
    EXPECT_EQ(app.text, QStringLiteral("Files"));
    EXPECT_EQ(app.size, 12.5);
    EXPECT_EQ(app.weight, 600);

    const PartPiece charging = CompactRules::trailing(CompactActivity::charging(), in);
    EXPECT_EQ(charging.kind, PieceKind::PlugPercent);
    EXPECT_EQ(charging.percent, 64);

    EXPECT_EQ(CompactRules::trailing(CompactActivity::audio({QStringLiteral("Buds"), 40}), in).percent, 40);
    // An audio device without a level gives a percent of −1.
    EXPECT_EQ(
        CompactRules::trailing(CompactActivity::audio({QStringLiteral("Buds"), std::nullopt}), in).percent,
        -1);

    const PartPiece timer = CompactRules::trailing(CompactActivity::timer(), in);
    EXPECT_EQ(timer.kind, PieceKind::Countdown);
    // endsAt is timerEnd in epoch seconds, now + 90. pausedRemaining is −1 until timerPaused is
    // set, then holds the paused seconds.
    EXPECT_DOUBLE_EQ(timer.endsAt, 1'700'000'090);
    EXPECT_EQ(timer.pausedRemaining, -1);
    in.timerPaused = 30;
    EXPECT_EQ(CompactRules::trailing(CompactActivity::timer(), in).pausedRemaining, 30);

    const PartPiece media = CompactRules::trailing(CompactActivity::media(), in);
    EXPECT_EQ(media.kind, PieceKind::Waveform);
    EXPECT_EQ(media.color, Palette::pink());
    EXPECT_TRUE(media.playing);
    EXPECT_EQ(media.size, 14);

    // The dots mirror cameraOn and micOn. micOn is left unset here and reads false.
    const PartPiece dots = CompactRules::trailing(CompactActivity::privacy(), in);
    EXPECT_EQ(dots.kind, PieceKind::PrivacyDots);
    EXPECT_TRUE(dots.camera);
    EXPECT_FALSE(dots.mic);

    const PartPiece meeting = CompactRules::trailing(CompactActivity::meeting(), in);
    EXPECT_TRUE(std::isnan(meeting.startsAt)) << "no soon event, no countdown";

    const PartPiece agent = CompactRules::trailing(CompactActivity::agent(), in);
    EXPECT_EQ(agent.kind, PieceKind::AgentElapsed);
    EXPECT_FALSE(agent.hasSession);
    // Once a session exists, its status and start flow through; startedAt is now − 75 in epoch
    // seconds.
    in.primaryAgent = session("codex", corvel::AgentStatus::done);
    EXPECT_EQ(CompactRules::trailing(CompactActivity::agent(), in).status, QmlAgentStatus::Done);
    EXPECT_DOUBLE_EQ(CompactRules::trailing(CompactActivity::agent(), in).startedAt, 1'700'000'000 - 75);

    // No activity gives an empty piece.
    EXPECT_TRUE(CompactRules::trailing(std::nullopt, in).isNone());
}

TEST(CompactRules, FocusClockTextAndColour)
{
    struct Row {
        const char* name;
        FocusSession::Phase phase;
        std::optional<TimePoint> end;
        std::optional<double> paused;
        QString text;
        QColor color;
    };
    // The clock shows m:ss below an hour and h:mm:ss from one hour up: 65 s gives 1:05 and 3600 s
    // gives 1:00:00. Past the end it holds at 0:00. Focus uses the focus colour and breaks use the
    // rest colour. A paused clock shows the paused seconds in the secondary colour.
    const Row rows[] = {
        {"focusing counts down", FocusSession::Phase::focus, now + 65s, std::nullopt, QStringLiteral("1:05"),
         Palette::focus()},
        {"a break in the rest colour", FocusSession::Phase::shortBreak, now + 300s, std::nullopt,
         QStringLiteral("5:00"), Palette::rest()},
        {"paused shows the paused value", FocusSession::Phase::focus, std::nullopt, 30.0,
         QStringLiteral("0:30"), Palette::secondary()},
        {"past the end stays at zero", FocusSession::Phase::focus, now - 5s, std::nullopt,
         QStringLiteral("0:00"), Palette::focus()},
        {"hours from one hour up", FocusSession::Phase::focus, now + 3600s, std::nullopt,
         QStringLiteral("1:00:00"), Palette::focus()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PartInputs in;
        in.focusPhase = row.phase;
        in.focusEnd = row.end;
        in.focusPaused = row.paused;
        EXPECT_EQ(CompactRules::focusClockText(in, now), row.text);
        EXPECT_EQ(CompactRules::focusClockColor(in), row.color);
        // trailing's focus piece takes the same colour as focusClockColor.
        EXPECT_EQ(CompactRules::trailing(CompactActivity::focus(), in).color, row.color);
    }
    PartInputs paused;
    paused.focusPaused = 30;
    // With focusPaused set, moving now forward leaves the text unchanged.
    EXPECT_EQ(CompactRules::focusClockText(paused, now + 10s), QStringLiteral("0:30"))
        << "a paused clock stands";
}

TEST(CompactRules, WingWidths)
{
    // A wing frame is its width less 6, and the gap is the notch plus 12. So width(54) with a
    // 198-wide notch is 2 × 48 + 210 = 306.
    EXPECT_EQ(CompactRules::wingFrame(54), 48);
    EXPECT_EQ(CompactRules::wingFrame(120), 114);
    EXPECT_EQ(CompactRules::notchGap(QSizeF(198, 32)), 210);
    EXPECT_EQ(CompactRules::width(54, QSizeF(198, 32)), 306);
    EXPECT_EQ(2 * CompactRules::wingFrame(66) + CompactRules::notchGap(QSizeF(198, 32)),
              CompactRules::width(66, QSizeF(198, 32)));
}

} // namespace

/*
 * Checks how a compact bubble picks, sizes and names its glyph from the activity and a PartInputs
 * snapshot. glyph returns a PartPiece whose kind, disc, image, size, colour and status the tests
 * read. glyphScale fits a drawn glyph inside the circle, and timerLeft gives the remaining share
 * against a fixed now. label gives the bubble's text. Every case starts from a default PartInputs
 * with only the fields under test set.
 */
#include "UI/PanelParts/Compact/BubbleRules.h"

#include "UI/Kit/Tokens/Palette.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace {

using namespace std::chrono_literals;
using TimePoint = PartInputs::TimePoint;

// A fixed instant, so the timer rows give exact fractions whatever the real clock reads.
const TimePoint bubbleNow = std::chrono::system_clock::from_time_t(1'700'000'000);
// The bubble side used for most glyphs. Artwork discs take it whole, and the focus glyph takes 12
// less, which is 17.
constexpr double h = 29;

TEST(BubbleRules, MediaAndAgentDiscs)
{
    PartInputs in;
    in.mediaAccent = Palette::coral();
    // With no source icon or artwork, media shows a 12-point waveform in the media accent. It
    // stays still unless something plays.
    const PartPiece wave = BubbleRules::glyph(CompactActivity::media(), in, h);
    EXPECT_EQ(wave.kind, PieceKind::Waveform);
    EXPECT_EQ(wave.size, 12);
    EXPECT_EQ(wave.color, Palette::coral());
    EXPECT_FALSE(wave.playing) << "still when nothing plays";

    in.mediaSourceIcon = QStringLiteral("theme:player");
    const PartPiece icon = BubbleRules::glyph(CompactActivity::media(), in, h);
    EXPECT_EQ(icon.kind, PieceKind::LogoDisc);
    EXPECT_EQ(icon.disc, DiscKind::AppIcon);
    EXPECT_EQ(icon.image, QStringLiteral("theme:player"));
    // Once both are set, artwork wins over the source icon and fills the whole 29-point bubble
    // without a status ring.
    in.mediaArtwork = QStringLiteral("file:///art.png");
    const PartPiece art = BubbleRules::glyph(CompactActivity::media(), in, h);
    EXPECT_EQ(art.disc, DiscKind::Artwork);
    EXPECT_EQ(art.size, h);
    EXPECT_EQ(art.status, QmlAgentStatus::None);

    PartInputs agents;
    agents.primaryKind = corvel::AgentKind::gemini;
    // With no session, the disc shows the primary kind's monogram in the accent colour and has no
    // status ring.
    const PartPiece idle = BubbleRules::glyph(CompactActivity::agent(), agents, h);
    EXPECT_EQ(idle.disc, DiscKind::Brand);
    EXPECT_EQ(idle.image, QStringLiteral("monogram:gemini")) << "the primary kind without sessions";
    EXPECT_EQ(idle.status, QmlAgentStatus::None) << "no status ring without a session";
    EXPECT_EQ(idle.color, Palette::accent());

    corvel::AgentSession working;
    working.source = "codex";
    working.status = corvel::AgentStatus::working;
    // A session's source, not primaryKind, names the monogram, and the session's status drives the
    // ring.
    agents.primaryAgent = working;
    const PartPiece busy = BubbleRules::glyph(CompactActivity::agent(), agents, h);
    EXPECT_EQ(busy.image, QStringLiteral("monogram:codex"));
    EXPECT_EQ(busy.status, QmlAgentStatus::Working);

    agents.primaryAgent->source = "something-new";
    EXPECT_EQ(BubbleRules::agentKind(agents), corvel::AgentKind::claude) << "unknown sources count as claude";
    // An agent icon, once given, replaces the monogram with an app-icon disc.
    agents.agentIcon = QStringLiteral("theme:agent");
    EXPECT_EQ(BubbleRules::glyph(CompactActivity::agent(), agents, h).disc, DiscKind::AppIcon);
}

// The 23-point waveform once stuck out of the 21-point bubble of a 24-point notch.
TEST(BubbleRules, TheWaveformFitsInsideTheCircle)
{
    PartInputs in;
    const PartPiece wave = BubbleRules::glyph(CompactActivity::media(), in, 21);
    const QSizeF drawn(23, 12);
    for (const double side : {21.0, 25.0, 29.0}) {
        SCOPED_TRACE(side);
        // glyphScale shrinks the 23×12 box until its half-diagonal fits one point inside the
        // circle. The half-diagonal is about 12.97. A 29-point bubble allows 13.5, so the scale is
        // 1. A 21-point bubble allows 9.5, giving about 0.73, and a 25-point bubble allows 11.5,
        // giving about 0.89.
        const double scale = BubbleRules::glyphScale(wave, drawn, side);
        // The scaled box's corners lie within the circle, a point inside its edge.
        EXPECT_LE(std::hypot(drawn.width() * scale, drawn.height() * scale) / 2, side / 2 - 1 + 1e-9);
        EXPECT_LE(scale, 1);
    }
    EXPECT_LT(BubbleRules::glyphScale(wave, drawn, 21), 1);
    EXPECT_EQ(BubbleRules::glyphScale(wave, drawn, 29), 1) << "the 29-point bubble holds it as it is";

    in.mediaSourceIcon = QStringLiteral("theme:player");
    const PartPiece disc = BubbleRules::glyph(CompactActivity::media(), in, 21);
    // A disc is already sized for the bubble, so it keeps a scale of 1.
    EXPECT_EQ(BubbleRules::glyphScale(disc, QSizeF(21, 21), 21), 1) << "a disc is drawn for the bubble";
}

TEST(BubbleRules, TimerRing)
{
    struct Row {
        const char* name;
        std::optional<TimePoint> end;
        std::optional<double> paused;
        double duration;
        double left;
        QColor color;
    };
    // timerLeft is the remaining share of timerDuration. 450 s left of 600 gives 0.75, and a
    // paused 300 gives 0.5. Anything at or past the end clamps to 0, and a duration of 0 reads as
    // a full ring. The ring turns secondary while paused and stays 13 points in every row.
    const Row rows[] = {
        {"at the start a full ring", bubbleNow + 600s, std::nullopt, 600, 1, Palette::orange()},
        {"running, a quarter done", bubbleNow + 450s, std::nullopt, 600, 0.75, Palette::orange()},
        {"paused at half", std::nullopt, 300.0, 600, 0.5, Palette::secondary()},
        {"at the end the track only", bubbleNow, std::nullopt, 600, 0, Palette::orange()},
        {"past the end stays empty", bubbleNow - 30s, std::nullopt, 600, 0, Palette::orange()},
        {"unknown length counts as not started", bubbleNow + 10s, std::nullopt, 0, 1, Palette::orange()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PartInputs in;
        in.timerEnd = row.end;
        in.timerPaused = row.paused;
        in.timerDuration = row.duration;
        EXPECT_DOUBLE_EQ(BubbleRules::timerLeft(in, bubbleNow), row.left);
        const PartPiece ring = BubbleRules::glyph(CompactActivity::timer(), in, h);
        EXPECT_EQ(ring.kind, PieceKind::TimerRing);
        EXPECT_EQ(ring.size, 13);
        EXPECT_EQ(ring.color, row.color);
    }
}

TEST(BubbleRules, OtherGlyphsAndLabels)
{
    PartInputs in;
    in.micOn = true;
    const CalendarNext::Event event{QStringLiteral("e"),
                                    QStringLiteral("Review"),
                                    bubbleNow + 60s,
                                    bubbleNow + 600s,
                                    QColor(1, 2, 3),
                                    std::nullopt,
                                    QString()};

    // With no soon event, the meeting glyph is a bare accent disc. Its NaN startsAt means no
    // countdown text.
    const PartPiece noMeeting = BubbleRules::glyph(CompactActivity::meeting(), in, h);
    EXPECT_EQ(noMeeting.kind, PieceKind::MeetingDisc);
    EXPECT_EQ(noMeeting.color, Palette::accent());
    EXPECT_TRUE(std::isnan(noMeeting.startsAt)) << "a disc without text";
    EXPECT_EQ(BubbleRules::glyph(CompactActivity::focus(), in, h).size, h - 12);
    // The privacy glyph carries the microphone flag taken from micOn.
    EXPECT_TRUE(BubbleRules::glyph(CompactActivity::privacy(), in, h).mic);

    struct Row {
        const char* name;
        CompactActivity activity;
        bool camera;
        QString title;
        std::optional<CalendarNext::Event> soon;
        QString label;
        bool drawn;
    };
    // Meeting labels append the soon event's title, or nothing when there is none. Media falls
    // back to "Music" without a title. Charging, audio and app have neither a label nor a glyph.
    const Row rows[] = {
        {"meeting without an event",
         CompactActivity::meeting(),
         false,
         {},
         std::nullopt,
         QStringLiteral("Meeting soon: "),
         true},
        {"meeting",
         CompactActivity::meeting(),
         false,
         {},
         event,
         QStringLiteral("Meeting soon: Review"),
         true},
        {"agent",
         CompactActivity::agent(),
         false,
         {},
         std::nullopt,
         QStringLiteral("Claude Code is working"),
         true},
        {"focus", CompactActivity::focus(), false, {}, std::nullopt, QStringLiteral("Focus session"), true},
        {"timer", CompactActivity::timer(), false, {}, std::nullopt, QStringLiteral("Timer running"), true},
        {"microphone",
         CompactActivity::privacy(),
         false,
         {},
         std::nullopt,
         QStringLiteral("Microphone in use"),
         true},
        {"camera", CompactActivity::privacy(), true, {}, std::nullopt, QStringLiteral("Camera in use"), true},
        {"music without a title",
         CompactActivity::media(),
         false,
         {},
         std::nullopt,
         QStringLiteral("Music"),
         true},
        {"music", CompactActivity::media(), false, QStringLiteral("Song"), std::nullopt,
         QStringLiteral("Now playing: Song"), true},
        {"charging", CompactActivity::charging(), false, {}, std::nullopt, QString(), false},
        {"audio",
         CompactActivity::audio({QStringLiteral("Buds"), 50}),
         false,
         {},
         std::nullopt,
         QString(),
         false},
        {"app",
         CompactActivity::app(RunningApp{1, std::nullopt, QStringLiteral("X"), {}, true}),
         false,
         {},
         std::nullopt,
         QString(),
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PartInputs inputs;
        inputs.cameraOn = row.camera;
        inputs.mediaTitle = row.title;
        inputs.soon = row.soon;
        EXPECT_EQ(BubbleRules::label(row.activity, inputs), row.label);
        EXPECT_EQ(!BubbleRules::glyph(row.activity, inputs, h).isNone(), row.drawn);
    }
}

} // namespace

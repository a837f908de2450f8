/*
 * Tests the plain C++ rules behind the kit's widgets, with no QML involved. It covers help-tip
 * placement, marquee sizing and scroll timing, waveform bar heights and 30 Hz frame stepping,
 * status badge colours and geometry, elapsed text, the Bluetooth rune's shape, chip padding,
 * app-icon scaling, meeting countdown labels and plant stage scales. Most tests are tables of rows
 * checked under SCOPED_TRACE, so a failure names its row.
 */
#include "UI/Kit/Widgets/WidgetRules.h"
#include "UI/Kit/Tokens/Palette.h"
#include "UI/Kit/Tokens/Typo.h"
#include "UI/Kit/Widgets/HelpTip.h"

#include <QFontMetricsF>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using corvel::AgentStatus;

TEST(HelpTip, PlacedBelowTheControlAndClearOfThePointer)
{
    const QRect screen(0, 0, 1512, 982);
    const QSizeF tip(120, 24);
    struct Row {
        const char* name;
        QRectF control;
        QPointF pointer;
        QRect expected;
    };
    // The 28-point control is centred at x 714, so the 120-point tip starts at 714 − 60 = 654.
    // Below the control (bottom 330) the tip starts at 334. When the pointer rests at y 325 it
    // moves down to 349, 24 below the pointer, but a pointer at 302 gives only 326, so the
    // control's 334 wins.
    const Row rows[] = {
        {"centred under the control, the pointer elsewhere",
         {700, 300, 28, 30},
         {10, 10},
         {654, 334, 120, 24}},
        {"below the pointer's arrow when it rests low on the control",
         {700, 300, 28, 30},
         {714, 325},
         {654, 349, 120, 24}},
        {"the pointer high on the control: below the control",
         {700, 300, 28, 30},
         {714, 302},
         {654, 334, 120, 24}},
        {"kept inside the right edge", {1490, 300, 20, 20}, {0, 0}, {1388, 324, 120, 24}},
        {"kept inside the left edge", {0, 300, 20, 20}, {0, 0}, {4, 324, 120, 24}},
        {"above the control at the bottom of the screen",
         {700, 950, 28, 30},
         {714, 960},
         {654, 922, 120, 24}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QRect place = HelpTipRules::place(row.control, tip, row.pointer, screen);
        EXPECT_EQ(place, row.expected);
        EXPECT_FALSE(QRectF(place).intersects(row.control)) << "never over the control";
    }
}

TEST(MarqueeText, WidthIsTheSetTextRoundedUp)
{
    // An empty string is 0 wide.
    EXPECT_EQ(WidgetRules::marqueeWidth(QString(), 12.5, 600), 0);
    const QString title = QStringLiteral("Firefox Web Browser");
    // At weight 600 the width is the DemiBold advance of the title, rounded up to a whole point.
    const double width = WidgetRules::marqueeWidth(title, 12.5, 600);
    EXPECT_EQ(width, std::ceil(width));
    EXPECT_EQ(width, std::ceil(QFontMetricsF(Typo::font(12.5, QFont::DemiBold)).horizontalAdvance(title)));
    // Heavier type is wider; unknown weights read as regular.
    EXPECT_GT(WidgetRules::marqueeWidth(title, 12.5, 700), WidgetRules::marqueeWidth(title, 12.5, 400));
    EXPECT_EQ(WidgetRules::marqueeWidth(title, 12.5, 300), WidgetRules::marqueeWidth(title, 12.5, 400));
    EXPECT_GT(WidgetRules::marqueeWidth(title, 14, 600), width);
    EXPECT_EQ(WidgetRules::marqueeHeight(12.5), 17);
}

TEST(MarqueeText, ScrollsOnlyWhenWiderAndMotionIsAllowed)
{
    // Scrolling needs the text to be strictly wider than the box, and the third argument (reduced
    // motion) stops it entirely.
    EXPECT_FALSE(WidgetRules::marqueeScrolls(100, 100, false)) << "exactly as wide does not scroll";
    EXPECT_TRUE(WidgetRules::marqueeScrolls(100.5, 100, false));
    EXPECT_FALSE(WidgetRules::marqueeScrolls(300, 100, true)) << "reduced motion shows it cut";
}

TEST(MarqueeText, TimingFollowsTheFactor)
{
    // A factor of 1.6 slows the 30 points/s scroll to 30 / 1.6 = 18.75 and stretches the 1.8 s
    // pause to 2.88. The cycle is the width plus 36 points at that speed, plus the pause.
    const auto timing = WidgetRules::marqueeTiming(200, 1.6);
    EXPECT_DOUBLE_EQ(timing.speed, 18.75);
    EXPECT_DOUBLE_EQ(timing.pause, 2.88);
    EXPECT_DOUBLE_EQ(timing.cycle, 236 / 18.75 + 2.88);

    struct Row {
        const char* name;
        double seconds;
        double shift;
        bool leadingFade;
    };
    const double w = 114, cycle = (w + 36) / 30 + 1.8; // factor 1: 5 s scroll + 1.8 s pause
    // The shift stays 0 for the first 1.8 s, then moves left at 30 points/s until it reaches −(w +
    // 36) at the end of the cycle. The leading fade is on only while the text is shifted.
    const Row rows[] = {
        {"start of the pause", 0, 0, false},
        {"end of the pause", 1.79, 0, false},
        {"one second into the scroll", 2.8, -30, true},
        {"end of the cycle", cycle - 1e-9, -(w + 36), true},
        {"next cycle starts paused", cycle + 0.5, 0, false},
        {"wall clock far along", 1000 * cycle + 2.8, -30, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(WidgetRules::marqueeShift(w, 1, row.seconds), row.shift, 1e-6);
        EXPECT_EQ(WidgetRules::marqueeLeadingFade(w, 1, row.seconds), row.leadingFade);
    }
}

TEST(Waveform, BarHeights)
{
    // Not playing: a fifth of the height, never below 3 points.
    for (int bar = 0; bar < 5; ++bar) {
        // 20 / 5 = 4. At 10, a fifth is 2, which is raised to the 3-point floor.
        EXPECT_DOUBLE_EQ(WidgetRules::waveformBarHeight(bar, 20, false, false, 123.4), 4);
        EXPECT_DOUBLE_EQ(WidgetRules::waveformBarHeight(bar, 10, false, false, 0), 3);
    }
    // Reduced motion: the still frame.
    EXPECT_NEAR(WidgetRules::waveformBarHeight(2, 10, true, true, 99), 6.04, 1e-9);
    EXPECT_NEAR(WidgetRules::waveformBarHeight(0, 20, true, true, 0), 20 * (0.45 * 0.72 * 0.55 + 0.28), 1e-9);
    // Playing: the sine of each bar's own speed and phase, within its amplitude.
    const double t = 1.25;
    EXPECT_NEAR(WidgetRules::waveformBarHeight(3, 30, true, false, t),
                30 * (((std::sin(3 * 1.7 + t * 7.9) + 1) / 2) * 0.72 * 0.75 + 0.28), 1e-9);
    // Over five seconds every bar stays between the 3-point floor and the full 10 points.
    for (double s = 0; s < 5; s += 0.1) {
        for (int bar = 0; bar < 5; ++bar) {
            const double h = WidgetRules::waveformBarHeight(bar, 10, true, false, s);
            EXPECT_GE(h, 3);
            EXPECT_LE(h, 10.0 + 1e-9);
        }
    }
}

TEST(Waveform, StepsFromFrameTime)
{
    struct Row {
        const char* name;
        double elapsed;
        int steps;
    };
    // A step is 1/30 s, counted with a small early margin: 0.0327 s (0.0006 short) already counts
    // as one step, while 0.0045 short does not. Negative and NaN times count nothing.
    const Row rows[] = {
        {"nothing yet", 0, 0},
        {"negative", -0.5, 0},
        {"not a number", std::nan(""), 0},
        {"one 60 Hz frame", 1.0 / 60, 0},
        {"two 60 Hz frames", 2.0 / 60, 1},
        {"two short frames of a jittery 60 Hz clock", 0.0162 + 0.0165, 1},
        {"just outside the early margin", 1.0 / 30 - 0.0045, 0},
        {"three 120 Hz frames", 3.0 / 120, 0},
        {"four 120 Hz frames", 4.0 / 120, 1},
        {"four 144 Hz frames", 4.0 / 144, 0},
        {"a 100 ms stall", 0.1, 3},
        {"a second", 1, 30},
        {"an hour is the most counted at once", 7200, 108000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WidgetRules::waveformSteps(row.elapsed), row.steps);
    }
}

TEST(Waveform, ThirtyStepsASecondOfFrames)
{
    // The view's loop: add each frame's time, take whole steps, keep the rest.
    struct Clock {
        const char* name;
        double frame;    // seconds
        double jitter;   // alternately added and taken away
    };
    const Clock clocks[] = {
        {"60 Hz", 1.0 / 60, 0}, {"60 Hz, 1.5 ms jitter", 1.0 / 60, 0.0015},
        {"120 Hz", 1.0 / 120, 0}, {"144 Hz", 1.0 / 144, 0}, {"75 Hz", 1.0 / 75, 0},
        {"50 Hz", 1.0 / 50, 0}, {"30 Hz", 1.0 / 30, 0.001},
    };
    for (const Clock& clock : clocks) {
        SCOPED_TRACE(clock.name);
        double pending = 0;
        int total = 0;
        int frames = 0;
        int largestStep = 0;
        for (double t = 0; t < 10 - 1e-9; t += clock.frame, ++frames) {
            // The jitter is added on even frames and taken away on odd ones, so it cancels out
            // over time.
            pending += clock.frame + (frames % 2 == 0 ? clock.jitter : -clock.jitter);
            const int steps = WidgetRules::waveformSteps(pending);
            // Only whole steps are taken off, so the remainder carries into the next frame.
            pending -= steps * WidgetRules::waveformStepSeconds;
            total += steps;
            largestStep = std::max(largestStep, steps);
        }
        // Ten seconds at 30 steps a second is 300, within one for where the loop stops.
        EXPECT_NEAR(total, 300, 1) << "ten seconds of frames";
        EXPECT_EQ(largestStep, 1) << "never two steps in one frame at 30 Hz or faster";
    }
}

TEST(StatusBadge, ColoursGlyphsAndPlacement)
{
    struct Row {
        AgentStatus status;
        QColor colour;
        const char* symbol;
        double scale;
    };
    const Row rows[] = {
        {AgentStatus::idle, Palette::gray(), "", 0},
        {AgentStatus::working, Palette::accent(), "ellipsis", 0.5},
        {AgentStatus::needsInput, Palette::orange(), "exclamationmark", 0.58},
        {AgentStatus::done, Palette::green(), "checkmark", 0.52},
    };
    for (const Row& row : rows) {
        // Traces each row by the status's raw value.
        SCOPED_TRACE(std::string(corvel::rawValue(row.status)));
        EXPECT_EQ(WidgetRules::statusColor(row.status), row.colour);
        EXPECT_EQ(WidgetRules::statusSymbol(row.status), row.symbol);
        EXPECT_EQ(WidgetRules::statusSymbolScale(row.status), row.scale);
    }
    // No status and Idle both show no badge.
    EXPECT_FALSE(WidgetRules::showsBadge(std::nullopt));
    EXPECT_FALSE(WidgetRules::showsBadge(AgentStatus::idle));
    EXPECT_TRUE(WidgetRules::showsBadge(AgentStatus::working));

    EXPECT_EQ(WidgetRules::badgeDiameter(20), 11) << "the minimum, not 8.8";
    EXPECT_NEAR(WidgetRules::badgeDiameter(40), 17.6, 1e-12);
    // At 40 points: a 20.6-point box aligned bottom-right, then 4 right and 3.2 down.
    const QRectF box = WidgetRules::badgeRect(40);
    EXPECT_NEAR(box.width(), 20.6, 1e-9);
    // The 20.6-point box ends at the icon's bottom-right corner, then moves 4 right and 3.2 down.
    EXPECT_NEAR(box.x(), 40 - 20.6 + 4, 1e-9);
    EXPECT_NEAR(box.y(), 40 - 20.6 + 3.2, 1e-9);
    EXPECT_GT(box.right(), 40) << "overhangs the icon's corner";
}

TEST(AgentElapsed, TextFollowsStatusAndTime)
{
    // 3725 s shows hours as "1:02:05", and 65 s drops the hour field to "1:05".
    EXPECT_EQ(WidgetRules::agentElapsedText(AgentStatus::working, 3725), QStringLiteral("1:02:05"));
    EXPECT_EQ(WidgetRules::agentElapsedText(AgentStatus::needsInput, 65), QStringLiteral("1:05"));
    EXPECT_EQ(WidgetRules::agentElapsedText(AgentStatus::done, 3725), QStringLiteral("Done"));
}

TEST(Glyphs, BluetoothRune)
{
    // The line width grows linearly with size: 1.4 at 10 and 2.6 at 20.
    EXPECT_DOUBLE_EQ(WidgetRules::bluetoothLineWidth(10), 1.4);
    EXPECT_NEAR(WidgetRules::bluetoothLineWidth(20), 2.6, 1e-12);
    // The frame is 1.05 times the size wide and 1.15 times tall.
    EXPECT_NEAR(WidgetRules::bluetoothFrame(10).width(), 10.5, 1e-12);
    EXPECT_NEAR(WidgetRules::bluetoothFrame(10).height(), 11.5, 1e-12);
    EXPECT_NEAR(WidgetRules::bluetoothFrame(20).width(), 21, 1e-12);
    EXPECT_NEAR(WidgetRules::bluetoothFrame(20).height(), 23, 1e-12);

    // A 40 x 20 box uses its short side: 9.6 wide, 18.4 tall around the centre.
    const auto p = WidgetRules::bluetoothPoints(QRectF(0, 0, 40, 20));
    // The rune is built from six points.
    ASSERT_EQ(p.size(), 6);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const QPointF& q : p) {
        minX = std::min(minX, q.x()), maxX = std::max(maxX, q.x());
        minY = std::min(minY, q.y()), maxY = std::max(maxY, q.y());
    }
    EXPECT_NEAR(maxX - minX, 9.6, 1e-9);
    EXPECT_NEAR(maxY - minY, 18.4, 1e-9);
    // The first point sits 4.8 left of and 4.4 above the centre (20, 10). The third and fourth
    // points are the bottom and top tips, 9.2 from the centre.
    EXPECT_NEAR(p[0].x(), 20 - 4.8, 1e-9);
    EXPECT_NEAR(p[0].y(), 10 - 4.4, 1e-9);
    EXPECT_NEAR(p[2].y(), 10 + 9.2, 1e-9);
    EXPECT_NEAR(p[3].y(), 10 - 9.2, 1e-9);
}

TEST(HubChip, PaddingDependsOnTheTitle)
{
    // 9 points without a title, 11 with one, the same values the HubChip view test checks.
    EXPECT_EQ(WidgetRules::chipPadding(QString()), 9);
    EXPECT_EQ(WidgetRules::chipPadding(QStringLiteral("Today")), 11);
}

TEST(LogoDisc, AppIconIsEnlargedToFillTheDisc)
{
    // A 28-point disc gets an icon of 28 / 0.8046875 points, and appIconScale maps 103 to 128.
    EXPECT_NEAR(WidgetRules::appIconPoints(28), 28 / 0.8046875, 1e-12);
    EXPECT_NEAR(WidgetRules::appIconScale * 103, 128, 1e-9);
    // The ring, like the badge, is hidden for no status and for Idle.
    EXPECT_FALSE(WidgetRules::showsRing(std::nullopt));
    EXPECT_FALSE(WidgetRules::showsRing(AgentStatus::idle));
    EXPECT_TRUE(WidgetRules::showsRing(AgentStatus::done));
}

TEST(CompactGlyphs, MeetingCountdown)
{
    struct Row {
        const char* name;
        double seconds;
        const char* label;
        bool red;
    };
    // The seconds left are rounded up to whole minutes. One minute or less turns red, and a start
    // already past shows "Now". On the disc the colour is always ink.
    const Row rows[] = {
        {"61 to 120 seconds", 61, "2m", false}, {"120 seconds", 120, "2m", false},
        {"one minute", 60, "1m", true},         {"one second", 1, "1m", true},
        {"started", -30, "Now", true},          {"five minutes", 299, "5m", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const long long minutes = WidgetRules::meetingMinutes(row.seconds);
        EXPECT_EQ(WidgetRules::meetingLabel(minutes), QString::fromLatin1(row.label));
        EXPECT_EQ(WidgetRules::meetingColor(minutes, false), row.red ? Palette::red() : Palette::orange());
        EXPECT_EQ(WidgetRules::meetingColor(minutes, true), Palette::ink());
    }
}

TEST(CompactGlyphs, PlantStagesAndScales)
{
    struct Row {
        int stage, drawn;
        double tree, zoomed;
    };
    // Stage 0 is drawn as stage 1. The tree scale falls from 1.55 and holds at 1.05 from stage 4.
    // From stage 2 the zoomed scale is the tree scale × 1.2, while stages 0 and 1 use 1.7. The
    // doubles are compared exactly.
    const Row rows[] = {
        {0, 1, 1.55, 1.7},  {1, 1, 1.55, 1.7},  {2, 2, 1.35, 1.62}, {3, 3, 1.18, 1.416},
        {4, 4, 1.05, 1.26}, {5, 5, 1.05, 1.26}, {6, 6, 1.05, 1.26},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stage);
        EXPECT_EQ(WidgetRules::drawnPlantStage(row.stage), row.drawn);
        EXPECT_EQ(WidgetRules::focusTreeScale(row.stage), row.tree);
        EXPECT_EQ(WidgetRules::zoomedPlantScale(row.stage), row.zoomed);
    }
}

} // namespace

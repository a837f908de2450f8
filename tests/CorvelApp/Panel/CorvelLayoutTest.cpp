#include "Panel/CorvelLayout.h"
#include "Panel/CorvelPanel.h"
#include "Panel/NotchGeometry.h"
#include "Panel/PanelText.h"
#include "Panel/ScreenSpace.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

// Builds a 982-high screen whose two auxiliary areas sit in the top corners, each `area` wide and
// `inset` high. The notch is the gap between them: with width 1512 and area 657 it is 1512 - 2 *
// 657 = 198 wide, centred at minX + 756.
ScreenInfo notched(double minX, double width, double area, double inset)
{
    ScreenInfo s;
    s.frame = QRectF(minX, 0, width, 982);
    s.visibleFrame = QRectF(minX, 0, width, 982 - inset);
    s.safeAreaTop = inset;
    s.auxiliaryTopLeft = QRectF(minX, 982 - inset, area, inset);
    s.auxiliaryTopRight = QRectF(minX + width - area, 982 - inset, area, inset);
    return s;
}

// Leaves the safe area and both auxiliary rectangles at their defaults, so only the visible frame,
// `bar` shorter than the frame, hints at a menu bar.
ScreenInfo plain(double minX, double width, double height, double bar)
{
    ScreenInfo s;
    s.frame = QRectF(minX, 0, width, height);
    s.visibleFrame = QRectF(minX, 0, width, height - bar);
    return s;
}

// Compares every CorvelLayout field with a double tolerance; the layout tables below list their
// values in this same order.
void expectLayout(const CorvelLayout& actual, const CorvelLayout& expected)
{
    EXPECT_DOUBLE_EQ(actual.width, expected.width);
    EXPECT_DOUBLE_EQ(actual.height, expected.height);
    EXPECT_DOUBLE_EQ(actual.radius, expected.radius);
    EXPECT_DOUBLE_EQ(actual.shoulder, expected.shoulder);
    EXPECT_DOUBLE_EQ(actual.shadow, expected.shadow);
    EXPECT_DOUBLE_EQ(actual.keyline, expected.keyline);
}

} // namespace

TEST(NotchGeometry, MeasuresNotchedAndPlainScreens)
{
    struct Row {
        const char* name;
        ScreenInfo screen;
        NotchGeometry expected;
    };
    // Expected values read {hasNotch, notchSize, centerX, topY}. Plain screens get a 190-wide size
    // whose height is the bar height but never under 24, so bars of 22 and 0 both give 24. The
    // centre follows the frame: -1280 + 1280 / 2 = -640.
    const Row rows[] = {
        {"notched 1512 wide", notched(0, 1512, 657, 32), {true, QSizeF(198, 32), 756, 982}},
        {"notched, shifted right", notched(100, 1512, 657, 32), {true, QSizeF(198, 32), 856, 982}},
        {"plain with a 22-high bar takes 24", plain(0, 1920, 1080, 22), {false, QSizeF(190, 24), 960, 1080}},
        {"plain with a 25-high bar", plain(0, 1920, 1080, 25), {false, QSizeF(190, 25), 960, 1080}},
        {"plain without a bar", plain(-1280, 1280, 1024, 0), {false, QSizeF(190, 24), -640, 1024}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(NotchGeometry::measure(row.screen), row.expected);
    }
    // One auxiliary area alone is not enough, even with the safe-area inset still set.
    ScreenInfo oneSided = notched(0, 1512, 657, 32);
    oneSided.auxiliaryTopRight = QRectF();
    EXPECT_FALSE(NotchGeometry::measure(oneSided).hasNotch) << "an inset without both bar areas is no notch";
}

TEST(NotchGeometry, PrefersTheFirstNotchedScreen)
{
    // Yields the index of the first notched screen, falls back to index 0 when none is notched,
    // and gives nullopt for an empty list.
    EXPECT_EQ(NotchGeometry::preferredScreen({plain(0, 1920, 1080, 24), notched(1920, 1512, 657, 32)}), 1u);
    EXPECT_EQ(NotchGeometry::preferredScreen({plain(0, 1920, 1080, 24), plain(1920, 1920, 1080, 24)}), 0u);
    EXPECT_EQ(NotchGeometry::preferredScreen({}), std::nullopt);
}

TEST(NotchScreens, SimulatedNotchSitsCentredOnTheScreen)
{
    // Runs against the machine's real primary screen, so the expectations are written in terms of
    // its geometry, not fixed numbers.
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const ScreenSpace space = ScreenSpace::of(screen);
    const QRect g = screen->geometry();

    // A requested size makes describe() add a notch of exactly that size, centred on the screen
    // and hanging from its top, which is the geometry height in platform space.
    const NotchGeometry simulated = NotchGeometry::measure(NotchScreens::describe(*screen, space, QSizeF(200, 32)));
    EXPECT_TRUE(simulated.hasNotch);
    EXPECT_EQ(simulated.notchSize, QSizeF(200, 32));
    EXPECT_DOUBLE_EQ(simulated.centerX, g.x() + g.width() / 2.0);
    EXPECT_DOUBLE_EQ(simulated.topY, g.height());

    // Without a requested size the real screen gives the plain 190-wide fallback.
    const NotchGeometry real = NotchGeometry::measure(NotchScreens::describe(*screen, space));
    EXPECT_FALSE(real.hasNotch);
    EXPECT_EQ(real.notchSize.width(), 190);

    // A notch wider than the screen is not accepted as a notch.
    const NotchGeometry tooWide =
        NotchGeometry::measure(NotchScreens::describe(*screen, space, QSizeF(g.width() + 10, 32)));
    EXPECT_FALSE(tooWide.hasNotch);
}

TEST(ScreenSpace, ConvertsBetweenBottomLeftAndTopLeft)
{
    // Primary screen 1512 × 982 at the Qt origin.
    const ScreenSpace space(982);
    // frameFor() centres a 600 x 520 frame on the notch and hangs it from topY: x = 756 - 300 =
    // 456 and y = 982 - 520 = 462.
    const NotchGeometry notch{true, QSizeF(198, 32), 756, 982};
    // toQt() flips y as 982 - (y + height), so 982 - (462 + 520) = 0 puts the panel against the
    // top edge.
    const QRectF frame = CorvelPanel::frameFor(notch);
    EXPECT_EQ(frame, QRectF(456, 462, 600, 520));
    EXPECT_EQ(space.toQt(frame), QRectF(456, 0, 600, 520)) << "hangs from the top edge";
    EXPECT_EQ(space.toPlatform(space.toQt(frame)), frame);

    // A second screen to the right and 200 higher in Qt's space.
    const QRectF second = space.toPlatform(QRectF(1512, -200, 1920, 1080));
    EXPECT_EQ(second, QRectF(1512, 102, 1920, 1080));
    EXPECT_DOUBLE_EQ(second.bottom(), 1182) << "its top edge lies above the primary's";
    EXPECT_EQ(space.toQt(QPointF(10, 982)), QPointF(10, 0));
    EXPECT_EQ(space.toPlatform(QPointF(10, 0)), QPointF(10, 982));
}

TEST(PanelLayout, ShapesForEveryPresentation)
{
    const QSizeF notch(198, 32);
    const double h = 32;
    const QUuid id = QUuid::createUuid();
    // Starts every row's inputs from the 198 x 32 notch, then lets the row's lambda edit only the
    // fields that row is about.
    const auto in = [&](auto edit) {
        LayoutInputs inputs;
        inputs.notch = notch;
        edit(inputs);
        return inputs;
    };
    struct Row {
        const char* name;
        Presentation presentation;
        LayoutInputs inputs;
        CorvelLayout expected;
    };
    // Compact width is the notch plus a wing on each side: 198 + 2 * 54 = 306. Palette heights
    // show the row count clamped to 1..6: no results still pays for one 38-high row (h + 102), and
    // ten results pay for six (h + 292). The 240-wide notch makes the hub 24 wider than the 408
    // used on a 198-wide notch.
    const Row rows[] = {
        {"idle", Presentation::idle(), in([](auto&) {}), {194, 31, 10, 0, 0, 0}},
        {"idle peek", Presentation::idle(), in([](auto& i) { i.peek = true; }), {222, 37, 18.5, 6, 0, 0}},
        {"compact", Presentation::compact(CompactActivity::timer()), in([](auto& i) { i.compactWing = 54; }),
         {306, 32, 16, 6, 0, 0}},
        {"compact peek", Presentation::compact(CompactActivity::timer()), in([](auto& i) {
             i.compactWing = 54;
             i.peek = true;
         }),
         {318, 36, 18, 6, 0, 0}},
        {"activity small", Presentation::activity(CompactActivity::timer()),
         in([](auto& i) { i.tier = CorvelTier::small; }), {408, h + 48, 32, 10, 0, 0}},
        {"activity without tier counts as medium", Presentation::activity(CompactActivity::timer()),
         in([](auto&) {}), {408, h + 84, 40, 10, 0, 0}},
        {"activity large", Presentation::activity(CompactActivity::media()),
         in([](auto& i) { i.tier = CorvelTier::large; }), {408, h + 124, 40, 10, 0, 0}},
        {"alert not found", Presentation::alert(id), in([](auto&) {}), {408, h + 48, 40, 10, 0, 0}},
        {"alert without actions", Presentation::alert(id), in([](auto& i) { i.alert = AlertShape{}; }),
         {408, h + 48, 32, 10, 0, 0}},
        {"alert without actions, wrapping", Presentation::alert(id),
         in([](auto& i) { i.alert = AlertShape{false, false, true}; }), {408, h + 64, 32, 10, 0, 0}},
        {"alert with actions, one line", Presentation::alert(id),
         in([](auto& i) { i.alert = AlertShape{false, true, false}; }), {408, h + 84, 40, 10, 0, 0}},
        {"alert with actions, two lines", Presentation::alert(id),
         in([](auto& i) { i.alert = AlertShape{false, true, true}; }), {408, h + 100, 40, 10, 0, 0}},
        {"unlock", Presentation::alert(id), in([](auto& i) { i.alert = AlertShape{true, true, true}; }),
         {326, h + 84, 34, 10, 0, 0}},
        {"hub", Presentation::hub(CorvelPage::plan), in([](auto&) {}), {408, 290, 40, 10, 0, 0}},
        {"hub on a 240-wide notch", Presentation::hub(CorvelPage::plan),
         in([](auto& i) { i.notch = QSizeF(240, 32); }), {432, 290, 40, 10, 0, 0}},
        {"palette without results", Presentation::command(), in([](auto&) {}), {408, h + 102, 40, 10, 0, 0}},
        {"palette with ten results shows six", Presentation::command(),
         in([](auto& i) { i.commandResults = 10; }), {408, h + 292, 40, 10, 0, 0}},
        {"voice", Presentation::voice(), in([](auto& i) { i.voiceHeight = 120; }), {408, 120, 34, 10, 0, 0.4}},
        {"sign-in", Presentation::signIn(), in([](auto&) {}), {408, h + 112, 40, 10, 0, 0}},
        {"sign-in with an error", Presentation::signIn(), in([](auto& i) { i.signInError = true; }),
         {408, h + 132, 40, 10, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectLayout(PanelLayout::layout(row.presentation, row.inputs), row.expected);
    }
}

TEST(PanelLayout, TiersAndBubble)
{
    // The second argument can change the tier for some activities: focus goes from large to medium
    // when it is true.
    EXPECT_EQ(PanelLayout::activityTier(CompactActivity::media(), true), CorvelTier::large);
    EXPECT_EQ(PanelLayout::activityTier(CompactActivity::focus(), false), CorvelTier::large);
    EXPECT_EQ(PanelLayout::activityTier(CompactActivity::focus(), true), CorvelTier::medium);
    EXPECT_EQ(PanelLayout::activityTier(CompactActivity::charging(), false), CorvelTier::medium);
    EXPECT_EQ(PanelLayout::alertTier(false), CorvelTier::small);
    EXPECT_EQ(PanelLayout::alertTier(true), CorvelTier::medium);

    const CorvelLayout compact{306, 32, 16, 6, 0, 0};
    // For a 600-wide window the 306-wide body spans 147..453. The 29 x 29 bubble starts at 460, 7
    // past the right edge, and is centred in the 32-high bar: (32 - 29) / 2 = 1.5.
    EXPECT_EQ(PanelLayout::bubbleFrame(compact, 32, 600), QRectF(460, 1.5, 29, 29));
}

TEST(PanelLayout, DrawnAreaHoldsBodyShouldersShadowAndBubble)
{
    // A 306 x 32 closed body with 6-point shoulders: 147 ... 453, widened by shoulder and margin.
    const CorvelLayout compact{306, 32, 16, 6, 0, 0};
    // x = 147 - 6 (shoulder) - 4 (margin) = 137 and width = 306 + 2 * (6 + 4) = 326. The height is
    // the body plus the margin, 32 + 4 = 36, because this shape has no shadow.
    EXPECT_EQ(PanelLayout::drawnBounds(compact, 600, 4), QRect(137, 0, 326, 36));

    const CorvelLayout open{560, 300, 32, 10, 20, 0.2};
    // Height 300 + 20 (shadow) + 4 = 324. Width 560 + 2 * (10 + 4) = 628, more than the 600
    // window.
    const QRect hub = PanelLayout::drawnBounds(open, 600, 4);
    EXPECT_EQ(hub.top(), 0);
    EXPECT_EQ(hub.height(), 324) << "the shadow below the body is drawn too";
    EXPECT_EQ(hub.width(), 628) << "wider than the window: the window itself clips it";

    const QRectF bubble = PanelLayout::bubbleFrame(compact, 32, 600);
    // The region joins the body and the bubble, so its hit area follows the drawn shape rather
    // than the bounding box.
    const QRegion withBubble = PanelLayout::drawnRegion(compact, bubble, 600, 4);
    EXPECT_TRUE(withBubble.contains(bubble.center().toPoint()));
    EXPECT_TRUE(withBubble.contains(QPoint(300, 10)));
    EXPECT_FALSE(withBubble.contains(QPoint(300, 200))) << "below the closed body nothing is drawn";
    // With no bubble passed, the bubble's spot is outside the region.
    EXPECT_FALSE(PanelLayout::drawnRegion(compact, std::nullopt, 600, 4).contains(bubble.center().toPoint()));
}

TEST(PanelText, SubtitleWrapsOnlyWhenLong)
{
    // Wrapping is judged against a 376-point text width.
    EXPECT_FALSE(PanelText::alertSubtitleWraps(QStringLiteral("Starts in 5 minutes"), 376));
    EXPECT_TRUE(PanelText::alertSubtitleWraps(
        QStringLiteral("Quarterly planning with the whole design team, the product leads and everyone "
                       "else who wanted to come along"),
        376));
    // Widths are measured in the given point size and weight, so a longer word must come out
    // wider.
    EXPECT_GT(PanelText::width(QStringLiteral("Terminal"), 12.5, QFont::DemiBold),
              PanelText::width(QStringLiteral("Qt"), 12.5, QFont::DemiBold));
}

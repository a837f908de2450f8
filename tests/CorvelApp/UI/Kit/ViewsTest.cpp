/*
 * Tests the kit's QML views by loading small QML snippets into a QuickView built on the test kit's
 * services, then reading properties, finding items by objectName, sending mouse events and
 * comparing grabbed pixels. Each test gets a fresh TestKit through the Views fixture, and its
 * FixedAccessibilitySettings is flipped with set() partway through a test; the views are expected
 * to follow at once, without being reloaded. Motion reads its speed from a Defaults store and
 * reports changes through its changed signal. Several tests check a view against the matching
 * WidgetRules function, so the QML and the C++ rules have to agree value for value.
 */
#include "QuickRender.h"

#include "Platform/AccessibilitySettings.h"
#include "UI/Kit/Kit.h"
#include "UI/Kit/KitServices.h"
#include "UI/Kit/Tokens/A11yState.h"
#include "UI/Kit/Tokens/KitEnums.h"
#include "UI/Kit/Tokens/Motion.h"
#include "UI/Kit/Tokens/Palette.h"
#include "UI/Kit/Widgets/WaveformBars.h"
#include "UI/Kit/Widgets/WidgetRules.h"

#include "Base/Defaults.h"

#include <QQmlProperty>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

using corvel::test::QuickView;

// Returns an invalid QVariant for a null object, so an item that find() did not locate makes the
// comparison fail instead of crashing the test.
QVariant prop(QObject* o, const char* name)
{
    return o ? o->property(name) : QVariant();
}

// Every view test starts with motion allowed and default contrast.
class Views : public ::testing::Test {
protected:
    // Owns the services and the settings; the two references below bind to its members, so they
    // must stay declared after it, because members are initialised in declaration order.
    corvel::test::TestKit m_kit;
    KitServices& m_services = *m_kit.services;
    // The first flag of set() turns reduced motion on and the second turns increased contrast on,
    // as the tests below show.
    FixedAccessibilitySettings& m_settings = *m_kit.settings;
};

TEST_F(Views, MotionFollowsSpeedSettingAndReducedMotion)
{
    // The test owns the in-memory store; Motion is detached with setDefaults(nullptr) at the end,
    // before the unique_ptr frees the store.
    std::unique_ptr<Defaults> defaults(Defaults::inMemory());
    Motion& motion = m_services.motion();
    motion.setDefaults(defaults.get());
    QSignalSpy changed(&motion, &Motion::changed);

    // With no speed stored, the factor is debugSlow alone, so the speed multiplier starts at 1.
    EXPECT_DOUBLE_EQ(motion.factor(), motion.debugSlow());
    // Writing a speed of 2.0 emits changed once and turns the multiplier into 1.6, which then
    // scales every timing below.
    defaults->setNumber(QStringLiteral("corvel.speed"), 2.0);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_DOUBLE_EQ(motion.factor(), motion.debugSlow() * 1.6);
    EXPECT_TRUE(motion.snappy().isSpring);
    // The snappy spring's 0.24 response is scaled by the whole factor.
    EXPECT_NEAR(motion.snappy().response, 0.24 * 1.6 * motion.debugSlow(), 1e-12);
    // ms() turns seconds into milliseconds with the factor applied; with debugSlow at 1, 0.9 s
    // gives lround(900 × 1.6) = 1440.
    EXPECT_EQ(motion.ms(0.9), std::lround(900 * 1.6 * motion.debugSlow()));

    // Turning reduced motion on emits changed a second time and swaps the open spring for a 200 ms
    // InOutQuad curve, still scaled by the factor.
    m_settings.set(true, false, false);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(motion.reduced());
    EXPECT_FALSE(motion.open().isSpring);
    EXPECT_EQ(motion.open().easing.type(), QEasingCurve::InOutQuad);
    EXPECT_EQ(motion.open().duration, std::lround(200 * motion.factor()));
    EXPECT_TRUE(motion.press().isSpring) << "press ignores reduced motion";
    // Press stays a spring, and its 0.25 response is compared exactly, without the speed factor.
    EXPECT_EQ(motion.press().response, 0.25);

    // A key other than the speed key must not emit changed.
    defaults->setNumber(QStringLiteral("something.else"), 1);
    EXPECT_EQ(changed.count(), 2);
    motion.setDefaults(nullptr);
}

TEST_F(Views, HubChipPaddingTintAndClick)
{
    // Each row gives the expected padding on both sides, the foreground colour and the colour of
    // the chipFill item.
    struct Row {
        const char* name;
        QString body;
        double padding;
        QColor foreground;
        QColor fill;
    };
    // The padding is 9 without a title and 11 with one. With no tint the chip draws label text on
    // a transparent fill, accent tint uses ink text and coral tint uses white.
    const Row rows[] = {
        {"symbol only", QStringLiteral("HubChip { symbol: \"plus\" }"), 9, Palette::label(), Qt::transparent},
        {"title, no tint", QStringLiteral("HubChip { title: \"Today\"; symbol: \"sun.max.fill\" }"), 11,
         Palette::label(), Qt::transparent},
        {"accent tint", QStringLiteral("HubChip { title: \"Start\"; tint: Colors.accent }"), 11,
         Palette::ink(), Palette::accent()},
        {"coral tint", QStringLiteral("HubChip { title: \"Stop\"; tint: Colors.coral }"), 11,
         QColor(Qt::white), Palette::coral()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QuickView view(m_services, row.body);
        ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
        EXPECT_EQ(prop(view.root(), "leftPadding").toDouble(), row.padding);
        EXPECT_EQ(prop(view.root(), "rightPadding").toDouble(), row.padding);
        EXPECT_EQ(prop(view.root(), "foreground").value<QColor>(), row.foreground);
        // Colours are compared as rgba, so two colours with equal channels but different colour
        // specs still count as equal.
        EXPECT_EQ(prop(view.find(QStringLiteral("chipFill")), "color").value<QColor>().rgba(),
                  row.fill.rgba());
        // The render is saved under the row name with spaces turned into dashes, for example
        // "HubChip-accent-tint".
        view.save(QStringLiteral("HubChip-") +
                  QString::fromLatin1(row.name).replace(QLatin1Char(' '), QLatin1Char('-')));
    }

    QuickView empty(m_services, QStringLiteral("HubChip { chipHeight: 24 }"));
    // With no title and no symbol, the width is just the two 9-point paddings, 9 + 9 = 18.
    EXPECT_EQ(empty.root()->width(), 18) << "an empty chip is its padding";
    EXPECT_EQ(empty.root()->height(), 24);
    QSignalSpy clicked(empty.root(), SIGNAL(clicked()));
    // The point (9, 12) is the centre of the 18 × 24 chip.
    QTest::mouseClick(&empty.window(), Qt::LeftButton, {}, QPoint(9, 12));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(Views, PressFeedbackAndCue)
{
    QStringList played;
    // The player appends each cue to played by reference. played is declared before the view, so
    // the view is destroyed first.
    m_services.setCuePlayer([&played](const QString& cue) { played << cue; });
    QuickView view(m_services, QStringLiteral("HubChip { title: \"Go\" }"));
    ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
    // The centre comes from the chip's own laid-out size, which depends on its title.
    const QPoint centre(int(view.root()->width() / 2), int(view.root()->height() / 2));

    // The "tap" cue plays on press-down, and the chip shrinks to 0.94 and dims to 0.8 while it is
    // held.
    QTest::mousePress(&view.window(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(played, QStringList{QStringLiteral("tap")}) << "played on press-down";
    EXPECT_DOUBLE_EQ(prop(view.root(), "feedbackScale").toDouble(), 0.94);
    EXPECT_DOUBLE_EQ(prop(view.root(), "feedbackOpacity").toDouble(), 0.8);
    // Releasing restores the scale and plays no second cue.
    QTest::mouseRelease(&view.window(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(played.size(), 1) << "not on release";
    EXPECT_DOUBLE_EQ(prop(view.root(), "feedbackScale").toDouble(), 1);

    // With reduced motion on, a second press still plays its cue (two in all) and still dims, but
    // no longer shrinks.
    m_settings.set(true, false, false);
    QTest::mousePress(&view.window(), Qt::LeftButton, {}, centre);
    EXPECT_DOUBLE_EQ(prop(view.root(), "feedbackScale").toDouble(), 1) << "no shrinking under reduced motion";
    EXPECT_DOUBLE_EQ(prop(view.root(), "feedbackOpacity").toDouble(), 0.8) << "still dims";
    QTest::mouseRelease(&view.window(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(played.size(), 2);
}

TEST_F(Views, HubSegmentsBadgesSelectionAndPick)
{
    // Three segments with badges 3, 0 and -2. onPick appends each picked id to picked, so the test
    // can see the order of the reports.
    const QString body =
        QStringLiteral("HubSegments { width: 300; items: [{ id: \"a\", title: \"All\", badge: 3 }, { id: "
                       "\"m\", title: \"Mine\", badge: 0 },"
                       " { id: \"d\", title: \"Done\", badge: -2 }]; selected: \"a\"; property var picked: "
                       "[]; onPick: (id) => picked = picked.concat([id]) }");
    QuickView view(m_services, body);
    ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
    view.save(QStringLiteral("HubSegments"));
    EXPECT_EQ(view.root()->height(), 28);

    const auto segment = [&](int i) { return view.find(QStringLiteral("segment%1").arg(i)); };
    const auto child = [](QQuickItem* seg, const char* name) {
        return seg->findChild<QQuickItem*>(QString::fromLatin1(name));
    };
    ASSERT_TRUE(segment(0) && segment(1) && segment(2));
    // Only the positive badge shows; a zero or negative badge is hidden.
    EXPECT_TRUE(child(segment(0), "segmentBadge")->isVisible());
    EXPECT_EQ(prop(child(segment(0), "segmentBadge"), "text").toString(), QStringLiteral("3"));
    EXPECT_FALSE(child(segment(1), "segmentBadge")->isVisible());
    EXPECT_FALSE(child(segment(2), "segmentBadge")->isVisible());
    // The selected segment's title is black, and the others use the secondary colour.
    EXPECT_EQ(prop(child(segment(0), "segmentTitle"), "color").value<QColor>(), QColor(Qt::black));
    EXPECT_EQ(prop(child(segment(1), "segmentTitle"), "color").value<QColor>(), Palette::secondary());

    QQuickItem* capsule = view.find(QStringLiteral("selectionCapsule"));
    ASSERT_TRUE(capsule);
    EXPECT_TRUE(capsule->isVisible());
    // The capsule sits under the selected first segment and matches its width within half a point.
    EXPECT_NEAR(capsule->width(), segment(0)->width(), 0.5);

    // Clicking the selected segment still reports it; the control never selects by itself.
    const QPointF inFirst = segment(0)->mapToScene(QPointF(10, 12));
    // Each click lands at (10, 12) inside the segment, mapped into scene coordinates for the
    // window.
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, inFirst.toPoint());
    const QPointF inLast = segment(2)->mapToScene(QPointF(10, 12));
    QTest::mouseClick(&view.window(), Qt::LeftButton, {}, inLast.toPoint());
    EXPECT_EQ(prop(view.root(), "picked").toStringList(),
              (QStringList{QStringLiteral("a"), QStringLiteral("d")}));
    EXPECT_EQ(prop(view.root(), "selected").toString(), QStringLiteral("a"));

    // Changing the selection from outside slides the capsule there.
    view.root()->setProperty("selected", QStringLiteral("d"));
    // Waiting 900 ms lets the capsule's slide finish before its x is compared with the third
    // segment's position in root coordinates.
    view.settle(900);
    EXPECT_NEAR(capsule->x(), segment(2)->mapToItem(view.root(), QPointF()).x(), 0.5);

    // An id that matches no item hides the capsule and leaves every title in the secondary colour.
    view.root()->setProperty("selected", QStringLiteral("zzz"));
    view.settle();
    EXPECT_FALSE(capsule->isVisible());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(prop(child(segment(i), "segmentTitle"), "color").value<QColor>(), Palette::secondary());
}

TEST_F(Views, HubEmptyAndGroup)
{
    QuickView single(m_services, 
        QStringLiteral("HubEmpty { width: 300; symbol: \"tray.full.fill\"; title: \"Nothing here\" }"));
    ASSERT_TRUE(single.error().isEmpty()) << single.error().toStdString();
    EXPECT_EQ(prop(single.find(QStringLiteral("emptyTitle")), "text").toString(),
              QStringLiteral("Nothing here"));
    // Without a subtitle, the subtitle item is hidden and the view is 42 points tall.
    EXPECT_FALSE(single.find(QStringLiteral("emptySubtitle"))->isVisible());
    EXPECT_EQ(single.root()->height(), 42);

    // 40 repetitions of "words " make a 240-character subtitle, far wider than two lines at 220
    // points.
    QuickView wrapped(m_services, 
        QStringLiteral(
            "HubEmpty { width: 220; symbol: \"tray.full.fill\"; title: \"Nothing\"; subtitle: \"%1\" }")
            .arg(QStringLiteral("words ").repeated(40)));
    QQuickItem* subtitle = wrapped.find(QStringLiteral("emptySubtitle"));
    EXPECT_TRUE(subtitle->isVisible());
    // The subtitle wraps to two lines at most, then reports itself truncated.
    EXPECT_EQ(prop(subtitle, "lineCount").toInt(), 2) << "wraps to two lines, then is cut";
    EXPECT_TRUE(prop(subtitle, "truncated").toBool());

    // The group sits inside a 320 × 120 Item so that parent.width resolves to 320.
    QuickView group(m_services, QStringLiteral(
        "Item { width: 320; height: 120; HubGroup { objectName: \"group\"; width: parent.width; spacing: 0;"
        " Rectangle { width: 10; height: 20 } Rectangle { width: 10; height: 30 } } }"));
    QQuickItem* card = group.find(QStringLiteral("groupCard"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->width(), 320);
    // 20 + 30 = 50, with spacing 0 adding nothing between the two rectangles.
    EXPECT_EQ(card->height(), 50) << "children stacked with no gap";
    EXPECT_EQ(prop(card, "radius").toDouble(), 14);
    EXPECT_EQ(prop(card, "color").value<QColor>().rgba(), Palette::fill3().rgba());
}

TEST_F(Views, GlassFollowsIncreaseContrast)
{
    QuickView field(m_services, 
        QStringLiteral("HubField { width: 240; symbol: \"plus.circle.fill\"; tint: Colors.accent }"));
    ASSERT_TRUE(field.error().isEmpty()) << field.error().toStdString();
    EXPECT_EQ(field.root()->height(), 32);
    QQuickItem* surface = field.find(QStringLiteral("fieldSurface"));
    // At default contrast the field surface uses fill3.
    EXPECT_EQ(prop(surface, "color").value<QColor>().rgba(), Palette::fill3().rgba());
    // Turning on increased contrast switches the live surface to fill2 without reloading the view.
    m_settings.set(false, true, false);
    EXPECT_TRUE(m_services.accessibility().increaseContrast());
    EXPECT_EQ(prop(surface, "color").value<QColor>().rgba(), Palette::fill2().rgba());
    EXPECT_EQ(prop(field.find(QStringLiteral("fieldSymbol")), "name").toString(),
              QStringLiteral("plus.circle.fill"));

    QuickView pill(m_services, QStringLiteral("GlassPill { title: \"Open\" }"));
    EXPECT_EQ(pill.root()->height(), 30);
    // With no symbol set, the pill hides its symbol item and is 30 points tall.
    EXPECT_FALSE(pill.find(QStringLiteral("pillSymbol"))->isVisible());
    EXPECT_EQ(prop(pill.root(), "foreground").value<QColor>(), QColor(Qt::white));
    QuickView accent(m_services, QStringLiteral("GlassPill { title: \"Allow\"; tint: Colors.accent }"));
    // With an accent tint the foreground becomes ink; without a tint it is white.
    EXPECT_EQ(prop(accent.root(), "foreground").value<QColor>(), Palette::ink());
}

TEST_F(Views, AppIconBadge)
{
    struct Row {
        const char* name;
        QString body;
        bool badge;
        double diameter;
    };
    // A badge shows only for a status other than Idle. Its diameter is 0.44 of the icon size but
    // never below 11, so size 20 gives 11 (not 8.8) and size 40 gives 17.6.
    const Row rows[] = {
        {"no badge", QStringLiteral("AppIconView { size: 20 }"), false, 0},
        {"idle", QStringLiteral("AppIconView { size: 20; badge: AgentStatus.Idle }"), false, 0},
        {"working at 20", QStringLiteral("AppIconView { size: 20; badge: AgentStatus.Working }"), true, 11},
        {"done at 40", QStringLiteral("AppIconView { size: 40; badge: AgentStatus.Done }"), true, 17.6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QuickView view(m_services, row.body);
        ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
        QQuickItem* badge = view.find(QStringLiteral("appBadge"));
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->isVisible(), row.badge);
        if (row.badge) {
            EXPECT_NEAR(prop(badge, "size").toDouble(), row.diameter, 1e-9);
        }
        // No icon is given in any row, so the placeholder is visible every time.
        EXPECT_TRUE(view.find(QStringLiteral("appIconPlaceholder"))->isVisible());
    }
}

TEST_F(Views, WaveformBarsLookLikeRoundedRectanglesInARow)
{
    // The bars are one picture now; they were five rounded Rectangles in a
    // centred Row, and must look the same, on whole and fractional places.
    struct Case {
        QPointF at;
        double height;
        bool playing;
        double time;
    };
    // The cases mix whole and fractional positions, three heights, still and playing bars, and
    // times from 0 up to 123.456.
    const Case cases[] = {
        {{7, 3}, 14, false, 0},      {{7.3, 3.6}, 18, false, 0},   {{7, 3}, 14, true, 1.37},
        {{6.5, 2.5}, 12, true, 7.5}, {{7.7, 3.2}, 18, true, 11.1}, {{7.3, 3.6}, 20, true, 123.456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("at %1,%2 height %3 playing %4 time %5")
                         .arg(c.at.x())
                         .arg(c.at.y())
                         .arg(c.height)
                         .arg(c.playing)
                         .arg(c.time)
                         .toStdString());
        // The reference heights come from WidgetRules and are printed with 17 significant digits,
        // so the QML real parses back to the same double.
        QStringList heights;
        for (int i = 0; i < 5; ++i)
            heights << QString::number(WidgetRules::waveformBarHeight(i, c.height, c.playing, false, c.time),
                                       'g', 17);
        // Five 3-point rectangles with 2 points between them span 5 × 3 + 4 × 2 = 23 points, which
        // is why both boxes are 23 wide.
        QuickView reference(
            m_services,
            QStringLiteral("Item { width: 40; height: 30; Item { x: %1; y: %2; width: 23; height: %3; "
                           "Row { anchors.centerIn: parent; spacing: 2; Repeater { model: [%4]; "
                           "Rectangle { required property real modelData; "
                           "anchors.verticalCenter: parent.verticalCenter; width: 3; "
                           "height: modelData; radius: 1.5; color: \"#ff4f8b\" } } } } }")
                .arg(c.at.x())
                .arg(c.at.y())
                .arg(c.height)
                .arg(heights.join(QLatin1Char(','))),
            {}, QSize(40, 30));
        QuickView bars(
            m_services,
            QStringLiteral("Item { width: 40; height: 30; Waveform { x: %1; y: %2; width: 23; height: %3; "
                           "waveHeight: %3; playing: %4; color: \"#ff4f8b\" } }")
                .arg(c.at.x())
                .arg(c.at.y())
                .arg(c.height)
                .arg(c.playing ? QStringLiteral("true") : QStringLiteral("false")),
            {}, QSize(40, 30));
        ASSERT_TRUE(reference.error().isEmpty()) << reference.error().toStdString();
        ASSERT_TRUE(bars.error().isEmpty()) << bars.error().toStdString();
        // The time is set on the inner waveformBars item, so it draws the same phase as the
        // reference heights.
        bars.find(QStringLiteral("waveformBars"))->setProperty("time", c.time);
        // Both grabs are converted to ARGB32 so that pixel() compares values in a single format.
        const QImage want = reference.grab().convertToFormat(QImage::Format_ARGB32);
        const QImage got = bars.grab().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(got.size(), want.size());
        int differing = 0;
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                differing += want.pixel(x, y) != got.pixel(x, y);
        // Every pixel must match exactly, with no tolerance.
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(Views, WaveformAndElapsedAndMarquee)
{
    QuickView still(m_services,
                    QStringLiteral("Waveform { waveHeight: 20; playing: false; color: \"white\" }"));
    ASSERT_TRUE(still.error().isEmpty()) << still.error().toStdString();
    // The width is 23: five bars 3 wide with gaps of 2.
    EXPECT_EQ(still.root()->width(), 23);
    auto* stillBars = qobject_cast<WaveformBars*>(still.find(QStringLiteral("waveformBars")));
    ASSERT_TRUE(stillBars);
    // Still bars are 20 / 5 = 4 high.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(stillBars->barHeight(i), 4);
    EXPECT_FALSE(stillBars->moving()) << "still bars need no clock";
    // Drawn: five bars 3 wide, 2 apart, 4 high in the middle of the 20.
    const QImage picture = still.grab();
    // These collect the columns and rows of every pixel brighter than mid-grey, which are the
    // white bars on a dark background.
    std::set<int> columns, rows;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) > 128) {
                columns.insert(x);
                rows.insert(y);
            }
    EXPECT_EQ(columns, (std::set<int>{0, 1, 2, 5, 6, 7, 10, 11, 12, 15, 16, 17, 20, 21, 22}));
    // A 4-point bar centred in 20 points starts at (20 − 4) / 2 = 8, so it covers rows 8 to 11.
    EXPECT_EQ(rows, (std::set<int>{8, 9, 10, 11}));

    // Hidden, the clock stands still and the bars show the phase they are given.
    QuickView phase(m_services, QStringLiteral("Waveform { waveHeight: 20; playing: true; visible: false; time: 1.25 }"));
    ASSERT_TRUE(phase.error().isEmpty()) << phase.error().toStdString();
    auto* bars = qobject_cast<WaveformBars*>(phase.find(QStringLiteral("waveformBars")));
    ASSERT_TRUE(bars);
    EXPECT_FALSE(bars->moving());
    // The times include one 1/30 s step and a far-off 7.5, and the hidden bars must match
    // WidgetRules exactly at each one.
    for (double t : {1.25, 1.25 + 1.0 / 30, 7.5}) {
        phase.root()->setProperty("time", t);
        for (int i = 0; i < 5; ++i)
            EXPECT_DOUBLE_EQ(bars->barHeight(i), WidgetRules::waveformBarHeight(i, 20, true, false, t))
                << "bar " << i << " at " << t;
    }
    // Shown, the bars move from the wall clock's phase; paused, they stop.
    phase.root()->setVisible(true);
    // Once shown and playing, the bars run, and their time jumps past the 7.5 that was last set.
    EXPECT_TRUE(bars->moving());
    EXPECT_GT(bars->time(), 7.5) << "the phase comes from the wall clock";
    // Setting playing to false stops the bars even while they are visible.
    phase.root()->setProperty("playing", false);
    EXPECT_FALSE(bars->moving());

    // 4725 − 1000 = 3725 s, which is 1 h 2 min 5 s, giving "1:02:05".
    QuickView elapsed(m_services, QStringLiteral(
        "AgentElapsed { hasSession: true; status: AgentStatus.Working; live: false; startedAt: 1000; now: 4725 }"));
    EXPECT_EQ(prop(elapsed.root(), "text").toString(), QStringLiteral("1:02:05"));
    // A Done status replaces the time with "Done" in green.
    elapsed.root()->setProperty("status", int(QmlAgentStatus::Done));
    EXPECT_EQ(prop(elapsed.root(), "text").toString(), QStringLiteral("Done"));
    EXPECT_EQ(prop(elapsed.root(), "color").value<QColor>(), Palette::green());
    // Without a session the view hides itself and takes no width.
    elapsed.root()->setProperty("hasSession", false);
    EXPECT_FALSE(elapsed.root()->isVisible());
    EXPECT_EQ(elapsed.root()->width(), 0);

    const QString longText = QStringLiteral("A rather long song title that does not fit");
    QuickView marquee(m_services, QStringLiteral("MarqueeText { width: 120; size: 12.5; text: \"%1\" }").arg(longText));
    // 17 is the same height that marqueeHeight gives for size 12.5.
    EXPECT_EQ(marquee.root()->height(), 17);
    // The title is wider than 120 points, so the scrolling strip shows and the static text is
    // hidden.
    EXPECT_TRUE(marquee.find(QStringLiteral("marqueeStrip"))->isVisible());
    EXPECT_FALSE(marquee.find(QStringLiteral("marqueeStatic"))->isVisible());
    // Under reduced motion the static copy shows instead, cut with an ellipsis.
    m_settings.set(true, false, false);
    EXPECT_FALSE(marquee.find(QStringLiteral("marqueeStrip"))->isVisible());
    QQuickItem* cut = marquee.find(QStringLiteral("marqueeStatic"));
    EXPECT_TRUE(cut->isVisible());
    EXPECT_TRUE(prop(cut, "truncated").toBool()) << "cut with an ellipsis under reduced motion";
    // Accessible.name is an attached property, so it is read through QQmlProperty with the item's
    // own QML context. It keeps the full title even when the visible text is cut.
    EXPECT_EQ(
        QQmlProperty::read(marquee.root(), QStringLiteral("Accessible.name"), qmlContext(marquee.root()))
            .toString(),
        longText);
}

TEST_F(Views, SystemGlyphDrawsTheRuneOnlyForBluetooth)
{
    QuickView rune(m_services, QStringLiteral("SystemGlyph { name: \"bluetooth\"; size: 10 }"));
    ASSERT_TRUE(rune.error().isEmpty()) << rune.error().toStdString();
    EXPECT_TRUE(rune.find(QStringLiteral("glyphRune"))->isVisible());
    // At size 10 the rune's frame is 10.5 × 11.5 with a 1.4 line, the same values as
    // bluetoothFrame and bluetoothLineWidth.
    EXPECT_NEAR(rune.root()->implicitWidth(), 10.5, 1e-9);
    EXPECT_NEAR(rune.root()->implicitHeight(), 11.5, 1e-9);
    EXPECT_NEAR(prop(rune.find(QStringLiteral("glyphRune")), "lineWidth").toDouble(), 1.4, 1e-9);

    // Names are matched case-sensitively: "Bluetooth" draws no rune, and its image source stays
    // empty.
    QuickView capital(m_services, QStringLiteral("SystemGlyph { name: \"Bluetooth\"; size: 10 }"));
    EXPECT_FALSE(capital.find(QStringLiteral("glyphRune"))->isVisible());
    EXPECT_EQ(prop(capital.find(QStringLiteral("glyphImage")), "source").toUrl(), QUrl())
        << "unknown names draw nothing";

    QuickView bell(m_services, QStringLiteral("SystemGlyph { name: \"bell.fill\"; size: 16; color: Colors.sun }"));
    // The view is settled for 100 ms before the grab, and the centre pixel is then checked for the
    // sun tint.
    bell.settle(100);
    const QImage image = bell.grab();
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    EXPECT_EQ(centre.red(), 255);
    EXPECT_NEAR(centre.green(), 146, 2);
}

TEST_F(Views, ContentPresenceHidesAfterItsRemoval)
{
    QuickView view(m_services, 
        QStringLiteral("ContentPresence { width: 40; height: 20; Rectangle { width: 40; height: 20 } }"));
    ASSERT_TRUE(view.error().isEmpty()) << view.error().toStdString();
    EXPECT_TRUE(view.root()->isVisible());
    // Clearing shown keeps the view visible while the removal transition runs.
    view.root()->setProperty("shown", false);
    EXPECT_TRUE(view.root()->isVisible()) << "visible while the removal plays";
    // The wait is the content removal duration plus a 200 ms margin, after which the view must be
    // hidden.
    view.settle(int(m_services.motion().content().remove.duration) + 200);
    EXPECT_FALSE(view.root()->isVisible());
    // Showing it again makes it visible at once, starting near a scale of 0.94.
    view.root()->setProperty("shown", true);
    EXPECT_TRUE(view.root()->isVisible());
    EXPECT_NEAR(view.root()->scale(), 0.94, 0.02) << "grows in from 94 %";
}

TEST_F(Views, CompactGlyphs)
{
    // 1000 − 246 = 754 s, giving "12:34" in orange.
    QuickView countdown(m_services, QStringLiteral("CompactCountdown { live: false; endsAt: 1000; now: 246 }"));
    ASSERT_TRUE(countdown.error().isEmpty()) << countdown.error().toStdString();
    EXPECT_EQ(prop(countdown.root(), "text").toString(), QStringLiteral("12:34"));
    EXPECT_EQ(prop(countdown.root(), "color").value<QColor>(), Palette::orange());
    // A paused remainder of 65 s overrides the clock and shows "1:05" in the secondary colour.
    countdown.root()->setProperty("pausedRemaining", 65);
    EXPECT_EQ(prop(countdown.root(), "text").toString(), QStringLiteral("1:05"));
    EXPECT_EQ(prop(countdown.root(), "color").value<QColor>().rgba(), Palette::secondary().rgba());

    // 90 s before the start shows "2m", so the minutes are rounded up.
    QuickView meeting(m_services, QStringLiteral("MeetingCountdown { live: false; startsAt: 1090; now: 1000 }"));
    EXPECT_EQ(prop(meeting.root(), "text").toString(), QStringLiteral("2m"));
    // With 10 s left the label is "1m", turning red at one minute or less.
    meeting.root()->setProperty("now", 1080);
    EXPECT_EQ(prop(meeting.root(), "text").toString(), QStringLiteral("1m"));
    EXPECT_EQ(prop(meeting.root(), "color").value<QColor>(), Palette::red());
    // On the disc the colour becomes ink, whatever the time left.
    meeting.root()->setProperty("isOnDisc", true);
    EXPECT_EQ(prop(meeting.root(), "color").value<QColor>(), Palette::ink());

    // A short break draws the cup instead of the tree, at 12 points for a size of 20.
    QuickView cup(m_services, QStringLiteral("FocusTreeGlyph { phase: FocusPhase.ShortBreak; size: 20 }"));
    EXPECT_TRUE(cup.find(QStringLiteral("breakCup"))->isVisible());
    EXPECT_FALSE(cup.find(QStringLiteral("focusTree"))->isVisible());
    EXPECT_EQ(prop(cup.find(QStringLiteral("breakCup")), "size").toDouble(), 12);
}

} // namespace

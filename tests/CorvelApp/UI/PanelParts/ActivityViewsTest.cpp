// The focus, break and meeting activities offscreen in each of their states,
// with demonstration facts; CORVEL_RENDER_DIR=<folder> writes their PNGs.
#include "QuickRender.h"

#include "ManualDelays.h"

#include "Modules/Focus/FocusSession.h"
#include "Modules/Integrations/CalendarNext.h"
#include "UI/Kit/Tokens/Palette.h"
#include "UI/PanelParts/Common/HoldBox.h"
#include "UI/PanelParts/Focus/FocusActivityModel.h"
#include "UI/PanelParts/Meeting/MeetingActivityModel.h"

#include <QQmlProperty>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <chrono>

// Renders the focus, break and meeting activity components offscreen and checks their text,
// colours, visible buttons, geometry and taps against hand-built facts. Each fixture loads an
// inline QML snippet into a QuickView, then gives the activity's model test doubles for its
// delays, actions and fact source, so time and callbacks stay under the test's control. Taps are
// logged by action name in `called`, and ManualDelays replaces real timers, so armed and held
// states change only when a test advances it. The plugin imports register the statically linked
// QML modules that the snippets import.
Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)

// Readable failures: QString values print as their text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using namespace std::chrono_literals;
using corvel::test::QuickView;

// Reads `shownText` when the item has that property and falls back to `text`; QObject::property
// returns an invalid QVariant for an unknown name, which is what the check below relies on.
QString text(const QQuickItem* item)
{
    // A failed lookup yields a marker string, so the EXPECT_EQ message names the problem instead
    // of the test dereferencing null.
    if (!item)
        return QStringLiteral("<missing>");
    const QVariant shown = item->property("shownText");
    return shown.isValid() ? shown.toString() : item->property("text").toString();
}

// A missing item and a hidden one both count as not shown, so a table can list only the buttons it
// expects.
bool shows(const QuickView& view, const char* name)
{
    const QQuickItem* item = view.find(QString::fromLatin1(name));
    return item && item->isVisible();
}

// QTest mouse events take window coordinates, so the item's centre is mapped to the scene; the
// item must not be null.
QPoint centreOf(const QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// A tag whose label, "Study", is expected to become the activity title when the facts name it as
// the current tag.
FocusFacts::Tag study()
{
    return {QStringLiteral("t-study"), QStringLiteral("Study"), QStringLiteral("teal"), false};
}

// The baseline most rows start from: a running 25-minute focus timer with 1450 s left, read as
// 24:10, 50 s elapsed, pausable, and needing a confirming tap to stop.
FocusFacts timerSession()
{
    FocusFacts f;
    f.phase = FocusSession::Phase::focus;
    f.running = true;
    f.plannedSeconds = 25 * 60;
    f.remaining = 24 * 60 + 10;
    f.elapsed = 50;
    f.stage = 3;
    f.canPause = true;
    f.stopNeedsConfirm = true;
    return f;
}

// Gives each test a service kit, a FocusSession handed to QML as `session`, a manual clock and a
// log of the actions the view fired.
class ActivityViews : public ::testing::Test {
protected:
    corvel::test::TestKit kit;
    FocusSession session;
    // Stands in for the model's timers; the armed give-up and the hold advance only through its
    // advance calls.
    corvel::test::ManualDelays delays;
    // Each action lambda appends its name here, so tests compare the exact sequence and count of
    // fired actions.
    QStringList called;

    // A focus activity under a 185 x 32 notch, its clock stopped, drawing `facts`.
    std::unique_ptr<QuickView> focusView(const char* type, const FocusFacts& facts, double notchHeight = 32)
    {
        // The view is notch plus 124 tall for BreakActivity, whose breathing guide must fit
        // between its top row and its skip button, and notch plus 84 otherwise; the window is
        // always notch plus 124 so either fits. With the default 32 the focus activity is 116
        // tall.
        auto view = std::make_unique<QuickView>(
            *kit.services,
            QStringLiteral("import Quelby.PanelParts\n%1 { metrics.notch: Qt.size(185, %2); width: implicitWidth; "
                           "height: %3; live: false }")
                .arg(QString::fromLatin1(type))
                .arg(notchHeight)
                .arg(notchHeight + (QString::fromLatin1(type) == QLatin1String("BreakActivity") ? 124 : 84)),
            QVariantMap{{QStringLiteral("session"), QVariant::fromValue(&session)}}, QSize(408, int(notchHeight) + 124));
        // EXPECT rather than ASSERT, since gtest's ASSERT macros only compile in functions
        // returning void; a view that failed to load is handed back before any model wiring.
        EXPECT_EQ(view->error(), QStringLiteral(""));
        if (!view->root())
            return view;
        // The activity exposes its model as the root's `parts` property; the fixture swaps in its
        // own clock and actions so nothing runs on wall time or reaches the real session.
        auto* parts = view->root()->property("parts").value<FocusActivityModel*>();
        parts->setDelays(&delays);
        // The lambdas log togglePause, cancel, finish, stop and skip; the tests below tie give up
        // to "stop", pause to "togglePause" and the break's skip button to "skip".
        parts->setActions({[this] { called << QStringLiteral("togglePause"); }, [this] { called << QStringLiteral("cancel"); },
                           [this] { called << QStringLiteral("finish"); }, [this] { called << QStringLiteral("stop"); },
                           [this] { called << QStringLiteral("skip"); }});
        // The source ignores the time point it is given and returns the same captured facts each
        // time, freezing the view in one state until a test installs another source.
        parts->setSource([facts](FocusFacts::TimePoint) { return facts; });
        view->settle(400);
        return view;
    }
    // For tests that replace the fact source after the view exists; the root must have loaded.
    FocusActivityModel* partsOf(const QuickView& view)
    {
        return view.root()->property("parts").value<FocusActivityModel*>();
    }
};

// With a tag named, the title is the tag's label; 1500 planned seconds read "25 minute session"
// and 1450 remaining read "24:10".
TEST_F(ActivityViews, FocusTimerSessionWithATag)
{
    FocusFacts f = timerSession();
    f.tagID = study().id;
    f.activeTags = {study()};
    auto view = focusView("FocusActivity", f);
    EXPECT_EQ(text(view->find(QStringLiteral("activityTitle"))), QStringLiteral("Study"));
    EXPECT_EQ(text(view->find(QStringLiteral("activitySubtitle"))), QStringLiteral("25 minute session"));
    EXPECT_TRUE(shows(*view, "activityDot"));
    EXPECT_EQ(text(view->find(QStringLiteral("focusClock"))), QStringLiteral("24:10"));
    EXPECT_EQ(view->find(QStringLiteral("focusClock"))->property("color").value<QColor>(), Palette::focus());
    EXPECT_EQ(view->root()->property("spoken").toString(), QStringLiteral("Focus session"));
    // Pause and give up share the row with an 8-point gap.
    QQuickItem* pause = view->find(QStringLiteral("focusPause"));
    QQuickItem* giveUp = view->find(QStringLiteral("focusGiveUp"));
    ASSERT_TRUE(pause && giveUp);
    EXPECT_TRUE(pause->isVisible());
    EXPECT_TRUE(giveUp->isVisible());
    // Two buttons share the 376-point row with an 8-point gap, so each is (376 - 8) / 2 = 184
    // wide.
    EXPECT_DOUBLE_EQ(pause->width(), (376 - 8) / 2.0);
    EXPECT_DOUBLE_EQ(giveUp->x() - (pause->x() + pause->width()), 8);
    EXPECT_FALSE(shows(*view, "focusCancel"));
    EXPECT_FALSE(shows(*view, "focusHold"));
    view->save(QStringLiteral("focus-activity-tagged"));

    // Give up needs a second tap within 3 seconds.
    QTest::mouseClick(&view->window(), Qt::LeftButton, {}, centreOf(giveUp));
    // The first tap only arms the button: its title and coral tint change and no action fires.
    view->settle(60);
    EXPECT_EQ(giveUp->property("title").toString(), QStringLiteral("Tap again to give up"));
    EXPECT_EQ(giveUp->property("tint").value<QColor>(), Palette::coral());
    EXPECT_TRUE(called.isEmpty());
    view->save(QStringLiteral("focus-activity-armed"));
    // Just past the 3-second window the arming lapses and the title returns.
    delays.advance(3.01);
    view->settle(30);
    EXPECT_EQ(giveUp->property("title").toString(), QStringLiteral("Give up")) << "disarmed after 3 s";
    QTest::mouseClick(&view->window(), Qt::LeftButton, {}, centreOf(giveUp));
    // A tap, then another 2 s later, falls inside the window, so exactly one "stop" is logged.
    delays.advance(2);
    QTest::mouseClick(&view->window(), Qt::LeftButton, {}, centreOf(giveUp));
    EXPECT_EQ(called, QStringList{QStringLiteral("stop")});
    // Pause acts on a single tap, with no confirming step.
    QTest::mouseClick(&view->window(), Qt::LeftButton, {}, centreOf(pause));
    EXPECT_EQ(called, (QStringList{QStringLiteral("stop"), QStringLiteral("togglePause")}));
}

TEST_F(ActivityViews, FocusStates)
{
    // One row per state: the facts to draw, the expected title, subtitle and clock text, the only
    // buttons that may be visible, and the spoken label.
    struct Row {
        const char* name;
        FocusFacts facts;
        const char* title;
        const char* subtitle;
        const char* clock;
        std::vector<const char*> buttons;
        const char* spoken;
    };
    std::vector<Row> rows;
    {
        FocusFacts f = timerSession();
        // Four seconds in with canCancelFree set: 1496 s remaining reads "24:56", and cancel is
        // the only button.
        f.canCancelFree = true;
        f.remaining = 25 * 60 - 4;
        rows.push_back({"first seconds", f, "Focus session", "25 minute session", "24:56", {"focusCancel"},
                        "Focus session"});
    }
    {
        FocusFacts f = timerSession();
        // A nonzero `paused` marks the session as paused; 600 s remaining reads "10:00", the
        // subtitle becomes "Paused" and resume replaces pause.
        f.paused = 600;
        f.remaining = 600;
        rows.push_back({"paused", f, "Focus session", "Paused", "10:00", {"focusResume", "focusGiveUp"},
                        "Focus session, paused"});
    }
    {
        FocusFacts f = timerSession();
        f.stopwatch = true;
        // In stopwatch mode the clock shows elapsed time: 3725 s is 1 h, 2 min, 5 s, so "1:02:05",
        // with finish in place of pause.
        f.elapsed = 3725;
        f.plannedSeconds = 0;
        rows.push_back({"stopwatch", f, "Focus session", "Stopwatch", "1:02:05", {"focusFinish", "focusGiveUp"},
                        "Focus session"});
    }
    {
        FocusFacts f = timerSession();
        // Strict with no pause left leaves hold-to-give-up as the only control.
        f.canPause = false;
        f.strict = true;
        f.stage = 6;
        rows.push_back({"strict, pause used", f, "Focus session", "25 minute session", "24:10", {"focusHold"},
                        "Focus session"});
    }
    // Every focus control; each must be visible exactly when its row lists it, so an unexpected
    // extra button fails the row.
    const char* all[] = {"focusResume", "focusCancel", "focusFinish", "focusPause", "focusGiveUp", "focusHold"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto view = focusView("FocusActivity", row.facts);
        EXPECT_EQ(text(view->find(QStringLiteral("activityTitle"))), QString::fromUtf8(row.title));
        EXPECT_EQ(text(view->find(QStringLiteral("activitySubtitle"))), QString::fromUtf8(row.subtitle));
        EXPECT_EQ(text(view->find(QStringLiteral("focusClock"))), QString::fromUtf8(row.clock));
        EXPECT_EQ(view->root()->property("spoken").toString(), QString::fromUtf8(row.spoken));
        for (const char* name : all) {
            // Names are compared as string_view, because the same text in two literals may sit at
            // different addresses.
            const bool listed = std::find_if(row.buttons.begin(), row.buttons.end(), [&](const char* b) {
                                    return std::string_view(b) == name;
                                }) != row.buttons.end();
            EXPECT_EQ(shows(*view, name), listed) << name;
        }
        // A lone button must sit flush with the row's trailing edge at x + width = 376 and be
        // between 132 and 200 wide.
        if (row.buttons.size() == 1) {
            // A lone button sits at the trailing edge, 132 to 200 points wide.
            QQuickItem* only = view->find(QString::fromUtf8(row.buttons.front()));
            EXPECT_GE(only->width(), 132);
            EXPECT_LE(only->width(), 200);
            EXPECT_DOUBLE_EQ(only->x() + only->width(), 376);
        }
        // Only rows with nonzero `paused` check the greyed clock and the half-transparent plant.
        if (row.facts.paused) {
            EXPECT_EQ(view->find(QStringLiteral("focusClock"))->property("color").value<QColor>(), Palette::secondary());
            EXPECT_DOUBLE_EQ(view->find(QStringLiteral("focusPlant"))->opacity(), 0.5);
        }
        // The PNG name comes from the row name: spaces become hyphens, then commas are dropped, so
        // "strict, pause used" gives "focus-activity-strict-pause-used".
        view->save(QStringLiteral("focus-activity-%1").arg(QString::fromLatin1(row.name)
                                                                     .replace(QLatin1Char(' '), QLatin1Char('-'))
                                                                     .remove(QLatin1Char(','))));
    }
}

// Strict sessions give up through a press held for 2 s; a short press, or one that drifts too far,
// must not fire.
TEST_F(ActivityViews, HoldToGiveUpNeedsTheWholeTwoSeconds)
{
    FocusFacts f = timerSession();
    f.strict = true;
    auto view = focusView("FocusActivity", f);
    QQuickItem* hold = view->find(QStringLiteral("focusHold"));
    ASSERT_TRUE(hold && hold->isVisible());
    // The capsule's fill on the test's clock.
    double now = 100;
    HoldBox box;
    box.setTime([&] { return now; }, &delays);
    hold->setProperty("hold", QVariant::fromValue(&box));
    const QPoint at = centreOf(hold);

    QTest::mousePress(&view->window(), Qt::LeftButton, {}, at);
    now += 1.5;
    delays.advance(1.5);
    // Fill is held time over the 2-second target: 1.5 / 2 = 0.75.
    box.advance();
    EXPECT_NEAR(box.progress(), 0.75, 1e-9);
    view->settle(30);
    view->save(QStringLiteral("focus-activity-holding"));
    // Releasing at 1.5 s ends the hold; advancing a further second proves that no delayed action
    // is still pending.
    QTest::mouseRelease(&view->window(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(box.holding());
    delays.advance(1);
    EXPECT_TRUE(called.isEmpty()) << "lifting after 1.5 s gives nothing up";

    // Moving more than 40 points cancels the hold.
    QTest::mousePress(&view->window(), Qt::LeftButton, {}, at);
    // A 45-point drift exceeds the 40-point limit, so even 2.5 s of holding afterwards fires
    // nothing.
    QTest::mouseMove(&view->window(), at + QPoint(45, 0));
    delays.advance(2.5);
    EXPECT_FALSE(box.holding());
    QTest::mouseRelease(&view->window(), Qt::LeftButton, {}, at + QPoint(45, 0));
    EXPECT_TRUE(called.isEmpty());

    // An unbroken 2-second press gives up once.
    QTest::mousePress(&view->window(), Qt::LeftButton, {}, at);
    // A 30-point drift stays within the limit, and 2 s completes the hold: "stop" is logged once
    // and the fill resets.
    QTest::mouseMove(&view->window(), at + QPoint(30, 0));
    delays.advance(2);
    EXPECT_EQ(called, QStringList{QStringLiteral("stop")});
    EXPECT_FALSE(box.holding()) << "the fill empties";
    QTest::mouseRelease(&view->window(), Qt::LeftButton, {}, at);
    // After release, more time passes and the log still holds a single "stop", so the hold fired
    // only once.
    delays.advance(3);
    EXPECT_EQ(called, QStringList{QStringLiteral("stop")});
}

// No fact source is installed here, so the activity reads the FocusSession given as `session`
// directly.
TEST_F(ActivityViews, FocusActivityFromTheSessionAlone)
{
    // What the app shows today: only the session's phase, end and pause.
    session.setPhase(FocusSession::Phase::focus);
    // The end is 12 min 30 s away; the check accepts any "12:" reading because settling takes real
    // time.
    session.setEndDate(std::chrono::system_clock::now() + 12min + 30s);
    QuickView view(*kit.services,
                   QStringLiteral("import Quelby.PanelParts\nFocusActivity { metrics.notch: Qt.size(185, 32); "
                                  "width: implicitWidth; height: 116; live: false }"),
                   {{QStringLiteral("session"), QVariant::fromValue(&session)}}, QSize(408, 116));
    ASSERT_EQ(view.error(), "");
    view.settle(100);
    EXPECT_TRUE(text(view.find(QStringLiteral("focusClock"))).startsWith(QLatin1String("12:")));
    EXPECT_EQ(text(view.find(QStringLiteral("activityTitle"))), QStringLiteral("Focus session"));
    // Clearing the end date and setting 300 paused seconds is expected to show the paused state:
    // "5:00", "Paused" and resume.
    session.setEndDate(std::nullopt);
    session.setPausedRemaining(300);
    view.settle(100);
    EXPECT_EQ(text(view.find(QStringLiteral("focusClock"))), QStringLiteral("5:00"));
    EXPECT_EQ(text(view.find(QStringLiteral("activitySubtitle"))), QStringLiteral("Paused"));
    EXPECT_TRUE(shows(view, "focusResume"));
}

// A 300-second short break reads "5:00" in the sun colour with the spoken label "Break".
TEST_F(ActivityViews, BreakWithItsBreathingGuide)
{
    FocusFacts f;
    f.phase = FocusSession::Phase::shortBreak;
    f.running = true;
    f.remaining = 300;
    auto view = focusView("BreakActivity", f);
    EXPECT_EQ(text(view->find(QStringLiteral("breakClock"))), QStringLiteral("5:00"));
    EXPECT_EQ(view->find(QStringLiteral("breakClock"))->property("color").value<QColor>(), Palette::sun());
    EXPECT_EQ(view->root()->property("spoken").toString(), QStringLiteral("Break"));
    QQuickItem* guide = view->find(QStringLiteral("breathingGuide"));
    ASSERT_TRUE(guide);
    // The breathing circle's scale and its words depend on the moment the check runs, so they are
    // tested against a range and the two possible phrases.
    const double scale = view->find(QStringLiteral("breathingCircle"))->scale();
    EXPECT_GE(scale, 0.7 - 1e-9);
    EXPECT_LE(scale, 1.0 + 1e-9);
    const QString words = text(view->find(QStringLiteral("breathingWords")));
    EXPECT_TRUE(words == QLatin1String("Breathe in") || words == QLatin1String("Breathe out")) << words.toStdString();
    // The guide sits between the top row and the button.
    QQuickItem* skip = view->find(QStringLiteral("breakSkip"));
    // The guide must start below the 32-point notch row and end above the skip button.
    EXPECT_GT(guide->mapToScene({0, 0}).y(), 32);
    EXPECT_LT(guide->mapToScene({0, guide->height()}).y(), skip->mapToScene({0, 0}).y());
    view->save(QStringLiteral("break-activity"));
    QTest::mouseClick(&view->window(), Qt::LeftButton, {}, centreOf(skip));
    EXPECT_EQ(called, QStringList{QStringLiteral("skip")});

    // The same facts with `paused` set, swapped in as a new source: the clock turns secondary grey
    // and reads "2:00".
    f.paused = 120;
    f.remaining = 120;
    partsOf(*view)->setSource([f](FocusFacts::TimePoint) { return f; });
    view->settle(100);
    EXPECT_EQ(view->find(QStringLiteral("breakClock"))->property("color").value<QColor>(), Palette::secondary());
    EXPECT_EQ(text(view->find(QStringLiteral("breakClock"))), QStringLiteral("2:00"));
    view->save(QStringLiteral("break-activity-paused"));
}

// Meeting fixture: a CalendarNext handed to QML as `calendar`, a log of the links the view asked
// to open, and a count of calendar openings.
class MeetingViews : public ActivityViews {
protected:
    CalendarNext calendar;
    QList<QUrl> opened;
    int calendars = 0;

    std::unique_ptr<QuickView> meetingView(double notchHeight = 32)
    {
        // Meeting views are notch plus 84 tall in a 408-wide window, 116 for the default notch.
        auto view = std::make_unique<QuickView>(
            *kit.services,
            QStringLiteral("import Quelby.PanelParts\nMeetingActivity { metrics.notch: Qt.size(185, %1); "
                           "width: implicitWidth; height: %2; live: false }")
                .arg(notchHeight)
                .arg(notchHeight + 84),
            QVariantMap{{QStringLiteral("calendar"), QVariant::fromValue(&calendar)}}, QSize(408, int(notchHeight) + 84));
        EXPECT_EQ(view->error(), QStringLiteral(""));
        auto* parts = view->root()->property("parts").value<MeetingActivityModel*>();
        // The first opener records each join link and returns true; the second counts requests to
        // open the calendar.
        parts->setOpeners(
            [this](const QUrl& url) {
                opened << url;
                return true;
            },
            [this] { ++calendars; });
        // Pins the model's clock to wall time in seconds, matching the system_clock times used in
        // each event's start.
        parts->setNow(double(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
        view->settle(120);
        return view;
    }
    // A 30-minute event starting `fromNow` away, coloured plum and holding `link` if given; a
    // negative offset gives a meeting already under way.
    CalendarNext::Event meeting(std::chrono::seconds fromNow, std::optional<QUrl> link)
    {
        CalendarNext::Event e;
        e.id = QStringLiteral("m1");
        e.title = QStringLiteral("Design sync");
        e.start = std::chrono::system_clock::now() + fromNow;
        e.end = e.start + 30min;
        e.color = Palette::plum();
        e.link = std::move(link);
        e.calendar = QStringLiteral("Work");
        return e;
    }
};

TEST_F(MeetingViews, WithALinkJoins)
{
    // A linked meeting 250 s away, about 4.2 minutes, is expected to show the video symbol, "in
    // 5m" in the event's colour and a plum "Join".
    calendar.setEvents({meeting(250s, QUrl(QStringLiteral("https://meet.example/design-sync")))});
    auto view = meetingView();
    EXPECT_EQ(text(view->find(QStringLiteral("activityTitle"))), QStringLiteral("Design sync"));
    EXPECT_TRUE(text(view->find(QStringLiteral("activitySubtitle"))).contains(QLatin1String(" to ")));
    EXPECT_EQ(view->find(QStringLiteral("meetingSymbol"))->property("name").toString(), QStringLiteral("video.fill"));
    EXPECT_EQ(text(view->find(QStringLiteral("meetingTime"))), QStringLiteral("in 5m"));
    EXPECT_EQ(view->find(QStringLiteral("meetingTime"))->property("color").value<QColor>(), Palette::plum());
    QQuickItem* join = view->find(QStringLiteral("meetingJoin"));
    EXPECT_EQ(join->property("title").toString(), QStringLiteral("Join"));
    EXPECT_EQ(join->property("tint").value<QColor>(), Palette::plum());
    EXPECT_DOUBLE_EQ(join->x() + join->width(), 376) << "a lone button at the trailing edge";
    view->save(QStringLiteral("meeting-activity-link"));
    QTest::mouseClick(&view->window(), Qt::LeftButton, {}, centreOf(join));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://meet.example/design-sync"))});
    EXPECT_EQ(calendars, 0);
}

TEST_F(MeetingViews, RefusesAnUnsafeLink)
{
    // A file: link must be refused: the join tap neither opens the URL nor falls back to the
    // calendar.
    calendar.setEvents({meeting(250s, QUrl(QStringLiteral("file:///usr/bin/xterm")))});
    auto view = meetingView();
    QTest::mouseClick(&view->window(), Qt::LeftButton, {}, centreOf(view->find(QStringLiteral("meetingJoin"))));
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(calendars, 0) << "refused with no action at all";
}

TEST_F(MeetingViews, WithoutALinkOpensTheCalendar)
{
    // Without a link the button reads "Open" with no tint and opens the calendar; 50 s away reads
    // "in 1m" in red rather than the event colour.
    calendar.setEvents({meeting(50s, std::nullopt)});
    auto view = meetingView();
    EXPECT_EQ(view->find(QStringLiteral("meetingSymbol"))->property("name").toString(), QStringLiteral("calendar"));
    EXPECT_EQ(text(view->find(QStringLiteral("meetingTime"))), QStringLiteral("in 1m"));
    EXPECT_EQ(view->find(QStringLiteral("meetingTime"))->property("color").value<QColor>(), Palette::red());
    QQuickItem* open = view->find(QStringLiteral("meetingJoin"));
    EXPECT_EQ(open->property("title").toString(), QStringLiteral("Open"));
    EXPECT_FALSE(open->property("tint").value<QColor>().isValid());
    view->save(QStringLiteral("meeting-activity-no-link"));
    QTest::mouseClick(&view->window(), Qt::LeftButton, {}, centreOf(open));
    EXPECT_EQ(calendars, 1);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(MeetingViews, StartedMeetingReadsNow)
{
    // Started 3 minutes ago and still running, the meeting reads "Now" in red.
    calendar.setEvents({meeting(-180s, QUrl(QStringLiteral("zoommtg://zoom.us/join?confno=1")))});
    auto view = meetingView();
    EXPECT_EQ(text(view->find(QStringLiteral("meetingTime"))), QStringLiteral("Now"));
    EXPECT_EQ(view->find(QStringLiteral("meetingTime"))->property("color").value<QColor>(), Palette::red());
    view->save(QStringLiteral("meeting-activity-now"));
}

// With no events the title is "No meeting", the second line, time and button are hidden, and the
// symbol falls back to the calendar in the accent colour.
TEST_F(MeetingViews, NoMeetingAtAll)
{
    auto view = meetingView();
    EXPECT_EQ(text(view->find(QStringLiteral("activityTitle"))), QStringLiteral("No meeting"));
    EXPECT_FALSE(shows(*view, "activitySecondLine"));
    EXPECT_EQ(view->find(QStringLiteral("meetingSymbol"))->property("name").toString(), QStringLiteral("calendar"));
    EXPECT_EQ(view->find(QStringLiteral("meetingSymbol"))->property("color").value<QColor>(), Palette::accent());
    EXPECT_FALSE(shows(*view, "meetingTime"));
    EXPECT_FALSE(shows(*view, "meetingJoin"));
    view->save(QStringLiteral("meeting-activity-none"));
}

// Both activities must keep their contents inside a 24-point notch row.
TEST_F(MeetingViews, ShortNotchKeepsTheRowInside)
{
    // The usual desktop without a notch: a 24-point virtual notch. The symbol
    // stays centred on the row, and the focus plant is fitted to it.
    calendar.setEvents({meeting(250s, QUrl(QStringLiteral("https://meet.example/x")))});
    auto view = meetingView(24);
    QQuickItem* symbol = view->find(QStringLiteral("meetingSymbol"));
    // The symbol's centre sits at half the row height, 24 / 2 = 12, within half a point.
    EXPECT_NEAR(symbol->mapToScene(QPointF(symbol->width() / 2, symbol->height() / 2)).y(), 12, 0.5);
    view->save(QStringLiteral("meeting-activity-short-notch"));

    auto focus = focusView("FocusActivity", timerSession(), 24);
    QQuickItem* plant = focus->find(QStringLiteral("focusPlant"));
    const QRectF box = plant->mapRectToScene(QRectF(0, 0, plant->width(), plant->height()));
    // The plant is scaled to 22 points and placed between y 1 and 23, leaving a point above and
    // below within the 24-point row.
    EXPECT_NEAR(box.height(), 22, 0.01);
    EXPECT_GE(box.top(), 1 - 0.01);
    EXPECT_LE(box.bottom(), 23 + 0.01);
    focus->save(QStringLiteral("focus-activity-short-notch"));
}

} // namespace

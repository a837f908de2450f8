// The today page: its rules as tables on a fixed clock in New York (a zone
// with daylight saving), its view model over the real planner, reminders (a
// demonstration store), daily plan and calendar on a driven clock, and the
// page offscreen in each state. CORVEL_RENDER_DIR=<folder> writes the PNGs.
#include "QuickRender.h"

#include "ManualDelays.h"
#include "PlannerHarness.h"

#include "Base/PanelColors.h"
#include "Modules/Features.h"
#include "Platform/DemoCaptureDevices.h"
#include "Platform/EventStore.h"
#include "UI/PanelParts/Today/TodayPageModel.h"
#include "UI/PanelParts/Today/TodayRules.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Quelby_PanelPartsPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_PanelPlugin)
Q_IMPORT_QML_PLUGIN(Quelby_ModulesPlugin)

using namespace std::chrono;
using namespace corvel::test;
using Event = CalendarNext::Event;
using Tone = TodayRules::Tone;

namespace {

// The first item called `name` under `item`, depth first.
QQuickItem* named(const QQuickItem* item, const QString& name)
{
    // Walks pre-order: each child is compared before its own subtree is searched, and that subtree
    // is searched before the next sibling. If children are [A, B], A holds a descendant named n,
    // and B is itself named n, the descendant under A is returned.
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem* found = named(child, name))
            return found;
    }
    // The starting item itself is never compared, only its descendants, so an item with no
    // children always yields nullptr.
    return nullptr;
}

// The check of the task row titled `title`.
QQuickItem* checkOf(const QQuickItem* item, const QString& title)
{
    // A check matches only through its grandparent, the row delegate that carries `title`. The
    // grandparent is tested for null before its property is read. The search order is the same
    // pre-order as in `named`, so the first matching row in the item tree wins, not the first in
    // model order.
    for (QQuickItem* child : item->childItems()) {
        if (child->objectName() == QLatin1String("taskCheck") && child->parentItem()->parentItem() &&
            child->parentItem()->parentItem()->property("title").toString() == title)
            return child;
        if (QQuickItem* found = checkOf(child, title))
            return found;
    }
    return nullptr;
}

// ICU's short US time puts a narrow no-break space before AM and PM.
QString usTime(const char* clock, const char* half)
{
    // The tables compare whole strings with EXPECT_EQ, so the expected text has to carry the same
    // U+202F character that the formatter emits; an ordinary space would make every clock-time row
    // fail.
    return QString::fromLatin1(clock) + QChar(0x202F) + QString::fromLatin1(half);
}

// Gives each event an id equal to its title, so two meetings built with the same title share an
// id. The end is start plus length: a meeting at 10:15 lasting 30 minutes ends at 10:45. A link is
// attached only when `link` is true.
Event meeting(SysTime start, minutes length, bool link, QString title = QStringLiteral("Design sync"))
{
    Event e;
    // The id is copied from `title` before `title` is moved into the event; swapping these two
    // lines would leave the id holding a moved-from string.
    e.id = title;
    e.title = std::move(title);
    e.start = start;
    e.end = start + length;
    e.color = QColor(10, 132, 255);
    if (link)
        e.link = QUrl(QStringLiteral("https://meet.google.com/abc-defg-hij"));
    return e;
}

TEST(TodayRules, MeetingLineTable)
{
    // Every row is measured against this one instant, 10:00 on a Friday in New York, and rendered
    // in the same zone.
    const SysTime now = ny(2025, 3, 7, 10);
    struct Row {
        const char* name;
        Event event;
        QString time;
        Tone tone;
        bool join;
    } rows[] = {
        {"45 minutes away", meeting(now + 45min, 30min, true), QStringLiteral("in 45m"), Tone::secondary,
         false},
        {"15 minutes away with a link", meeting(now + 15min, 30min, true), QStringLiteral("in 15m"),
         Tone::sun, true},
        {"16 minutes away", meeting(now + 16min, 30min, true), QStringLiteral("in 16m"), Tone::secondary,
         false},
        {"half a minute away rounds up", meeting(now + 30s, 30min, true), QStringLiteral("in 1m"), Tone::sun,
         true},
        {"an hour away", meeting(now + 60min, 30min, false), QStringLiteral("in 60m"), Tone::secondary,
         false},
        {"just over an hour shows its start", meeting(now + 61min, 30min, false), usTime("11:01", "AM"),
         Tone::secondary, false},
        {"two hours away", meeting(now + 2h, 30min, true), usTime("12:00", "PM"), Tone::secondary, false},
        {"running, with a link", meeting(now - 5min, 30min, true), QStringLiteral("Now"), Tone::coral, true},
        {"running, without a link", meeting(now - 5min, 30min, false), QStringLiteral("Now"), Tone::coral,
         false},
        {"soon, without a link", meeting(now + 3min, 30min, false), QStringLiteral("in 3m"), Tone::sun,
         false},
    };
    // Read together, the rows fix these thresholds. The sun tone and the join chip begin at 15
    // minutes: 16 minutes stays secondary, and join also needs a link. Part minutes round up, so
    // 30 seconds shows "in 1m". The countdown runs through 60 minutes. At 61 minutes it switches
    // to the start time, 11:01 AM. A meeting already under way shows "Now" in coral.
    for (const Row& row : rows) {
        // SCOPED_TRACE adds the row's name to any failure, because all rows share the same three
        // expectations.
        SCOPED_TRACE(row.name);
        const TodayRules::MeetingLine line = TodayRules::meetingLine(row.event, now, newYork());
        EXPECT_EQ(line.time, row.time);
        EXPECT_EQ(line.tone, row.tone);
        EXPECT_EQ(line.join, row.join);
    }
}

TEST(TodayRules, AMeetingThatHasEndedIsSkippedNotCountedDown)
{
    const SysTime now = ny(2025, 3, 7, 10);
    // The calendar's list is as of its last refresh: the first meeting ended since.
    const QList<Event> events{meeting(now - 33min, 30min, true, QStringLiteral("Stand-up")),
                              meeting(now + 20min, 30min, false, QStringLiteral("Review"))};
    // The stand-up ran from 9:27 to 9:57, so at 10:00 it has ended and the next event, Review, is
    // chosen. That is why the countdown reads "in 20m" and not a negative number.
    const std::optional<Event> shown = TodayRules::shownEvent(events, now);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title, QStringLiteral("Review"));
    EXPECT_EQ(TodayRules::meetingLine(*shown, now, newYork()).time, QStringLiteral("in 20m"));

    EXPECT_FALSE(TodayRules::shownEvent({events.first()}, now))
        << "only ended meetings: none, never \"in -33m\"";
    // The boundary is exclusive. A meeting that started at 9:30 and lasts 30 minutes ends exactly
    // at 10:00 and is not shown; one that started at 9:31 ends at 10:01 and still is.
    EXPECT_FALSE(TodayRules::shownEvent({meeting(now - 30min, 30min, true)}, now)) << "ending right now";
    EXPECT_TRUE(TodayRules::shownEvent({meeting(now - 29min, 30min, true)}, now))
        << "its last minute still shows";
}

TEST(TodayRules, DueTextTable)
{
    struct Row {
        const char* name;
        SysTime now;
        std::optional<SysTime> due;
        bool hasTime;
        QString text;
    } rows[] = {
        {"no date", ny(2025, 3, 7, 10), std::nullopt, false, QString()},
        {"untimed today", ny(2025, 3, 7, 10), ny(2025, 3, 7), false, QString()},
        {"timed today", ny(2025, 3, 7, 10), ny(2025, 3, 7, 17), true, usTime("5:00", "PM")},
        {"yesterday", ny(2025, 3, 7, 10), ny(2025, 3, 6), false, QStringLiteral("Yesterday")},
        {"yesterday, timed", ny(2025, 3, 7, 10), ny(2025, 3, 6, 9), true, QStringLiteral("Yesterday")},
        {"tomorrow", ny(2025, 3, 7, 10), ny(2025, 3, 8), false, QStringLiteral("Tomorrow")},
        {"tomorrow at 9:30", ny(2025, 3, 7, 10), ny(2025, 3, 8, 9, 30), true,
         QStringLiteral("Tomorrow, ") + usTime("9:30", "AM")},
        {"next week", ny(2025, 3, 7, 10), ny(2025, 3, 10), false, QStringLiteral("Mon, Mar 10")},
        {"last week", ny(2025, 3, 7, 10), ny(2025, 3, 3, 8), true, QStringLiteral("Mon, Mar 3")},
        // The night the clocks go forward: a 23-hour day on each side still counts as one day.
        {"tomorrow across the spring change", ny(2025, 3, 8, 23, 30), ny(2025, 3, 9), false,
         QStringLiteral("Tomorrow")},
        {"yesterday across the spring change", ny(2025, 3, 10, 0, 30), ny(2025, 3, 9, 23), true,
         QStringLiteral("Yesterday")},
        {"untimed today, seen after midnight", ny(2025, 3, 8, 0, 5), ny(2025, 3, 7), false,
         QStringLiteral("Yesterday")},
    };
    // The table pins these rules. Untimed today is blank, and timed today is the clock time alone.
    // Yesterday and tomorrow are named, with the time added only for tomorrow. Other days show
    // weekday and date with no time, even when timed. Days are counted by local calendar date, not
    // by 24-hour spans: 00:30 on the 10th back to 23:00 on the 9th is 1.5 hours yet reads
    // "Yesterday", and an untimed due date on the 7th seen at 00:05 on the 8th also becomes
    // "Yesterday".
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TodayRules::dueText(row.due, row.hasTime, row.now, newYork()), row.text);
    }
}

TEST(TodayRules, SlotsHeightsAndWidths)
{
    struct Row {
        int count;
        int capacity;
        TodayRules::TaskSlots expected;
    } rows[] = {{0, 4, {0, 0}}, {3, 4, {3, 0}}, {4, 4, {4, 0}}, {5, 4, {3, 2}},
                {5, 3, {2, 3}}, {3, 3, {3, 0}}, {12, 4, {3, 9}}};
    // TaskSlots pairs the rows shown with the items hidden. Up to capacity, every item is a row.
    // Beyond it, one slot goes to the more row: 5 items with room for 4 show 3 and hide 2, 12 with
    // room for 4 show 3 and hide 9, and 5 with room for 3 show 2 and hide 3.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.count) + " items, room for " + std::to_string(row.capacity));
        EXPECT_EQ(TodayRules::taskSlots(row.count, row.capacity), row.expected);
    }
    // Capacity falls from 4 to 3 when passed true. The model tests below see the same drop once
    // the music row appears.
    EXPECT_EQ(TodayRules::capacity(false), 4);
    EXPECT_EQ(TodayRules::capacity(true), 3);
    EXPECT_EQ(TodayRules::moreText(2), QStringLiteral("+2 more"));

    // Three blocks and two gaps of 6, or four blocks: the card's share of 204 points.
    EXPECT_EQ(TodayRules::heights(false, 6), (TodayRules::Heights{32, 32, 128, 0}));
    // Both splits add up to 204. Without the fourth block: 32+6+32+6+128. With it:
    // 32+6+32+6+90+6+32.
    EXPECT_EQ(TodayRules::heights(true, 6), (TodayRules::Heights{32, 32, 90, 32}));
    // Four rows of 30 fit in 128; three rows and the more row (28) fit in 90... and 4 × 30 does not.
    EXPECT_LE(4 * TodayRules::taskRowHeight, TodayRules::heights(false, 6).tasksCard);
    // In numbers: 4 × 30 = 120 fits in 128, 2 × 30 + 28 = 88 fits in 90, and 3 × 30 = 90 fits in
    // 90 exactly.
    EXPECT_LE(2 * TodayRules::taskRowHeight + TodayRules::moreRowHeight,
              TodayRules::heights(true, 6).tasksCard);
    EXPECT_LE(3 * TodayRules::taskRowHeight, TodayRules::heights(true, 6).tasksCard);

    // Widths of 100 and 200 both give 376, so small inputs are held to that floor; 300 gives 460.
    EXPECT_EQ(TodayRules::pageWidth(100), 376);
    EXPECT_EQ(TodayRules::pageWidth(200), 376);
    EXPECT_EQ(TodayRules::pageWidth(300), 460);
}

TEST(TodayRules, PlanFocusAndWeatherTexts)
{
    EXPECT_EQ(TodayRules::countText(2, 5), QStringLiteral("2 of 5 done"));
    // Progress is done over total, 2/5 = 0.4, and zero tasks gives 0 rather than a division by
    // zero.
    EXPECT_DOUBLE_EQ(TodayRules::progress(2, 5), 0.4);
    EXPECT_DOUBLE_EQ(TodayRules::progress(0, 0), 0);
    // The trim is clamped: 0 is raised to 0.001 so the ring still draws, and values above 1 are
    // cut to 1.
    EXPECT_DOUBLE_EQ(TodayRules::ringTrim(0), 0.001) << "a dot at the top";
    EXPECT_DOUBLE_EQ(TodayRules::ringTrim(0.5), 0.5);
    EXPECT_DOUBLE_EQ(TodayRules::ringTrim(1.3), 1);
    EXPECT_EQ(TodayRules::plantTitle(25), QStringLiteral("Plant 25m"));
    EXPECT_EQ(TodayRules::plantHelp(25), QStringLiteral("Start a 25 minute focus session"));

    // The expected texts show the temperature rounded to whole degrees, 21.5 as 22° and -0.4 as
    // 0°, and high and low printed as given. Once a place is set, it leads the help text followed
    // by a comma.
    corvel::OpenMeteo::Now now;
    now.code = 2;
    now.temperature = 21.5;
    now.high = 24;
    now.low = 17;
    EXPECT_EQ(TodayRules::weatherHelp(now), QStringLiteral("Partly Cloudy. High 24°, low 17°"));
    EXPECT_EQ(TodayRules::weatherName(now), QStringLiteral("Weather Partly Cloudy, 22°"));
    now.place = "Berlin";
    now.code = 0;
    now.temperature = -0.4;
    EXPECT_EQ(TodayRules::weatherHelp(now), QStringLiteral("Berlin, Clear. High 24°, low 17°"));
    EXPECT_EQ(TodayRules::weatherName(now), QStringLiteral("Weather Clear, 0°"));

    // Only the expected pairs are shown here: priority 3 is orange, while 0 and 7 both fall back
    // to gray.
    EXPECT_EQ(TodayRules::priorityColor(3), PanelColors::orange());
    EXPECT_EQ(TodayRules::priorityColor(0), PanelColors::gray());
    EXPECT_EQ(TodayRules::priorityColor(7), PanelColors::gray());
}

void settle()
{
    // A fixed six passes rather than a wait on a condition. It drains queued hand-offs between the
    // planner, the features and the model, but a chain longer than six would still be pending on
    // return.
    for (int i = 0; i < 6; ++i)
        QCoreApplication::processEvents();
}

// Every reminder lands in the same list. By default it is untimed and has priority 0.
StoreReminder reminder(QString id, QString title, SysTime due, bool hasTime = false, int priority = 0)
{
    StoreReminder r;
    r.id = std::move(id);
    r.title = std::move(title);
    r.due = due;
    r.hasTime = hasTime;
    r.priority = priority;
    r.list = QStringLiteral("Errands");
    return r;
}

// Every feature state on a hand-set clock (Friday 2025-03-07, 10:00 in New
// York), the reminders in a demonstration store, and the page's model over them.
class Today : public ::testing::Test {
protected:
    // The model reads `now` through a lambda on every call, so a test moves time just by assigning
    // to `now` and calling tick(). The link opener records links and reports success; the calendar
    // opener only counts calls.
    Today()
    {
        parts.setDelays(&delays);
        parts.setClock([this] { return now; }, [] { return newYork(); });
        parts.setOpeners(
            [this](const QUrl& link) {
                opened.append(link);
                return true;
            },
            [this] { ++calendarOpened; });
        parts.setPlan(&features.plan());
        parts.setPlanner(&features.planner());
        parts.setTasks(&features.tasks());
        parts.setCalendar(&features.calendar());
        parts.setFocus(&features.focus());
        parts.setMedia(&features.media());
        parts.setWeather(&features.weather());
    }

    // This runs in the initializer of `features`. `dir`, `devices` and `store` are declared above
    // `features`, so they are already constructed when it reads them; moving those members below
    // `features` would hand it unbuilt objects.
    Features::Environment environment()
    {
        Features::Environment e{devices, dir.path()};
        e.clock = [this] { return now; };
        e.events = &store;
        return e;
    }
    PlannerStore::Task add(QString title, std::optional<SysTime> due = std::nullopt, bool hasTime = false,
                           int priority = 0)
    {
        // The task is settled before it is returned, so the model has already taken it in and
        // tests can read rows straight away.
        PlannerStore::Task t = PlannerHarness::task(std::move(title), due, hasTime, priority);
        features.planner().add(t);
        settle();
        return t;
    }
    void addReminders(std::vector<StoreReminder> reminders)
    {
        store.setReminders(std::move(reminders));
        // The store does not push changes here: the tasks feature is refreshed by hand so that it
        // re-reads the reminders just set.
        features.tasks().refresh();
        settle();
    }
    QStringList rowTitles() const
    {
        QStringList titles;
        // Walks rowCount(), the visible rows only, not itemCount(). Items hidden behind the more
        // row are therefore left out.
        for (int i = 0; i < parts.rowCount(); ++i)
            titles.append(parts.data(parts.index(i), TodayPageModel::TitleRole).toString());
        return titles;
    }
    QString key(int row) const { return parts.data(parts.index(row), TodayPageModel::KeyRole).toString(); }

    TempDir dir;
    SysTime now = ny(2025, 3, 7, 10);
    DemoCaptureDevices devices;
    DemoEventStore store;
    // Built from environment(), which depends on the members declared above it.
    Features features{environment()};
    ManualDelays delays;
    // Declared after `features`, so it is destroyed first, while the planner it may still complete
    // a task in during destruction is alive.
    TodayPageModel parts;
    QList<QUrl> opened;
    int calendarOpened = 0;
};

TEST_F(Today, RowsFollowTheCapacityAndTheMusicRow)
{
    add(QStringLiteral("Write the report"), ny(2025, 3, 7, 17), true, 3);
    add(QStringLiteral("Call the dentist"), ny(2025, 3, 6), false, 1);
    add(QStringLiteral("Water the plants"), ny(2025, 3, 7));
    addReminders({reminder(QStringLiteral("r1"), QStringLiteral("Buy milk"), ny(2025, 3, 7), false, 5)});
    // Three planner tasks plus one reminder make four items, exactly the capacity without music.
    ASSERT_EQ(parts.itemCount(), 4);
    EXPECT_EQ(parts.rowCount(), 4) << "four fit without the music row";
    EXPECT_EQ(parts.hiddenCount(), 0);
    EXPECT_EQ(rowTitles(),
              (QStringList{QStringLiteral("Call the dentist"), QStringLiteral("Write the report"),
                           QStringLiteral("Buy milk"), QStringLiteral("Water the plants")}));
    EXPECT_EQ(parts.data(parts.index(0), TodayPageModel::DueTextRole).toString(),
              QStringLiteral("Yesterday"));
    EXPECT_TRUE(parts.data(parts.index(0), TodayPageModel::OverdueRole).toBool());
    EXPECT_EQ(parts.data(parts.index(1), TodayPageModel::DueTextRole).toString(), usTime("5:00", "PM"));
    EXPECT_EQ(parts.data(parts.index(1), TodayPageModel::TintRole).value<QColor>(), PanelColors::orange());
    EXPECT_EQ(parts.data(parts.index(3), TodayPageModel::DueTextRole).toString(), QString());
    // 128 is the tasks card's share from heights(false, 6).
    EXPECT_EQ(parts.tasksCardHeight(), 128);

    // Five items with room for four: taskSlots gives 3 rows and 2 hidden, so "+2 more".
    add(QStringLiteral("Plan the offsite"), ny(2025, 3, 7));
    EXPECT_EQ(parts.rowCount(), 3) << "five items: three rows and the more row";
    EXPECT_EQ(parts.moreText(), QStringLiteral("+2 more"));

    // A media title alone brings in the music row. Capacity drops to 3, so five items show 2 rows,
    // hide 3, and the card shrinks to 90.
    features.media().setTitle(QStringLiteral("Blue in Green"));
    settle();
    EXPECT_TRUE(parts.music());
    EXPECT_EQ(parts.rowCount(), 2);
    EXPECT_EQ(parts.moreText(), QStringLiteral("+3 more"));
    EXPECT_EQ(parts.tasksCardHeight(), 90);

    // Once the timed task falls due it counts as overdue.
    now = ny(2025, 3, 7, 17, 1);
    parts.tick();
    // At 17:01 the 5 PM task is past due. Either of the first two rows is accepted, so the check
    // holds wherever the task sorts once it turns overdue.
    EXPECT_TRUE(parts.data(parts.index(1), TodayPageModel::OverdueRole).toBool() ||
                parts.data(parts.index(0), TodayPageModel::OverdueRole).toBool());
}

TEST_F(Today, ATickedTaskIsCompletedAfterThePauseOnce)
{
    const PlannerStore::Task task = add(QStringLiteral("Write the report"), ny(2025, 3, 7));
    QSignalSpy cues(&parts, &TodayPageModel::cueWanted);
    const QString row = key(0);
    // check() returns true only for the first tick of a row. The success cue fires at once, while
    // the completion itself waits on the manual delays.
    ASSERT_TRUE(parts.check(row));
    EXPECT_TRUE(parts.checked(row)) << "checked at once";
    EXPECT_EQ(cues.count(), 1);
    EXPECT_EQ(cues.at(0).at(0).toString(), QStringLiteral("success"));
    EXPECT_FALSE(parts.check(row)) << "a second click does nothing";

    // The pause lies between 0.4 and 0.45 seconds: nothing is written after 0.4, and the task is
    // done once 0.45 has passed in total.
    delays.advance(0.4);
    EXPECT_TRUE(features.planner().task(task.id)->isOpen()) << "not before the pause ends";
    delays.advance(0.05);
    settle();
    EXPECT_EQ(features.planner().task(task.id)->status, PlannerStore::Status::done);
    EXPECT_EQ(parts.itemCount(), 0) << "it leaves today's list";
    EXPECT_EQ(cues.count(), 1);
    // Five more seconds change nothing, which shows the delayed completion fires once and does not
    // toggle the task again.
    delays.advance(5);
    EXPECT_EQ(features.planner().task(task.id)->status, PlannerStore::Status::done)
        << "completed once, not toggled back";
}

TEST_F(Today, RowsLeaveAndComeOneByOne)
{
    const PlannerStore::Task first = add(QStringLiteral("Write the report"), ny(2025, 3, 7), false, 2);
    add(QStringLiteral("Water the plants"), ny(2025, 3, 7));
    // The spies show whether changes arrive as single row removals and insertions or as a whole
    // reset; a reset would drop the rows' slide animations.
    QSignalSpy removed(&parts, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&parts, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&parts, &QAbstractItemModel::modelReset);
    ASSERT_TRUE(parts.check(key(0)));
    delays.advance(0.45);
    settle();
    EXPECT_EQ(removed.count(), 1) << "the completed row leaves on its own, so it can slide out";
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("Water the plants")});
    add(QStringLiteral("Call the dentist"), ny(2025, 3, 6));
    EXPECT_EQ(inserted.count(), 1) << "an overdue task comes in at the top";
    EXPECT_EQ(rowTitles(),
              (QStringList{QStringLiteral("Call the dentist"), QStringLiteral("Water the plants")}));
    EXPECT_EQ(reset.count(), 0);
    // toggleDone on a done task reopens it. Its priority of 2 puts it between the overdue task and
    // the priority-0 one.
    features.planner().toggleDone(first.id);
    settle();
    EXPECT_EQ(rowTitles().join(QStringLiteral(" | ")).toStdString(),
              "Call the dentist | Write the report | Water the plants")
        << "reopened elsewhere, it comes back in its place (higher priority first)";
}

TEST_F(Today, ATaskCompletedElsewhereMeanwhileIsNotReopened)
{
    const PlannerStore::Task task = add(QStringLiteral("Write the report"), ny(2025, 3, 7));
    ASSERT_TRUE(parts.check(key(0)));
    // The plan page (or the main window) completes it within the pause.
    features.planner().toggleDone(task.id);
    delays.advance(0.45);
    settle();
    EXPECT_EQ(features.planner().task(task.id)->status, PlannerStore::Status::done)
        << "the deferred completion found it done and left it so";
}

TEST_F(Today, ARepeatingTaskMovesOnAndItsRowLeaves)
{
    PlannerStore::Task task = PlannerHarness::task(QStringLiteral("Stretch"), ny(2025, 3, 7));
    // A daily repeat is not left done. Completing it moves its due date to the next day, the 8th,
    // and that alone takes it off today's list.
    task.recurrence = corvel::Recurrence::daily;
    features.planner().add(task);
    settle();
    ASSERT_TRUE(parts.check(key(0)));
    delays.advance(0.45);
    settle();
    EXPECT_EQ(features.planner().task(task.id)->due, ny(2025, 3, 8));
    EXPECT_EQ(parts.itemCount(), 0);
}

TEST_F(Today, AReminderTheStoreRefusesIsUncheckedAgain)
{
    addReminders({reminder(QStringLiteral("r1"), QStringLiteral("Buy milk"), ny(2025, 3, 7)),
                  reminder(QStringLiteral("r2"), QStringLiteral("Post the letter"), ny(2025, 3, 7))});
    ASSERT_EQ(parts.rowCount(), 2);
    store.setFailsWrites(true);
    // The key is built the same way the model builds its own keys, so it names the r1 row without
    // reading the model.
    const QString milk = TodayItem::key(TaskRef::reminder(QStringLiteral("r1")));
    ASSERT_TRUE(parts.check(milk));
    delays.advance(0.45);
    settle();
    // A failed write clears the check, leaves both items in place and puts an error on the tasks
    // feature.
    EXPECT_FALSE(parts.checked(milk)) << "the check is cleared: the reminder is still open";
    EXPECT_EQ(parts.itemCount(), 2);
    EXPECT_FALSE(features.tasks().error().isEmpty());

    store.setFailsWrites(false);
    ASSERT_TRUE(parts.check(milk)) << "it can be ticked again";
    delays.advance(0.45);
    settle();
    EXPECT_EQ(rowTitles(), QStringList{QStringLiteral("Post the letter")});
    // r1 is the first reminder stored, so front() is the one just ticked.
    EXPECT_TRUE(store.storedReminders().front().completed);
}

TEST_F(Today, APendingCompletionRunsWhenThePageGoes)
{
    const PlannerStore::Task task = add(QStringLiteral("Write the report"), ny(2025, 3, 7));
    {
        // Only the plan and planner are wired, which is enough for a planner task to be listed and
        // completed. The page goes out of scope while its completion is still waiting on the
        // delays.
        TodayPageModel page;
        page.setDelays(&delays);
        page.setClock([this] { return now; }, [] { return newYork(); });
        page.setPlan(&features.plan());
        page.setPlanner(&features.planner());
        ASSERT_TRUE(page.check(page.data(page.index(0), TodayPageModel::KeyRole).toString()));
    }
    EXPECT_EQ(features.planner().task(task.id)->status, PlannerStore::Status::done)
        << "switching pages within the pause keeps the tick";
    // pending() at 0 shows that destruction took the queued delay out and ran it, rather than
    // leaving it to fire against a dead page.
    EXPECT_EQ(delays.pending(), 0);
}

TEST_F(Today, PlanRowMeetingAndActions)
{
    EXPECT_FALSE(parts.hasPlan());
    // With no plan, planDay switches the plan into planning mode. cancelPlanning puts it back
    // before picks are set.
    parts.planDay();
    EXPECT_EQ(features.plan().mode(), DailyPlanState::Mode::planning)
        << "typed planning without the AI helper";
    features.plan().cancelPlanning();

    const PlannerStore::Task a = add(QStringLiteral("A"), ny(2025, 3, 7));
    const PlannerStore::Task b = add(QStringLiteral("B"), ny(2025, 3, 7));
    features.plan().setPicks({TaskRef::planner(a.id), TaskRef::planner(b.id)});
    // Picks A and B are committed as the plan. Completing A then gives 1 of 2 and a progress of
    // 0.5.
    features.plan().commitPicked();
    features.planner().toggleDone(a.id);
    settle();
    EXPECT_TRUE(parts.hasPlan());
    EXPECT_EQ(parts.planCountText(), QStringLiteral("1 of 2 done"));
    EXPECT_DOUBLE_EQ(parts.planProgress(), 0.5);

    EXPECT_FALSE(parts.calendarAllowed());
    features.calendar().loadDemo(now);
    // loadDemo is what turns calendarAllowed on. The stand-up ran from 9:20 to 9:50 and has ended,
    // so Design sync at 10:15 is shown: 15 minutes away with a link, hence sun and join.
    features.calendar().setEvents({meeting(now - 40min, 30min, true, QStringLiteral("Stand-up")),
                                   meeting(now + 15min, 30min, true, QStringLiteral("Design sync"))});
    settle();
    EXPECT_TRUE(parts.calendarAllowed());
    EXPECT_EQ(parts.meetingTitle(), QStringLiteral("Design sync")) << "the ended stand-up is passed by";
    EXPECT_EQ(parts.meetingTime(), QStringLiteral("in 15m"));
    EXPECT_EQ(parts.meetingTimeColor(), PanelColors::sun());
    EXPECT_TRUE(parts.meetingJoin());
    parts.join();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("https://meet.google.com/abc-defg-hij"))});

    // At 10:16 the meeting has started and reads "Now". At 10:46 it ended a minute earlier, at
    // 10:45, so no meeting is left.
    now += 16min;
    parts.tick();
    EXPECT_EQ(parts.meetingTime(), QStringLiteral("Now"));
    now += 30min;
    parts.tick();
    EXPECT_FALSE(parts.hasMeeting()) << "over: no more meetings today, never a negative countdown";

    features.calendar().setEvents({meeting(now + 10min, 30min, false)});
    settle();
    EXPECT_FALSE(parts.meetingJoin()) << "no link, no chip";
    opened.clear();
    // With no link, join() opens nothing.
    parts.join();
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(Today, FocusChipIdleAndRunning)
{
    EXPECT_TRUE(parts.focusIdle());
    EXPECT_EQ(parts.plantTitle(), QStringLiteral("Plant 25m"));
    // The model's clock is not used for the session, so the remaining time depends on real seconds
    // passing; both 25:00 and 24:5x are accepted.
    parts.startFocus();
    EXPECT_FALSE(parts.focusIdle());
    // The session keeps the system's time; a fresh 25-minute focus has about that long left.
    EXPECT_TRUE(parts.focusClock() == QStringLiteral("25:00") ||
                parts.focusClock().startsWith(QStringLiteral("24:5")))
        << parts.focusClock().toStdString();
}

// MARK: the page offscreen

class TodayView : public Today {
protected:
    TodayView()
    {
        // The page is the panel's 376 points for a 190-point notch.
        view = std::make_unique<QuickView>(
            *kit.services, "import Quelby.PanelParts\nTodayPage { width: 376; live: false }",
            QVariantMap{{"features", QVariant::fromValue(&features)}}, QSize(376, 204));
        // The page is wired only when the view loaded, so `page` stays null after a load error.
        // Each view test therefore asserts an empty error first.
        if (view->error().isEmpty()) {
            page = view->root()->property("parts").value<TodayPageModel*>();
            page->setDelays(&delays);
            page->setClock([this] { return now; }, [] { return newYork(); });
            // The QML page owns its own model, separate from `parts`, so it is given the same
            // delays and clock again. Its openers report success without recording anything.
            page->setOpeners([](const QUrl&) { return true; }, [] {});
        }
    }
    // Missing or hidden both count as not shown.
    bool shown(const char* name) const
    {
        const QQuickItem* item = view->find(QString::fromLatin1(name));
        return item && item->isVisible();
    }
    double height(const char* name) const
    {
        const QQuickItem* item = view->find(QString::fromLatin1(name));
        // -1 for a missing item makes the height checks fail cleanly instead of dereferencing
        // null.
        return item ? item->height() : -1;
    }
    QString text(const char* name) const
    {
        const QQuickItem* item = view->find(QString::fromLatin1(name));
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }

    TestKit kit;
    std::unique_ptr<QuickView> view;
    TodayPageModel* page = nullptr;
};

TEST_F(TodayView, Empty)
{
    ASSERT_EQ(view->error().toStdString(), "");
    view->settle(400);
    view->save(QStringLiteral("today-empty"));
    EXPECT_TRUE(shown("planDayButton"));
    EXPECT_TRUE(shown("meetingNoAccess")) << "no calendar access yet";
    EXPECT_TRUE(shown("tasksEmpty"));
    EXPECT_FALSE(shown("musicRow"));
    EXPECT_TRUE(shown("plantChip"));
    EXPECT_FALSE(shown("weatherChip"));
    // These match heights(false, 6): 32, 32 and 128 with no fourth block.
    EXPECT_EQ(height("planRow"), 32);
    EXPECT_EQ(height("meetingRow"), 32);
    EXPECT_EQ(height("tasksCard"), 128);
    EXPECT_EQ(view->root()->width(), 376);
}

TEST_F(TodayView, FullWithMusicAndAPlan)
{
    ASSERT_EQ(view->error().toStdString(), "");
    const PlannerStore::Task a = add(QStringLiteral("Write the report"), ny(2025, 3, 7, 17), true, 3);
    const PlannerStore::Task b = add(QStringLiteral("Call the dentist"), ny(2025, 3, 6), false, 1);
    add(QStringLiteral("Water the plants"), ny(2025, 3, 7));
    add(QStringLiteral("Pay rent"), ny(2025, 3, 7), false, 4);
    addReminders({reminder(QStringLiteral("r1"), QStringLiteral("Buy milk"), ny(2025, 3, 7, 18), true, 5)});
    features.plan().setPicks({TaskRef::planner(a.id), TaskRef::planner(b.id)});
    features.plan().commitPicked();
    features.calendar().loadDemo(now);
    features.calendar().setEvents({meeting(now + 12min, 30min, true)});
    features.weather().loadDemo();
    features.media().setTitle(QStringLiteral("Blue in Green"));
    features.media().setArtist(QStringLiteral("Miles Davis"));
    features.media().setPlaying(true);
    settle();
    // Ticks the view's model so that its time-dependent texts, the meeting countdown among them,
    // are recomputed from `now` before the frame is saved.
    page->tick();
    view->settle(500);
    view->save(QStringLiteral("today-full"));

    EXPECT_TRUE(shown("planRing"));
    // Both plan picks are still open, hence 0 of 2.
    EXPECT_EQ(text("planCount"), QStringLiteral("0 of 2 done"));
    EXPECT_TRUE(shown("weatherChip"));
    EXPECT_TRUE(shown("meetingLine"));
    EXPECT_EQ(text("meetingTime"), QStringLiteral("in 12m"));
    EXPECT_TRUE(shown("joinChip"));
    EXPECT_TRUE(shown("musicRow"));
    EXPECT_EQ(height("musicRow"), 32);
    // Five items plus the music row: two task rows, the more row showing three hidden, and a card
    // of 90.
    EXPECT_EQ(height("tasksCard"), 90);
    EXPECT_TRUE(shown("moreRow"));
    EXPECT_EQ(text("moreText"), QStringLiteral("+3 more"));

    // The check fills at once; the task goes after the pause. The row is found
    // by its title: the list's delegates need not be in the scene in row order.
    QQuickItem* check = checkOf(view->root(), QStringLiteral("Call the dentist"));
    ASSERT_TRUE(check);
    const QPointF centre = check->mapToScene(QPointF(check->width() / 2, check->height() / 2));
    // The click goes through the window at the check's scene centre, exercising the page's own
    // input handling rather than calling check() on the model.
    QTest::mouseClick(&view->window(), Qt::LeftButton, {}, centre.toPoint());
    view->settle(100);
    view->save(QStringLiteral("today-ticked"));
    // The same grandparent that checkOf matched on carries the row's `checked` state and its
    // strike.
    const QQuickItem* row = check->parentItem()->parentItem();
    const QQuickItem* strike = named(row, QStringLiteral("taskStrike"));
    ASSERT_TRUE(strike);
    EXPECT_TRUE(row->property("checked").toBool());
    EXPECT_TRUE(strike->isVisible()) << "struck through while the completion waits";
    // Right after the click the task is still to do: the write waits for the pause.
    EXPECT_EQ(features.planner().task(b.id)->status, PlannerStore::Status::todo);
    delays.advance(0.45);
    settle();
    view->settle(300);
    EXPECT_EQ(features.planner().task(b.id)->status, PlannerStore::Status::done)
        << "the first row, overdue, was ticked";
    // The dentist task was one of the two plan picks, so completing it moves the plan count to 1
    // of 2.
    EXPECT_EQ(text("planCount"), QStringLiteral("1 of 2 done"));
}

TEST_F(TodayView, LongTextsAndARunningFocus)
{
    ASSERT_EQ(view->error().toStdString(), "");
    add(QStringLiteral(
            "Rewrite the whole onboarding flow so that every permission is asked where it is needed"),
        ny(2025, 3, 4), false, 2);
    add(QStringLiteral("A second task with a rather long title as well, to see it elide"),
        ny(2025, 3, 7, 21, 30), true, 1);
    features.calendar().loadDemo(now);
    features.calendar().setEvents({meeting(
        now - 5min, 60min, true,
        QStringLiteral("Quarterly planning with the whole product group and the guests from sales"))});
    // Focus is started on the feature, not through the page, so the chip has to follow the
    // feature's state.
    features.focus().startFocus();
    settle();
    page->tick();
    view->settle(500);
    view->save(QStringLiteral("today-long"));

    EXPECT_TRUE(shown("focusRunningChip"));
    EXPECT_FALSE(shown("plantChip"));
    // The meeting began five minutes ago and runs for an hour, so it is under way.
    EXPECT_EQ(text("meetingTime"), QStringLiteral("Now"));
    const QQuickItem* title = view->find(QStringLiteral("meetingTitle"));
    const QQuickItem* join = view->find(QStringLiteral("joinChip"));
    ASSERT_TRUE(title && join);
    // The title's right edge must not pass the join chip's left edge, so elision has to stop it
    // short of the chip.
    EXPECT_LE(title->mapToScene(QPointF(title->width(), 0)).x(), join->mapToScene(QPointF(0, 0)).x())
        << "the long title ends before the Join chip";
    const QQuickItem* due = view->find(QStringLiteral("taskDue"));
    ASSERT_TRUE(due);
    // The bound is the page width of 376 less 12, with half a point of slack for fractional
    // layout.
    EXPECT_LE(due->mapToScene(QPointF(due->width(), 0)).x(), 376 - 12 + 0.5) << "the due text stays inside";
}

} // namespace

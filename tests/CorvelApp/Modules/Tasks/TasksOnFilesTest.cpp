// Today's reminders and meetings read from real calendar files (the fixtures
// the desktop's calendar library wrote) through the Linux store, and a
// reminder completed or moved to another day through the app written to its file.
#include "Modules/Integrations/CalendarNext.h"
#include "Modules/Tasks/TasksState.h"
#include "Platform/IcsCalendar.h"
#include "Platform/LinuxEventStore.h"

#include "TempDir.h"
#include "TextFiles.h"
#include "TestCalendars.h"

#include <CorvelCore/AtomicFile.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using corvel::SysTime;
using namespace corvel::test;

namespace {

SysTime at(int y, int m, int d, int hour, int minute = 0)
{
    return *newYork().date({y, m, d, hour, minute, 0});
}

bool waitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 500 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!done())
            QThread::msleep(10);
    }
    return done();
}

class OnFiles : public ::testing::Test {
protected:
    TempDir dir;
    fs::path tasksFile = dir.path() / "tasks.ics";
    fs::path calendarFile = dir.path() / "calendar.ics";
    SysTime now = at(2025, 3, 7, 10);
    std::unique_ptr<LinuxEventStore> store;

    void SetUp() override
    {
        const fs::path fixtures = CALENDAR_FIXTURES;
        ASSERT_FALSE(corvel::AtomicFile::write(tasksFile, slurp(fixtures / "tasks.ics")));
        ASSERT_FALSE(corvel::AtomicFile::write(calendarFile, slurp(fixtures / "calendar.ics")));
        store = std::make_unique<LinuxEventStore>(
            LinuxEventStore::Sources{{{calendarFile, QStringLiteral("Work"), QColor(Qt::blue)}},
                                     {{tasksFile, QStringLiteral("Personal"), {}}},
                                     {}});
    }
};

} // namespace

TEST_F(OnFiles, TodaysRemindersAndACompletionWrittenToTheFile)
{
    TasksState::Setup setup;
    setup.store = store.get();
    setup.clock = [this] { return now; };
    setup.calendar = [] { return newYork(); };
    TasksState tasks(setup);
    EXPECT_TRUE(tasks.allowed());
    tasks.setActive(true);
    ASSERT_TRUE(waitFor([&] { return tasks.count() > 0; }));
    std::vector<QString> ids;
    for (const TasksState::Item& item : tasks.items())
        ids.push_back(item.id);
    // Overdue first (yesterday's, then this morning's at 09:00 in both zones),
    // then the timed ones, then the untimed ones of today by title ("Reminder"
    // for the untitled one); not tomorrow's, not the done or cancelled ones.
    EXPECT_EQ(ids, (std::vector<QString>{QStringLiteral("overdue-untimed"), QStringLiteral("berlin"),
                                         QStringLiteral("today-0900"), QStringLiteral("today-1100"),
                                         QStringLiteral("floating"), QStringLiteral("with-alarm"),
                                         QStringLiteral("untitled"), QStringLiteral("today-untimed")}));
    EXPECT_EQ(tasks.doneToday(), 1);

    const TasksState::Item bank = tasks.items()[2];
    ASSERT_EQ(bank.title, QStringLiteral("Call the bank"));
    QSignalSpy counted(&tasks, &TasksState::doneTodayChanged);
    tasks.complete(bank);
    ASSERT_TRUE(waitFor([&] { return tasks.doneToday() == 2; }));
    const auto after = IcsCalendar::toDos(slurp(tasksFile), newYork()).value();
    const auto found = std::find_if(after.begin(), after.end(), [](const IcsCalendar::ToDo& t) {
        return t.uid == QLatin1String("today-0900");
    });
    ASSERT_NE(found, after.end());
    EXPECT_TRUE(found->completed);
    EXPECT_EQ(found->completedAt, now);
    // The file's change comes back through the watch and is read again: still two.
    ASSERT_TRUE(waitFor([&] { return tasks.completedToday().size() == 2 && counted.count() >= 1; }));
    EXPECT_EQ(tasks.doneToday(), 2);
    EXPECT_EQ(tasks.count(), 7);
}

// The evening review carries a reminder to tomorrow: its new due date is
// written to its file and it leaves today's list; a file that cannot take
// the edit keeps it today and says so.
TEST_F(OnFiles, AReminderMovedToTomorrowIsWrittenToTheFile)
{
    TasksState::Setup setup;
    setup.store = store.get();
    setup.clock = [this] { return now; };
    setup.calendar = [] { return newYork(); };
    TasksState tasks(setup);
    tasks.setActive(true);
    ASSERT_TRUE(waitFor([&] { return tasks.count() == 8; }));

    tasks.moveToDay(QStringLiteral("with-alarm"), at(2025, 3, 8, 0));
    ASSERT_TRUE(waitFor([&] { return tasks.count() == 7; }));
    const auto after = IcsCalendar::toDos(slurp(tasksFile), newYork()).value();
    const auto found = std::find_if(after.begin(), after.end(), [](const IcsCalendar::ToDo& t) {
        return t.uid == QLatin1String("with-alarm");
    });
    ASSERT_NE(found, after.end());
    EXPECT_EQ(found->due, at(2025, 3, 8, 17)) << "tomorrow, at its own time";
    EXPECT_FALSE(found->completed);
    EXPECT_EQ(tasks.error(), QString());

    // A damaged file is not written over: the reminder stays today's.
    const std::string damaged = slurp(fs::path(CALENDAR_FIXTURES) / "damaged.ics");
    ASSERT_FALSE(corvel::AtomicFile::write(tasksFile, damaged));
    QSignalSpy failed(&tasks, &TasksState::errorChanged);
    tasks.moveToDay(QStringLiteral("today-1100"), at(2025, 3, 8, 0));
    ASSERT_TRUE(waitFor([&] { return failed.count() > 0; }));
    EXPECT_EQ(tasks.error(), QStringLiteral("The reminder could not be moved to another day. Try again."));
    EXPECT_EQ(slurp(tasksFile), damaged);
    EXPECT_TRUE(std::any_of(tasks.items().begin(), tasks.items().end(),
                            [](const TasksState::Item& i) { return i.id == QLatin1String("today-1100"); }));
}

TEST_F(OnFiles, TodaysMeetingsForThePanel)
{
    CalendarNext calendar;
    now = at(2025, 3, 7, 13, 30);
    calendar.watch(*store, [this] { return now; }, [] { return newYork(); });
    ASSERT_TRUE(waitFor([&] { return !calendar.events().isEmpty(); }));
    QStringList titles;
    for (const CalendarNext::Event& event : calendar.events())
        titles << event.title;
    // Lunch is over and the conference lasts all day: neither is a meeting now.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Design sync"), QStringLiteral("Late call")}));
    const CalendarNext::Event sync = calendar.events().first();
    EXPECT_EQ(sync.link, QUrl(QStringLiteral("https://meet.google.com/abc-defg-hij"))) << "from the notes";
    EXPECT_EQ(sync.id, QStringLiteral("meeting-link1741374000.0"));
    EXPECT_EQ(sync.calendar, QStringLiteral("Work"));
    EXPECT_EQ(sync.color, QColor(Qt::blue));
    EXPECT_TRUE(calendar.allowed());
}

TEST(CalendarNext, MeetingLinks)
{
    struct Row {
        QString url, location, notes;
        std::optional<QUrl> link;
    };
    const Row rows[] = {
        {QStringLiteral("https://example.org/page"), QString(), QStringLiteral("join https://zoom.us/j/123 now"),
         QUrl(QStringLiteral("https://zoom.us/j/123"))},
        {QStringLiteral("https://teams.microsoft.com/l/x"), QString(), QStringLiteral("https://zoom.us/j/1"),
         QUrl(QStringLiteral("https://teams.microsoft.com/l/x"))},
        {QString(), QStringLiteral("Room 4, <https://acme.webex.com/meet/a>"), QString(),
         QUrl(QStringLiteral("https://acme.webex.com/meet/a"))},
        {QString(), QString(), QStringLiteral("http://meet.google.com/plain-http"), std::nullopt},
        {QString(), QString(), QStringLiteral("no link"), std::nullopt},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CalendarNext::meetingLink(row.url, row.location, row.notes), row.link) << row.notes.toStdString();
}

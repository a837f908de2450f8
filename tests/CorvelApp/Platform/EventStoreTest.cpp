// The desktop's calendars and task lists: the fixtures written by the
// desktop's own calendar library (calendar/make-fixtures.py), read with
// libical on a fixed clock in America/New_York (see CMakeLists), a completion
// and a move to another day written in place and read back by the desktop's
// own library, and the Linux store on real files: watching, an edit while the
// file changes, a damaged file, access.
#include "Platform/IcsCalendar.h"
#include "Platform/LinuxEventStore.h"

#include "TempDir.h"
#include "TextFiles.h"

#include <CorvelCore/AtomicFile.h>

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using corvel::SysTime;
using namespace std::chrono_literals;

namespace {

// The folder of fixture files, given by the build.
const fs::path fixtures = CALENDAR_FIXTURES;

using corvel::test::slurp;

// Writes through AtomicFile and creates the parent folders first. The assertion expects a false
// result, which means the write succeeded.
void put(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    ASSERT_FALSE(corvel::AtomicFile::write(file, bytes));
}

// The fixed zone and locale all the expected times are given in. The result is dereferenced
// without a check.
corvel::Calendar newYork()
{
    return *corvel::Calendar::make("America/New_York", "en_US");
}

// A wall-clock time in New York as a system time point. For example, at(2025, 3, 7, 9) is 14:00
// UTC, since that day is still on UTC-5.
SysTime at(int year, int month, int day, int hour, int minute = 0)
{
    return *newYork().date({year, month, day, hour, minute, 0});
}

// An instant in UTC. For example, utc(2025, 3, 7, 16) is 11:00 in New York on that day.
SysTime utc(int year, int month, int day, int hour, int minute = 0)
{
    using namespace std::chrono;
    return sys_days{std::chrono::year{year} / month / day} + hours(hour) + minutes(minute);
}

// The spy is connected before setFuture, so the finished signal cannot be missed. An already
// finished future skips the wait of up to 10 s; result() then returns the value.
template <typename T> T await(QFuture<T> future)
{
    QFutureWatcher<T> watcher;
    QSignalSpy finished(&watcher, &QFutureWatcherBase::finished);
    watcher.setFuture(future);
    if (!future.isFinished()) {
        EXPECT_TRUE(finished.wait(10000)) << "the worker answered";
    }
    return future.result();
}

// Returns a pointer into the given vector, valid only while that vector lives, or null when no
// to-do has the uid. The tests dereference the result directly for uids they know are present.
const IcsCalendar::ToDo* byUid(const std::vector<IcsCalendar::ToDo>& all, const char* uid)
{
    for (const IcsCalendar::ToDo& todo : all)
        if (todo.uid == QLatin1String(uid))
            return &todo;
    return nullptr;
}

} // namespace

TEST(IcsCalendar, ToDosOfTheDesktopsTaskList)
{
    const std::optional<std::vector<IcsCalendar::ToDo>> all = IcsCalendar::toDos(slurp(fixtures / "tasks.ics"), newYork());
    ASSERT_TRUE(all);
    // The rows below check 8 of the 13 to-dos; the others are checked one by one further down.
    EXPECT_EQ(all->size(), 13u);
    struct Row {
        const char* uid;
        std::optional<SysTime> due;
        bool hasTime;
        int priority;
        bool completed;
    };
    // Untimed due dates read as local midnight with hasTime false. Timed ones read as instants:
    // today-1100 at 16:00 UTC is 11:00 in New York.
    const Row rows[] = {
        {"overdue-untimed", at(2025, 3, 6, 0), false, 1, false},
        {"today-0900", at(2025, 3, 7, 9), true, 5, false},      // the file's own VTIMEZONE
        {"today-1100", utc(2025, 3, 7, 16), true, 0, false},    // UTC
        {"today-untimed", at(2025, 3, 7, 0), false, 9, false},
        {"floating", at(2025, 3, 7, 12), true, 0, false},       // floating: the calendar's zone
        {"berlin", utc(2025, 3, 7, 14), true, 3, false},        // a zone only the system's data knows
        {"no-due", std::nullopt, false, 0, false},
        {"done-today", at(2025, 3, 7, 0), false, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.uid);
        const IcsCalendar::ToDo* todo = byUid(*all, row.uid);
        ASSERT_NE(todo, nullptr);
        EXPECT_EQ(todo->due, row.due);
        EXPECT_EQ(todo->hasTime, row.hasTime);
        EXPECT_EQ(todo->priority, row.priority);
        EXPECT_EQ(todo->completed, row.completed);
    }
    // The completion time is read as its own instant, apart from the due date.
    EXPECT_EQ(byUid(*all, "done-today")->completedAt, utc(2025, 3, 7, 13));
    EXPECT_TRUE(byUid(*all, "cancelled")->cancelled);
    // A to-do without a summary still reads, with an empty title.
    EXPECT_TRUE(byUid(*all, "untitled")->title.isEmpty());
    EXPECT_EQ(byUid(*all, "today-0900")->title, QStringLiteral("Call the bank"));
}

TEST(IcsCalendar, RepeatsExpandAcrossTheSpringChange)
{
    const std::string bytes = slurp(fixtures / "calendar.ics");
    // Collects the title and start of each occurrence in the window, in the order the reader gives
    // them. value() throws if the file could not be read.
    const auto occurrencesIn = [&](SysTime from, SysTime to) {
        std::vector<std::pair<QString, SysTime>> out;
        for (const IcsCalendar::Occurrence& o : IcsCalendar::occurrences(bytes, from, to, newYork()).value())
            out.emplace_back(o.title, o.start);
        return out;
    };
    using Seen = std::vector<std::pair<QString, SysTime>>;
    // The standup keeps 09:30 local time on both sides of the change (14:30 then 13:30 UTC).
    EXPECT_EQ(occurrencesIn(at(2025, 3, 3, 0), at(2025, 3, 4, 0)),
              (Seen{{QStringLiteral("Standup"), utc(2025, 3, 3, 14, 30)}, {QStringLiteral("Lunch"), at(2025, 3, 3, 12, 30)}}));
    // 13:30 UTC on 10 March is 09:30 in New York, one day after the change to summer time.
    EXPECT_EQ(occurrencesIn(at(2025, 3, 10, 0), at(2025, 3, 11, 0)),
              (Seen{{QStringLiteral("Standup"), utc(2025, 3, 10, 13, 30)}, {QStringLiteral("Lunch"), at(2025, 3, 10, 12, 30)}}));
    // An excluded Monday has none; a moved one has its new time and title.
    EXPECT_EQ(occurrencesIn(at(2025, 2, 17, 0), at(2025, 2, 18, 0)), Seen{});
    // The moved occurrence is on 24 February at 11:00 local, under its new title.
    EXPECT_EQ(occurrencesIn(at(2025, 2, 24, 0), at(2025, 2, 25, 0)),
              (Seen{{QStringLiteral("Standup (moved)"), at(2025, 2, 24, 11)}}));
    // The floating lunch repeats 14 times (1-14 March), at 12:30 wherever the clock changed.
    EXPECT_EQ(occurrencesIn(at(2025, 3, 15, 0), at(2025, 3, 16, 0)), Seen{});
    // 7 March gives four occurrences, in order, which the checks below index by position.
    const std::vector<IcsCalendar::Occurrence> friday =
        IcsCalendar::occurrences(bytes, at(2025, 3, 7, 0), at(2025, 3, 8, 0), newYork()).value();
    ASSERT_EQ(friday.size(), 4u) << "conference, lunch, design sync, late call";
    EXPECT_TRUE(friday[0].allDay);
    EXPECT_EQ(friday[0].title, QStringLiteral("Conference"));
    // The all-day conference ends at midnight on 9 March, so it covers the 7th and the 8th.
    EXPECT_EQ(friday[0].end, at(2025, 3, 9, 0)) << "two days";
    EXPECT_EQ(friday[1].end - friday[1].start, 45min) << "a DURATION";
    EXPECT_EQ(friday[2].title, QStringLiteral("Design sync"));
    EXPECT_TRUE(friday[2].notes.contains(QStringLiteral("https://meet.google.com/abc-defg-hij")));
    EXPECT_EQ(friday[2].url, QStringLiteral("http://example.org/agenda"));
    // 22:00 UTC is 17:00 in New York that day.
    EXPECT_EQ(friday[3].start, utc(2025, 3, 7, 22));
}

TEST(IcsCalendar, AWeeklyRepeatYearsLongReachesTheWindowDirectly)
{
    // Started ten years before the window, ending never: the same occurrence
    // as counting every week from the start would give.
    const std::string bytes = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:old\r\nSUMMARY:Review\r\n"
                              "DTSTART:20150105T150000Z\r\nDTEND:20150105T160000Z\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\n"
                              "END:VEVENT\r\nEND:VCALENDAR\r\n";
    // A one-day window from midnight UTC on Monday 10 March. The UTC start keeps 15:00 UTC,
    // unaffected by New York's change of clock.
    const auto found = IcsCalendar::occurrences(bytes, utc(2025, 3, 10, 0), utc(2025, 3, 11, 0), newYork()).value();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].start, utc(2025, 3, 10, 15));
}

TEST(IcsCalendar, NotICalendarReadsAsNothing)
{
    // An empty string, plain words and JSON are each unreadable to both readers, which return
    // nullopt.
    for (const char* text : {"", "hello", "{\"version\": 1}"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(IcsCalendar::toDos(text, newYork()));
        EXPECT_FALSE(IcsCalendar::occurrences(text, utc(2025, 1, 1, 0), utc(2026, 1, 1, 0), newYork()));
    }
}

TEST(IcsCalendar, ACompletionChangesOnlyItsToDo)
{
    const std::string before = slurp(fixtures / "tasks.ics");
    std::string after;
    // The edited text is written into after. The result tells edited, notFound or unreadable
    // apart.
    ASSERT_EQ(IcsCalendar::complete(before, "today-0900", utc(2025, 3, 7, 15, 5), after), IcsCalendar::EditResult::edited);

    // Everything outside the to-do's block is byte for byte the same.
    const std::size_t begin = before.find("UID:today-0900");
    const std::size_t blockEnd = before.find("END:VTODO", begin);
    EXPECT_EQ(after.substr(0, begin), before.substr(0, begin));
    // The tail runs from END:VTODO to the end of the file, so it must also end the edited text
    // unchanged.
    const std::string tail = before.substr(blockEnd);
    EXPECT_EQ(after.substr(after.size() - tail.size()), tail);
    const std::string block = after.substr(begin, after.size() - tail.size() - begin);
    // The completion lines are written in UTC with the given time, and the to-do's existing
    // priority is kept.
    for (const char* line : {"STATUS:COMPLETED\r\n", "COMPLETED:20250307T150500Z\r\n", "PERCENT-COMPLETE:100\r\n",
                             "LAST-MODIFIED:20250307T150500Z\r\n", "PRIORITY:5\r\n"})
        EXPECT_NE(block.find(line), std::string::npos) << line;

    const auto todos = IcsCalendar::toDos(after, newYork()).value();
    EXPECT_TRUE(byUid(todos, "today-0900")->completed);
    EXPECT_EQ(byUid(todos, "today-0900")->completedAt, utc(2025, 3, 7, 15, 5));
    EXPECT_FALSE(byUid(todos, "today-1100")->completed);

    // A to-do with an alarm gets its lines before the alarm, which stays its own.
    std::string alarmed;
    ASSERT_EQ(IcsCalendar::complete(before, "with-alarm", utc(2025, 3, 7, 15), alarmed), IcsCalendar::EditResult::edited);
    const std::size_t status = alarmed.find("STATUS:COMPLETED", alarmed.find("UID:with-alarm"));
    EXPECT_LT(status, alarmed.find("BEGIN:VALARM"));
    // Completing again replaces the lines rather than adding more.
    std::string twice;
    ASSERT_EQ(IcsCalendar::complete(after, "today-0900", utc(2025, 3, 7, 16), twice), IcsCalendar::EditResult::edited);
    // The completion timestamps keep their length, so an equal size shows the lines were replaced,
    // not appended again.
    EXPECT_EQ(twice.size(), after.size());
    EXPECT_NE(twice.find("COMPLETED:20250307T160000Z"), std::string::npos);

    // An unknown uid and an unreadable text are reported separately.
    EXPECT_EQ(IcsCalendar::complete(before, "nobody", utc(2025, 3, 7, 15), after), IcsCalendar::EditResult::notFound);
    EXPECT_EQ(IcsCalendar::complete("garbage", "today-0900", utc(2025, 3, 7, 15), after),
              IcsCalendar::EditResult::unreadable);
}

// A content line as a reader sees it: folded continuations joined.
std::string unfolded(std::string text)
{
    // Removes each CRLF that is followed by a space, joining folded continuation lines back onto
    // the lines they continue.
    for (std::size_t at; (at = text.find("\r\n ")) != std::string::npos;)
        text.erase(at, 3);
    return text;
}

// The text without the lines of these names (unfolded first).
std::string without(std::string text, std::initializer_list<const char*> names)
{
    // Matching a name is a prefix match at the start of a line, so "DUE" also removes
    // "DUE;VALUE=DATE:...". Each erase starts after the CRLF before the line and takes the line
    // with its own CRLF. For example, "A\r\nDUE:x\r\nB" becomes "A\r\nB".
    text = unfolded(text);
    for (const char* name : names)
        for (std::size_t at; (at = text.find(std::string("\r\n") + name)) != std::string::npos;)
            text.erase(at + 2, text.find("\r\n", at + 2) - at);
    return text;
}

TEST(IcsCalendar, AMoveChangesOnlyItsDueDate)
{
    const std::string before = slurp(fixtures / "tasks.ics");
    struct Row {
        const char* uid;
        SysTime day;
        const char* line; // the DUE line written
        SysTime due;      // as it reads back
    };
    const SysTime saturday = at(2025, 3, 8, 0);
    // New York moves to summer time on 9 March. Saturday is UTC-5 and Monday is UTC-4.
    const SysTime monday = at(2025, 3, 10, 0); // New York is on summer time from Sunday
    // Each row moves to the given day and keeps the time of day the user sees in New York. berlin
    // at 9:00 local is 14:00 UTC on Saturday, which is 15:00 in Berlin; on Monday it is 13:00 UTC,
    // which is 14:00 in Berlin.
    const Row rows[] = {
        // A date stays a date, whatever day it had.
        {"overdue-untimed", saturday, "DUE;VALUE=DATE:20250308", at(2025, 3, 8, 0)},
        // Written in its zone as the desktop wrote it (a line this long is folded).
        {"today-0900", saturday, "DUE;TZID=/freeassociation.sourceforge.net/America/New_York:20250308T090000",
         at(2025, 3, 8, 9)},
        // UTC stays UTC; the time of day is the one the user sees, across the change.
        {"today-1100", saturday, "DUE:20250308T160000Z", at(2025, 3, 8, 11)},
        {"today-1100", monday, "DUE:20250310T150000Z", at(2025, 3, 10, 11)},
        {"floating", saturday, "DUE:20250308T120000", at(2025, 3, 8, 12)},
        // Another zone keeps the user's 9:00, so its own wall time follows the change here.
        {"berlin", saturday, "DUE;TZID=Europe/Berlin:20250308T150000", at(2025, 3, 8, 9)},
        {"berlin", monday, "DUE;TZID=Europe/Berlin:20250310T140000", at(2025, 3, 10, 9)},
        // No due date before: the day, as a date.
        {"no-due", saturday, "DUE;VALUE=DATE:20250308", at(2025, 3, 8, 0)},
    };
    // The to-dos before any move, used to check that the titles survive.
    const std::vector<IcsCalendar::ToDo> was = IcsCalendar::toDos(before, newYork()).value();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.uid) + " " + row.line);
        std::string after;
        // The time 23:00 UTC on 7 March is the modification time, written as LAST-MODIFIED.
        ASSERT_EQ(IcsCalendar::moveDue(before, row.uid, row.day, utc(2025, 3, 7, 23), newYork(), after),
                  IcsCalendar::EditResult::edited);
        // Everything outside the to-do's block is byte for byte the same.
        const std::size_t begin = before.find(std::string("UID:") + row.uid + "\r\n");
        const std::size_t blockEnd = before.find("END:VTODO", begin);
        EXPECT_EQ(after.substr(0, begin), before.substr(0, begin));
        const std::string tail = before.substr(blockEnd);
        // Checked before taking the tail, so a short result fails here instead of underflowing in
        // substr.
        ASSERT_GE(after.size(), tail.size());
        EXPECT_EQ(after.substr(after.size() - tail.size()), tail);
        const std::string block = after.substr(begin, after.size() - tail.size() - begin);
        // The DUE line is searched in unfolded form, since a long one is folded.
        EXPECT_NE(unfolded(block).find(std::string(row.line) + "\r\n"), std::string::npos) << block;
        EXPECT_NE(block.find("LAST-MODIFIED:20250307T230000Z\r\n"), std::string::npos);
        // Every physical line of the block is at most 75 bytes, the folding limit of iCalendar.
        for (std::size_t from = 0, end; (end = block.find("\r\n", from)) != std::string::npos; from = end + 2)
            EXPECT_LE(end - from, 75u) << block.substr(from, end - from);
        // Nothing else of the to-do changed.
        EXPECT_EQ(without(block, {"DUE", "LAST-MODIFIED"}),
                  without(before.substr(begin, blockEnd - begin), {"DUE"}));
        const auto todos = IcsCalendar::toDos(after, newYork()).value();
        EXPECT_EQ(byUid(todos, row.uid)->due, row.due);
        EXPECT_EQ(byUid(todos, row.uid)->title, byUid(was, row.uid)->title);
    }

    // An alarm stays the to-do's own, after its lines.
    std::string alarmed;
    ASSERT_EQ(IcsCalendar::moveDue(before, "with-alarm", saturday, utc(2025, 3, 7, 23), newYork(), alarmed),
              IcsCalendar::EditResult::edited);
    EXPECT_LT(alarmed.find("LAST-MODIFIED", alarmed.find("UID:with-alarm")), alarmed.find("BEGIN:VALARM"));
    // The to-do count is unchanged, so the alarm neither became a to-do nor was lost.
    EXPECT_EQ(IcsCalendar::toDos(alarmed, newYork()).value().size(), was.size());

    std::string unchanged;
    EXPECT_EQ(IcsCalendar::moveDue(before, "nobody", saturday, utc(2025, 3, 7, 23), newYork(), unchanged),
              IcsCalendar::EditResult::notFound);
    EXPECT_EQ(IcsCalendar::moveDue("garbage", "today-0900", saturday, utc(2025, 3, 7, 23), newYork(), unchanged),
              IcsCalendar::EditResult::unreadable);
    // On failure the output string is left as it was, empty here.
    EXPECT_TRUE(unchanged.empty());
}

// Each test has its own temporary folder holding a calendar file and a task list, laid out as the
// desktop's calendar app keeps them.
class LinuxStore : public ::testing::Test {
protected:
    corvel::test::TempDir dir;
    fs::path tasksFile = dir.path() / "evolution/tasks/system/tasks.ics";
    fs::path calendarFile = dir.path() / "evolution/calendar/system/calendar.ics";
    // Records each command the store asks to start, instead of starting anything.
    std::vector<QStringList> started;

    std::unique_ptr<LinuxEventStore> make()
    {
        // One calendar with a colour, one task list with no colour, and a third group left empty.
        LinuxEventStore::Sources sources{{{calendarFile, QStringLiteral("Personal"), QColor(0x33, 0x66, 0x99)}},
                                         {{tasksFile, QStringLiteral("Personal"), {}}},
                                         {}};
        // The launcher records the arguments and reports success for every start.
        return std::make_unique<LinuxEventStore>(sources, [this](const QStringList& arguments) {
            started.push_back(arguments);
            return true;
        });
    }
};

TEST_F(LinuxStore, AccessFollowsWhatExists)
{
    auto store = make();
    // The task list file does not exist yet, so access is not determined.
    EXPECT_EQ(store->access(EventStore::Kind::reminders), StoreAccess::notDetermined) << "no list yet";
    put(tasksFile, slurp(fixtures / "tasks.ics"));
    EXPECT_EQ(store->access(EventStore::Kind::reminders), StoreAccess::full);
    // Reminder access follows the task list file only; the calendar file is still missing.
    EXPECT_EQ(store->access(EventStore::Kind::events), StoreAccess::notDetermined);
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    ::chmod(tasksFile.c_str(), 0);
    // The file exists but cannot be read, so access is denied.
    EXPECT_EQ(store->access(EventStore::Kind::reminders), StoreAccess::denied);
}

TEST_F(LinuxStore, ReadsCompletesAndAnnouncesChanges)
{
    put(tasksFile, slurp(fixtures / "tasks.ics"));
    put(calendarFile, slurp(fixtures / "calendar.ics"));
    auto store = make();

    // await runs the read and waits up to 10 s for its result.
    const std::vector<StoreReminder> reminders = await(store->reminders(newYork()));
    ASSERT_EQ(reminders.size(), 13u);
    EXPECT_EQ(reminders[0].list, QStringLiteral("Personal"));
    const std::vector<StoreEvent> events = await(store->events(at(2025, 3, 7, 0), at(2025, 3, 8, 0), newYork()));
    ASSERT_EQ(events.size(), 4u);
    // events[2] is the design sync, carrying the calendar source's colour.
    EXPECT_EQ(events[2].color, QColor(0x33, 0x66, 0x99));

    // The spy is connected before the completion, because the store's own write must also be
    // announced.
    QSignalSpy changed(store.get(), &EventStore::changed);
    EXPECT_EQ(await(store->complete(QStringLiteral("today-1100"), utc(2025, 3, 7, 15))), CompletionResult::completed);
    ASSERT_TRUE(changed.wait(5000)) << "our own write is a change too";
    const auto after = IcsCalendar::toDos(slurp(tasksFile), newYork()).value();
    EXPECT_TRUE(byUid(after, "today-1100")->completed);
    // A uid not in the list is reported as notFound.
    EXPECT_EQ(await(store->complete(QStringLiteral("nobody"), utc(2025, 3, 7, 15))), CompletionResult::notFound);

    // Another program replaces the file: the change is announced and read.
    changed.clear();
    // Swaps the summary of the "no-due" to-do; the 15 characters replaced are "SUMMARY:Someday".
    std::string other = slurp(tasksFile);
    other.replace(other.find("SUMMARY:Someday"), 15, "SUMMARY:One day");
    put(tasksFile, other);
    ASSERT_TRUE(changed.wait(5000));
    const std::vector<StoreReminder> reread = await(store->reminders(newYork()));
    EXPECT_TRUE(std::any_of(reread.begin(), reread.end(),
                            [](const StoreReminder& r) { return r.title == QStringLiteral("One day"); }));
}

TEST_F(LinuxStore, ACompletionWrittenWhileTheFileChangesKeepsBoth)
{
    put(tasksFile, slurp(fixtures / "tasks.ics"));
    auto store = make();
    // Between our read and our write, the calendar program adds a to-do.
    int writes = 0;
    // The hook runs before each attempt to write. Only the first call changes the file, so a
    // second call shows the store noticed the change, read the file again and tried once more.
    store->setCompletionHook([&] {
        if (writes++)
            return;
        std::string bytes = slurp(tasksFile);
        // The new to-do goes just before END:VCALENDAR, inside the calendar.
        bytes.insert(bytes.rfind("END:VCALENDAR"),
                     "BEGIN:VTODO\r\nUID:added-meanwhile\r\nSUMMARY:Added meanwhile\r\nEND:VTODO\r\n");
        put(tasksFile, bytes);
    });
    EXPECT_EQ(await(store->complete(QStringLiteral("today-0900"), utc(2025, 3, 7, 15))), CompletionResult::completed);
    const auto after = IcsCalendar::toDos(slurp(tasksFile), newYork()).value();
    ASSERT_NE(byUid(after, "added-meanwhile"), nullptr) << "the other program's change is kept";
    EXPECT_TRUE(byUid(after, "today-0900")->completed);
    EXPECT_EQ(writes, 2) << "read again after the change";
}

TEST_F(LinuxStore, AMoveWrittenWhileTheFileChangesKeepsBoth)
{
    put(tasksFile, slurp(fixtures / "tasks.ics"));
    auto store = make();
    int writes = 0;
    store->setCompletionHook([&] {
        if (writes++)
            return;
        std::string bytes = slurp(tasksFile);
        bytes.replace(bytes.find("SUMMARY:Someday"), 15, "SUMMARY:One day");
        put(tasksFile, bytes);
    });
    EXPECT_EQ(await(store->moveDue(QStringLiteral("today-0900"), at(2025, 3, 8, 0), utc(2025, 3, 7, 23), newYork())),
              MoveResult::moved);
    EXPECT_EQ(writes, 2) << "read again after the change";
    const auto after = IcsCalendar::toDos(slurp(tasksFile), newYork()).value();
    EXPECT_EQ(byUid(after, "no-due")->title, QStringLiteral("One day")) << "the other program's change is kept";
    // Moved to Saturday at the same 09:00 local time the to-do had.
    EXPECT_EQ(byUid(after, "today-0900")->due, at(2025, 3, 8, 9));
    EXPECT_EQ(await(store->moveDue(QStringLiteral("nobody"), at(2025, 3, 8, 0), utc(2025, 3, 7, 23), newYork())),
              MoveResult::notFound);
    // A damaged file is never written over.
    put(tasksFile, slurp(fixtures / "damaged.ics"));
    // The damaged file cannot be read, so the move fails and the file is left exactly as it was.
    EXPECT_EQ(await(store->moveDue(QStringLiteral("today-0900"), at(2025, 3, 8, 0), utc(2025, 3, 7, 23), newYork())),
              MoveResult::failed);
    EXPECT_EQ(slurp(tasksFile), slurp(fixtures / "damaged.ics"));
}

TEST_F(LinuxStore, ADamagedFileKeepsGivingWhatItLastHeld)
{
    put(tasksFile, slurp(fixtures / "tasks.ics"));
    auto store = make();
    EXPECT_EQ(await(store->reminders(newYork())).size(), 13u);
    // Half written by a program that crashed; then read anew.
    put(tasksFile, slurp(fixtures / "damaged.ics"));
    // After the failed read, the store keeps answering with the thirteen to-dos it last read well.
    EXPECT_EQ(await(store->reminders(newYork())).size(), 13u) << "the last good contents";
    // Completion also refuses to write over the damaged file.
    EXPECT_EQ(await(store->complete(QStringLiteral("today-0900"), utc(2025, 3, 7, 15))), CompletionResult::failed)
        << "never written over";
    // A fresh store has nothing good to fall back on.
    auto fresh = make();
    // A new store whose first read fails has nothing to fall back on, and answers with an empty
    // list.
    EXPECT_TRUE(await(fresh->reminders(newYork())).empty());
}

TEST_F(LinuxStore, AskingForAccessOpensTheDesktopsApp)
{
    auto store = make();
    // The return value must match whether anything was started.
    const bool opened = store->requestAccess(EventStore::Kind::reminders);
    // Only programs that are installed are started.
    EXPECT_EQ(opened, !started.empty());
    // Any command started names one of the desktop's calendar or to-do apps.
    for (const QStringList& command : started)
        EXPECT_TRUE(command.first() == QLatin1String("gnome-todo") || command.first() == QLatin1String("endeavour") ||
                    command.first() == QLatin1String("evolution"));
}

TEST_F(LinuxStore, TheDesktopsOwnLibrarySeesTheCompletion)
{
    // A second reader: Evolution Data Server's calendar library, as the
    // desktop's calendar and to-do apps read the file.
    const QString python = QStringLiteral("/usr/bin/python3");
    // Imports shared by both scripts. Running it alone checks that the library is installed.
    const QString prelude = QStringLiteral("import sys, gi\n"
                                           "gi.require_version('ECal', '2.0')\n"
                                           "gi.require_version('ICalGLib', '3.0')\n"
                                           "from gi.repository import ECal, ICalGLib\n");
    QProcess probe;
    probe.start(python, {QStringLiteral("-c"), prelude});
    // A library that is missing, or slow to load within 20 s, skips the test instead of failing
    // it.
    if (!probe.waitForFinished(20000) || probe.exitCode() != 0)
        GTEST_SKIP() << "the desktop's calendar library (gir1.2-ecal-2.0) is not installed";

    put(tasksFile, slurp(fixtures / "tasks.ics"));
    auto store = make();
    // Completes the to-do that has an alarm, at 15:30 UTC.
    ASSERT_EQ(await(store->complete(QStringLiteral("with-alarm"), utc(2025, 3, 7, 15, 30))), CompletionResult::completed);
    QProcess reader;
    // Prints, for the two to-dos, the uid, the status, the completion time or '-', the percent
    // complete and the number of alarms.
    reader.start(python, {QStringLiteral("-c"),
                          prelude + QStringLiteral(
                                        "root = ICalGLib.Component.new_from_string(open(sys.argv[1]).read())\n"
                                        "kind = ICalGLib.ComponentKind.VTODO_COMPONENT\n"
                                        "todo = root.get_first_component(kind)\n"
                                        "while todo:\n"
                                        "    c = ECal.Component.new_from_icalcomponent(todo.clone())\n"
                                        "    if c.get_uid() in ('with-alarm', 'today-0900'):\n"
                                        "        done = c.get_completed()\n"
                                        "        print(c.get_uid(), c.get_status().value_nick,\n"
                                        "              done.as_ical_string() if done else '-', c.get_percent_complete(),\n"
                                        "              len(c.get_alarm_uids()))\n"
                                        "    todo = root.get_next_component(kind)\n"),
                          QString::fromStdString(tasksFile.string())});
    ASSERT_TRUE(reader.waitForFinished(20000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    // today-0900 is untouched. with-alarm reads as completed at the given time, 100 percent, with
    // its one alarm still its own.
    EXPECT_EQ(QString::fromUtf8(reader.readAllStandardOutput()).trimmed(),
              QStringLiteral("today-0900 none - -1 0\nwith-alarm completed 20250307T153000Z 100 1"));

    // Carried to tomorrow: the desktop's library reads the new due time in
    // its zone, and the alarm is still the to-do's.
    for (const char* uid : {"today-0900", "with-alarm"})
        ASSERT_EQ(await(store->moveDue(QString::fromUtf8(uid), at(2025, 3, 8, 0), utc(2025, 3, 7, 23), newYork())),
                  MoveResult::moved);
    QProcess dues;
    // Prints the due value, its zone id and the number of alarms.
    dues.start(python, {QStringLiteral("-c"),
                        prelude + QStringLiteral(
                                      "root = ICalGLib.Component.new_from_string(open(sys.argv[1]).read())\n"
                                      "kind = ICalGLib.ComponentKind.VTODO_COMPONENT\n"
                                      "todo = root.get_first_component(kind)\n"
                                      "while todo:\n"
                                      "    c = ECal.Component.new_from_icalcomponent(todo.clone())\n"
                                      "    if c.get_uid() in ('with-alarm', 'today-0900'):\n"
                                      "        due = c.get_due()\n"
                                      "        print(c.get_uid(), due.get_value().as_ical_string(), due.get_tzid(),\n"
                                      "              len(c.get_alarm_uids()))\n"
                                      "    todo = root.get_next_component(kind)\n"),
                        QString::fromStdString(tasksFile.string())});
    ASSERT_TRUE(dues.waitForFinished(20000));
    EXPECT_EQ(dues.exitCode(), 0) << dues.readAllStandardError().toStdString();
    // Both dues read back in New York's zone on the 8th, and with-alarm still has its alarm.
    EXPECT_EQ(QString::fromUtf8(dues.readAllStandardOutput()).trimmed(),
              QStringLiteral("today-0900 20250308T090000 /freeassociation.sourceforge.net/America/New_York 0\n"
                             "with-alarm 20250308T170000 /freeassociation.sourceforge.net/America/New_York 1"));
}

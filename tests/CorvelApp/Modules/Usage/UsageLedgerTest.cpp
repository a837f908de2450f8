// The usage ledger's day arithmetic in a zone with daylight saving, its
// file (round trip, damage set aside with the readable days kept), the
// tracker's samples and the upload gates.
#include "Modules/Usage/UsageLedger.h"
#include "Modules/Usage/UsageTracker.h"
#include "Platform/SessionEvents.h"

#include "TempDir.h"
#include "TestCalendars.h"

#include <CorvelCore/AtomicFile.h>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sys/stat.h>

using namespace std::chrono;
using corvel::SysTime;
using corvel::test::berlin;
using corvel::test::wall;

namespace {

// Berlin: UTC+1 in winter, UTC+2 in summer (2025: 30 March and 26 October).
SysTime cet(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0)
{
    // Builds the instant from a local wall time at a fixed offset of one hour and adds the seconds
    // afterwards. For example, cet(2025, 3, 6, 23, 59, 30) is 22:59:30 UTC. Neither helper checks
    // that its offset is the one in force on that date, so each row has to pick the right one.
    return wall(y, m, d, h, min, 1) + seconds(s);
}
// The same construction at two hours, for summer-time instants. cest(2025, 3, 31, 2) is 00:00 UTC
// on the 31st.
SysTime cest(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0)
{
    return wall(y, m, d, h, min, 2) + seconds(s);
}

// The status that AtomicFile::read returns is ignored, and the test compares only the bytes it
// collected.
std::string readFile(const std::filesystem::path& path)
{
    std::string bytes;
    corvel::AtomicFile::read(path, bytes);
    return bytes;
}

// Writes through a temporary stream that is flushed and closed at the end of the statement. This
// puts damaged or foreign text on disk without going through the store.
void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path) << text;
}

TEST(UsageLedger, DayKeyIsTheGregorianDateInTheZone)
{
    // 12:00 at UTC+1 is 11:00 UTC, so the date is the same in both zones. The next row is the case
    // where they differ.
    EXPECT_EQ(UsageLedger::key(cet(2025, 3, 7, 12), berlin()), "2025-03-07");
    // 23:30 UTC on 6 March is already the 7th in Berlin.
    EXPECT_EQ(UsageLedger::key(wall(2025, 3, 6, 23, 30, 0), berlin()), "2025-03-07");
    // Whatever the user's locale, the key is Gregorian: a Thai or Hebrew locale counts years differently.
    const std::optional<corvel::Calendar> thai =
        corvel::Calendar::make("Asia/Bangkok", "th_TH@calendar=buddhist");
    // make returns an empty optional when it cannot build the calendar, and the row below
    // dereferences it, so the test stops here instead.
    ASSERT_TRUE(thai);
    // 12:00 at UTC+7 is 05:00 UTC, still the 7th. A Buddhist-era year would read 2568, so the
    // expected key shows that the locale's calendar is ignored.
    EXPECT_EQ(UsageLedger::key(wall(2025, 3, 7, 12, 0, 7), *thai), "2025-03-07");
}

TEST(UsageLedger, RecordSplitsAtLocalMidnightsAndCountsOnlyActiveTime)
{
    // active means the user was present, and corvel means the panel was open. Each DayUsage holds
    // {active seconds, panel seconds}, and panel time counts only while active.
    struct Row {
        const char* name;
        SysTime from, to;
        bool active, corvel;
        std::map<std::string, DayUsage> expected;
    };
    // The 23-hour day traced: 21:00 UTC on the 29th to 00:00 UTC on the 31st. 22:00 to midnight
    // local gives 7200. 23:00 UTC on the 29th to 22:00 UTC on the 30th gives 23 h. 00:00 to 02:00
    // CEST gives 7200. The 25-hour day runs from 22:00 UTC on the 25th to 23:00 UTC on the 26th.
    const Row rows[] = {
        {"across midnight",
         cet(2025, 3, 6, 23, 59, 30),
         cet(2025, 3, 7, 0, 0, 30),
         true,
         true,
         {{"2025-03-06", {30, 30}}, {"2025-03-07", {30, 30}}}},
        {"panel closed", cet(2025, 3, 6, 10), cet(2025, 3, 6, 10, 1), true, false, {{"2025-03-06", {60, 0}}}},
        {"away with the panel open", cet(2025, 3, 6, 10), cet(2025, 3, 6, 10, 1), false, true, {}},
        {"empty interval", cet(2025, 3, 6, 10), cet(2025, 3, 6, 10), true, true, {}},
        {"backwards interval", cet(2025, 3, 6, 10), cet(2025, 3, 6, 9), true, true, {}},
        // The day the clocks go forward has 23 hours: 22:00 to 02:00 local is 3 hours
        // on the 30th (from 01:00 UTC) ... the split is at the 31st's local midnight.
        {"23-hour day",
         cet(2025, 3, 29, 22),
         cest(2025, 3, 31, 2),
         true,
         false,
         {{"2025-03-29", {7200, 0}}, {"2025-03-30", {23 * 3600, 0}}, {"2025-03-31", {7200, 0}}}},
        {"25-hour day",
         cest(2025, 10, 26, 0),
         cet(2025, 10, 27, 0),
         true,
         false,
         {{"2025-10-26", {25 * 3600, 0}}}},
    };
    // Each row gets a new ledger, so no row adds to another's totals.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UsageLedger ledger;
        ledger.record(row.from, row.to, row.active, row.corvel, berlin());
        // Comparing the whole map shows that empty, backwards and away intervals create no
        // zero-valued day entries.
        EXPECT_EQ(ledger.days, row.expected);
    }
}

TEST(UsageLedger, PruneKeepsTodayAndThe399DaysBefore)
{
    UsageLedger ledger;
    for (const char* key : {"2024-02-01", "2024-02-02", "2025-03-07"})
        ledger.days[key] = {60, 0};
    // Counting back 399 days from 2025-03-07: 365 days reach 2024-03-07, and 34 more, across 29
    // February, reach 2024-02-02. That keeps 400 days in all.
    ledger.prune(cet(2025, 3, 7, 12), berlin());
    // 2024 has a 29 February, so 399 days back is 2 February.
    EXPECT_EQ(ledger.days.count("2024-02-01"), 0u);
    EXPECT_EQ(ledger.days.count("2024-02-02"), 1u);
    EXPECT_EQ(ledger.days.count("2025-03-07"), 1u);
}

TEST(UsageLedger, RecentWeekUploadAndAllTime)
{
    UsageLedger ledger;
    // Fractions of a second are stored as given. The upload below shows how they are rounded.
    ledger.days["2025-03-31"] = {0.6, 0};
    ledger.days["2025-03-30"] = {1.9, 1};
    ledger.days["2025-03-29"] = {90000, 10};
    ledger.days["2025-01-01"] = {500, 0}; // outside the week and the 30 days
    const SysTime now = cest(2025, 3, 31, 9);

    // The seven days end today and run from 25 to 31 March. A day missing from the ledger still
    // gets an entry, with zero totals.
    const std::vector<DayTotal> week = ledger.recent(7, now, berlin());
    ASSERT_EQ(week.size(), 7u);
    EXPECT_EQ(week.front().key, "2025-03-25");
    EXPECT_EQ(week.back().key, "2025-03-31");
    EXPECT_EQ(week.back().date, cest(2025, 3, 31, 0)) << "the start of today";
    // 30 March began at CET midnight, 23:00 UTC on the 29th, because the clocks went forward later
    // that night.
    EXPECT_EQ(week[5].date, cet(2025, 3, 30, 0)) << "the start of the 23-hour day";
    EXPECT_EQ(week[0].active, 0);
    EXPECT_TRUE(ledger.recent(0, now, berlin()).empty());

    // Sums only the seven days of recent(7). The 1 January entry is left out, so the panel total
    // is 0 + 1 + 10 = 11.
    const UsageLedger::Sums sums = ledger.week(now, berlin());
    EXPECT_DOUBLE_EQ(sums.active, 0.6 + 1.9 + 90000);
    EXPECT_DOUBLE_EQ(sums.corvel, 11);
    EXPECT_DOUBLE_EQ(ledger.allTime(), 0.6 + 1.9 + 90000 + 500);

    // Uses active time only. The values are cut to whole seconds (1.9 gives 1) and capped at 86400
    // (90000 gives one day). A day that comes to 0, such as 0.6 on the 31st, is left out, and 1
    // January lies outside the window.
    const std::map<std::string, int> upload = ledger.upload(now, berlin());
    EXPECT_EQ(upload, (std::map<std::string, int>{{"2025-03-29", 86400}, {"2025-03-30", 1}}));
}

TEST(UsageLedger, EmptyLedgerGivesSevenZeroDaysEndingToday)
{
    // A ledger with no days still yields the full run of days, so a chart always has seven bars.
    const std::vector<DayTotal> week = UsageLedger{}.recent(7, cet(2025, 3, 7, 8), berlin());
    ASSERT_EQ(week.size(), 7u);
    for (const DayTotal& day : week)
        EXPECT_EQ(day.active, 0);
    EXPECT_EQ(week.back().key, "2025-03-07");
}

TEST(UsageLedger, DemoHasFourteenDaysEndingToday)
{
    // The demo spans 22 February to 7 March, which is 14 entries. Its panel time is 18 % of active
    // time.
    const UsageLedger demo = UsageLedger::demo(cet(2025, 3, 7, 8), berlin());
    ASSERT_EQ(demo.days.size(), 14u);
    EXPECT_EQ(demo.days.at("2025-03-07"), (DayUsage{136 * 60, 136 * 60 * 0.18}));
    EXPECT_EQ(demo.days.at("2025-02-22"), (DayUsage{95 * 60, 95 * 60 * 0.18}));
    // Unlike record, the demo stores a zero day as its own entry, and that entry counts toward the
    // 14.
    EXPECT_EQ(demo.days.at("2025-02-27"), (DayUsage{0, 0}));
}

TEST(UsageFormat, Durations)
{
    // Zero or negative gives "0m", and anything above zero but under a minute gives "<1m". Minutes
    // are cut, not rounded: 3599 gives 59m and 86399 gives 23h 59m. A whole hour drops its "0m",
    // and 5400 splits into 1 h plus 1800 s, which is "1h 30m".
    const std::pair<double, const char*> rows[] = {
        {-5, "0m"},   {0, "0m"},        {59.9, "<1m"}, {60, "1m"},         {3599, "59m"},
        {3600, "1h"}, {5400, "1h 30m"}, {7200, "2h"},  {86399, "23h 59m"},
    };
    for (const auto& [seconds, text] : rows)
        EXPECT_EQ(UsageFormat::duration(seconds), text) << seconds;
}

class UsageFile : public ::testing::Test {
protected:
    corvel::test::TempDir dir;
    // The "support" folder does not exist yet, so the first save has to create it.
    std::filesystem::path file = dir.path() / "support" / "usage.json";
    SysTime now = cet(2025, 3, 7, 12);
    // Members are built in the order they are declared, so file is set before store uses it. The
    // clock lambda reads now at each call, so a test that changes now moves the store's clock with
    // it.
    UsageStore store{file, [this] { return now; }};
};

TEST_F(UsageFile, RoundTripIsOneSortedLineInAPrivateFile)
{
    UsageLedger ledger;
    ledger.days["2025-03-07"] = {1830.5, 0};
    ledger.days["2025-03-06"] = {5400, 972};
    // save returns a value that is false on success, which is why the test asserts false.
    ASSERT_FALSE(store.save(ledger, berlin()));
    // Keys are written in date order on one line with no trailing newline. Whole numbers keep a
    // decimal point (5400.0, 0.0).
    EXPECT_EQ(
        readFile(file),
        R"({"days":{"2025-03-06":{"active":5400.0,"corvel":972.0},"2025-03-07":{"active":1830.5,"corvel":0.0}}})");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // Owner read and write only. Group and other bits would show up in this mask.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const UsageStore::Loaded loaded = store.load();
    EXPECT_EQ(loaded.status, UsageStore::Status::ok);
    EXPECT_EQ(loaded.ledger, ledger);
}

TEST_F(UsageFile, SavePrunesOldDays)
{
    UsageLedger ledger;
    ledger.days["2020-01-01"] = {60, 0};
    ledger.days["2025-03-07"] = {60, 0};
    // The store prunes against its own clock, 7 March 2025, so the 2020 day never reaches the
    // file.
    ASSERT_FALSE(store.save(ledger, berlin()));
    EXPECT_EQ(store.load().ledger.days.size(), 1u);
}

TEST_F(UsageFile, MissingFileIsFresh)
{
    // A missing file is the normal first run: it is not an error, and there is nothing to set
    // aside.
    const UsageStore::Loaded loaded = store.load();
    EXPECT_EQ(loaded.status, UsageStore::Status::fresh);
    EXPECT_TRUE(loaded.ledger.days.empty());
}

TEST_F(UsageFile, DamagedFileIsSetAsideAndItsReadableDaysKept)
{
    struct Row {
        const char* name;
        std::string text;
        std::map<std::string, DayUsage> kept;
    };
    // Salvage works per day. A day with a missing or non-numeric member is dropped, and its
    // siblings survive. Text that does not parse, or has no "days" member, keeps nothing.
    const Row rows[] = {
        // One day without "corvel" used to empty the whole ledger.
        {"a day lacks a member",
         R"({"days":{"2025-03-05":{"active":60,"corvel":6},"2025-03-06":{"active":120}}})",
         {{"2025-03-05", {60, 6}}}},
        {"a day with text for a number",
         R"({"days":{"2025-03-05":{"active":"x","corvel":0},"2025-03-06":{"active":30,"corvel":3}}})",
         {{"2025-03-06", {30, 3}}}},
        {"not JSON", "{\"days\": {", {}},
        {"no days member", R"({"weeks":{}})", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty folder, so an aside file from the row before cannot be
        // mistaken for this row's.
        std::filesystem::remove_all(file.parent_path());
        std::filesystem::create_directories(file.parent_path());
        writeFile(file, row.text);

        const UsageStore::Loaded loaded = store.load();
        EXPECT_EQ(loaded.status, UsageStore::Status::damaged);
        EXPECT_EQ(loaded.ledger.days, row.kept);
        // The damaged file is moved away rather than left in place, so the next save cannot write
        // over it.
        EXPECT_FALSE(std::filesystem::exists(file));
        ASSERT_FALSE(loaded.asideTo.empty());
        // rfind with position 0 can only match at the start, so this checks for a prefix.
        EXPECT_EQ(loaded.asideTo.filename().string().rfind("usage.damaged-", 0), 0u) << loaded.asideTo;
        EXPECT_EQ(readFile(loaded.asideTo), row.text) << "the damaged content is kept for the user";
    }
}

TEST_F(UsageFile, UnreadablePathIsNeverWrittenOver)
{
    // A folder at the file's path cannot be read as a file. This makes the store report unreadable
    // instead of fresh.
    std::filesystem::create_directories(file); // a folder where the file should be
    const UsageStore::Loaded loaded = store.load();
    EXPECT_EQ(loaded.status, UsageStore::Status::unreadable);

    // Arguments: optional store, calendar, optional seed ledger and the creation time.
    UsageTracker tracker(store, berlin(), std::nullopt, now);
    EXPECT_EQ(tracker.loadStatus(), UsageStore::Status::unreadable);
    // The first sample only marks the start. The second, 30 s later, reports no idle time and the
    // panel closed, and counts 30 active seconds.
    tracker.sample(now);
    tracker.sample(now + 30s, 0.0, false);
    EXPECT_EQ(tracker.ledger().days.at("2025-03-07").active, 30) << "counted in memory";
    // The folder is still there: the unreadable path was not replaced by a file.
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

class Tracker : public UsageFile {
protected:
    // These count each callback, so the tests can tell when one fires, and how often.
    struct Calls {
        int samples = 0;
        int first = 0;
        std::vector<std::pair<SysTime, SysTime>> active;
    } calls;

    void watch(UsageTracker& t)
    {
        t.onSample = [this] { ++calls.samples; };
        t.onFirstActivityToday = [this] { ++calls.first; };
        // onActive receives the start and end of each interval that was counted.
        t.onActive = [this](SysTime a, SysTime b) { calls.active.emplace_back(a, b); };
    }
};

TEST_F(Tracker, SamplesCountActiveAndPanelTimeAndSave)
{
    UsageTracker tracker(store, berlin(), std::nullopt, now);
    watch(tracker);
    // No earlier sample means no interval yet, so the only effect is to move lastSample.
    tracker.sample(now); // no previous sample: nothing counted, no callback
    EXPECT_EQ(calls.samples, 0);
    EXPECT_EQ(tracker.lastSample(), now);

    // The arguments are idle seconds and whether the panel is open. Ten idle seconds still counts
    // as present.
    tracker.sample(now + 30s, 10.0, true);
    EXPECT_EQ(tracker.ledger().days.at("2025-03-07"), (DayUsage{30, 30}));
    ASSERT_EQ(calls.active.size(), 1u);
    EXPECT_EQ(calls.active[0], std::make_pair(now, now + 30s));
    EXPECT_EQ(calls.first, 1);
    EXPECT_EQ(calls.samples, 1);
    // flush waits for the save, so the load below sees it.
    tracker.flush(); // saved off the GUI thread
    EXPECT_EQ(store.load().ledger, tracker.ledger()) << "saved after a counted sample";

    // 150 idle seconds over a 30-second interval counts as away. onSample still fires, because it
    // follows every sample after the first.
    tracker.sample(now + 60s, 150.0, true); // idle: nothing recorded
    EXPECT_EQ(tracker.ledger().days.at("2025-03-07"), (DayUsage{30, 30}));
    EXPECT_EQ(calls.active.size(), 1u);
    EXPECT_EQ(calls.samples, 2);

    // Even with zero idle time, a gap this long between samples counts nothing, although
    // lastSample still moves to it.
    tracker.sample(now + 155s, 0.0, false); // a 95-second gap counts nothing
    EXPECT_EQ(tracker.ledger().days.at("2025-03-07").active, 30);
    EXPECT_EQ(calls.samples, 3);
    tracker.sample(now + 185s, 0.0, false); // the next interval starts at the late sample
    EXPECT_EQ(tracker.ledger().days.at("2025-03-07").active, 60);
    EXPECT_EQ(calls.first, 1) << "once per day";

    // A time before lastSample counts nothing. lastSample is set back to it, so later intervals
    // are measured from the new clock.
    tracker.sample(now + 100s); // the clock set back: nothing, and the clock is followed
    EXPECT_EQ(tracker.lastSample(), now + 100s);
    EXPECT_EQ(calls.samples, 4);
}

TEST_F(Tracker, UnknownIdleTimeCountsAsAway)
{
    // No store: the ledger lives only in memory, and nothing is loaded or saved.
    UsageTracker tracker(std::nullopt, berlin(), std::nullopt, now);
    tracker.sample(now);
    // With no idle figure the user is treated as away, and nothing is recorded, not even a zero
    // day.
    tracker.sample(now + 30s); // the default probe knows nothing
    EXPECT_TRUE(tracker.ledger().days.empty());
    tracker.idleSeconds = [] { return std::optional<double>(5); };
    tracker.corvelOpen = [] { return true; };
    // The interval starts at the uncounted sample at +30 s, so only 30 seconds count, not 60.
    tracker.sample(now + 60s);
    EXPECT_EQ(tracker.ledger().days.at("2025-03-07"), (DayUsage{30, 30}));
}

TEST_F(Tracker, MidnightSampleSplitsAndStartsANewDay)
{
    UsageTracker tracker(std::nullopt, berlin(), std::nullopt, now);
    watch(tracker);
    tracker.sample(cet(2025, 3, 6, 23, 59, 50));
    // 23:59:50 to 00:00:10 splits into 10 s on each side of local midnight.
    tracker.sample(cet(2025, 3, 7, 0, 0, 10), 0.0, false);
    EXPECT_EQ(tracker.ledger().days.at("2025-03-06").active, 10);
    EXPECT_EQ(tracker.ledger().days.at("2025-03-07").active, 10);
    // The sample that crosses midnight fires the callback once, and the next sample on the 7th
    // adds no second call.
    EXPECT_EQ(calls.first, 1);
    tracker.sample(cet(2025, 3, 7, 0, 0, 40), 0.0, false);
    EXPECT_EQ(calls.first, 1);
}

TEST_F(Tracker, SeedIsUsedAsGivenUntilTheFirstCountedSample)
{
    UsageLedger seed;
    seed.days["2020-01-01"] = {60, 0};
    // The seed is taken as the ledger unchanged, so its 2020 day survives construction.
    UsageTracker tracker(store, berlin(), seed, now);
    EXPECT_EQ(tracker.ledger().days.count("2020-01-01"), 1u);
    tracker.sample(now);
    tracker.sample(now + 30s, 0.0, false);
    // The first counted sample prunes, and the 2020 day goes.
    EXPECT_EQ(tracker.ledger().days.count("2020-01-01"), 0u);
}

TEST_F(Tracker, FileIsReadAndPrunedAtCreation)
{
    std::filesystem::create_directories(file.parent_path());
    // A day far outside the 400-day window next to one inside it.
    writeFile(file,
              R"({"days":{"2020-01-01":{"active":60,"corvel":0},"2025-03-06":{"active":90,"corvel":9}}})");
    // A ledger read from the file is pruned at construction, unlike a seed.
    UsageTracker tracker(store, berlin(), std::nullopt, now);
    EXPECT_EQ(tracker.loadStatus(), UsageStore::Status::ok);
    EXPECT_EQ(tracker.ledger().days, (std::map<std::string, DayUsage>{{"2025-03-06", {90, 9}}}));
}

TEST_F(Tracker, WakeStartsTheNextIntervalAtTheWake)
{
    DemoSessionEvents session;
    SysTime clock = now;
    UsageTracker tracker(std::nullopt, berlin(), std::nullopt, now);
    // The tracker reads this lambda, so changing clock moves the tracker's time without any real
    // waiting.
    tracker.clock = [&] { return clock; };
    tracker.idleSeconds = [] { return std::optional<double>(0); };
    // start with a session subscribes the tracker to its sleep and wake events.
    tracker.start(&session);
    EXPECT_TRUE(tracker.started());
    session.setAsleep(true);
    clock = now + 3600s;
    // The wake marks the interval start at now + 3600 s, so the hour asleep is never counted.
    session.setAsleep(false);
    clock = now + 3620s;
    tracker.sample(clock);
    // 3620 − 3600 = 20 seconds.
    EXPECT_EQ(tracker.ledger().days.at("2025-03-07").active, 20) << "only the time since the wake";
}

// The sample taken as the app quits: the time counts, but a first activity
// seen then would spend the day's morning prompt where nobody sees it.
TEST_F(Tracker, TheFinalSampleKeepsTheTimeAndSetsNothingOff)
{
    UsageTracker tracker(store, berlin(), std::nullopt, now);
    watch(tracker);
    // start reads this clock, so everything happens at the fixture's now.
    tracker.clock = [this] { return now; };
    tracker.idleSeconds = [] { return std::optional<double>(5); };
    tracker.start();
    // The final sample counts 20 seconds from the start at now.
    tracker.finalSample(now + 20s);
    EXPECT_EQ(tracker.ledger().days.at("2025-03-07").active, 20);
    tracker.flush();
    EXPECT_EQ(store.load().ledger, tracker.ledger()) << "saved";
    // onActive still fires, so listeners that credit active time get the last interval.
    ASSERT_EQ(calls.active.size(), 1u) << "the garden's active time is still credited";
    EXPECT_EQ(calls.active[0], std::make_pair(now, now + 20s));
    EXPECT_EQ(calls.first, 0) << "no first activity of the day";
    // The sync hangs its upload on onSample, so leaving it out means no upload is started while
    // quitting.
    EXPECT_EQ(calls.samples, 0) << "no upload";
    // finalSample also stops the timer, so started() is false afterwards.
    EXPECT_FALSE(tracker.started()) << "the timer takes no sample after it";
}

// Another program's file put in the place of the one read: the first save is
// refused and holds the store, and no later sample asks the writer for
// another (each save the writer makes prunes at the store's clock, counted).
TEST_F(Tracker, AFileThatTookTheReadOnesPlaceHoldsTheSavesAfterOneRefused)
{
    std::filesystem::create_directories(file.parent_path());
    // An atomic write replaces the file. The rewrite below therefore leaves a different file at
    // the same path, not the bytes that were loaded.
    ASSERT_FALSE(corvel::AtomicFile::write(file, R"({"days":{}})", 0600));
    std::atomic<int> saves = 0;
    // Every call to this clock bumps saves, so the counter follows the saves that reach the store.
    const UsageStore counted(file, [this, &saves] {
        ++saves;
        return now;
    });
    UsageTracker tracker(counted, berlin(), std::nullopt, now);
    // The load itself succeeds. Only the file under it is changed afterwards.
    ASSERT_EQ(tracker.loadStatus(), UsageStore::Status::ok);
    const std::string theirs = R"({"days":{"2025-03-06":{"active":7.0,"corvel":0.0}}})";
    ASSERT_FALSE(corvel::AtomicFile::write(file, theirs, 0600)); // another file, other bytes

    tracker.sample(now);
    tracker.sample(now + 30s, 0.0, false);
    // Waits for the one save the counted sample asked for. That save meets the changed file and is
    // refused.
    tracker.flush();
    ASSERT_EQ(saves.load(), 1);
    // held() reports the refusal, and the store stays held from then on.
    EXPECT_EQ(tracker.store()->held(), corvel::FileError::changedSinceRead);

    // Three more 30-second intervals: four in all, or 120 seconds in memory.
    for (int n = 2; n <= 4; ++n)
        tracker.sample(now + n * 30s, 0.0, false);
    tracker.flush();
    EXPECT_EQ(saves.load(), 1) << "no save asked for once held";
    // loadStatus keeps the result of the load and does not take on the refused save.
    EXPECT_EQ(tracker.loadStatus(), UsageStore::Status::ok) << "the load's report stays";
    EXPECT_EQ(tracker.ledger().days.at("2025-03-07").active, 120) << "counted in memory";
    // The other file's bytes are untouched.
    EXPECT_EQ(readFile(file), theirs);
}

TEST(UsageSync, UploadsOnlyNewPayloadsOfASignedInLiveAccount)
{
    const SysTime now = cet(2025, 3, 7, 12);
    UsageLedger seed;
    seed.days["2025-03-07"] = {120, 0};
    UsageTracker tracker(std::nullopt, berlin(), seed, now);
    bool signedIn = false;
    UsageSync sync(
        false, [&] { return signedIn; }, tracker, UsageSync::Api{QStringLiteral("http://127.0.0.1:1")});
    sync.clock = [&] { return now; };
    std::vector<UsageSync::Payload> sent;
    std::function<void()> finish;
    // Replacing attempt keeps the payload and its completion, so the test decides when the upload
    // ends.
    sync.attempt = [&](const UsageSync::Payload& payload, std::function<void()> done) {
        sent.push_back(payload);
        finish = std::move(done);
    };

    // With nobody signed in, no attempt is made, whatever the ledger holds.
    sync.uploadIfDue(now);
    EXPECT_TRUE(sent.empty()) << "nobody signed in";

    signedIn = true;
    tracker.onSample(); // the tracker hands each sample to the sync
    ASSERT_EQ(sent.size(), 1u);
    // The payload is the ledger's upload map: 120 active seconds for today.
    EXPECT_EQ(sent[0], (UsageSync::Payload{{"2025-03-07", 120}}));
    EXPECT_TRUE(sync.uploading());
    sync.uploadIfDue(now);
    // While an attempt is open, further calls send nothing.
    EXPECT_EQ(sent.size(), 1u) << "one attempt at a time";

    finish();
    EXPECT_FALSE(sync.uploading());
    // The next attempt is due 300 seconds after the one that finished.
    EXPECT_EQ(sync.nextAttempt(), now + 300s);
    sync.uploadIfDue(now + 299s);
    EXPECT_EQ(sent.size(), 1u) << "300 seconds apart";
    sync.uploadIfDue(now + 300s);
    // done takes no result, so nothing is marked as sent, and the same payload counts as new
    // again.
    EXPECT_EQ(sent.size(), 2u) << "the payload differs from the last sent (nothing was recorded as sent)";
}

TEST(UsageSync, DemoAccountHasDemoFiguresAndNeverUploads)
{
    const SysTime now = cet(2025, 3, 7, 12);
    UsageTracker tracker(std::nullopt, berlin(), UsageLedger::demo(now, berlin()), now);
    // Demo flag set and an empty Api. The attempt below finishes at once, so any call would show
    // up in the count.
    UsageSync sync(
        true, [] { return true; }, tracker, UsageSync::Api{});
    int attempts = 0;
    sync.attempt = [&](const UsageSync::Payload&, std::function<void()> done) {
        ++attempts;
        done();
    };
    sync.uploadIfDue(now);
    // A demo account never uploads, even when signed in.
    EXPECT_EQ(attempts, 0);
    // A demo account has server figures of its own, with no upload.
    ASSERT_TRUE(sync.server());
    EXPECT_EQ(sync.server()->creditsWeek, 940);
    EXPECT_EQ(sync.server()->stepsWeek, 61);
}

} // namespace

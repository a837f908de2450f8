// The live garden, its file, and the hooks that make it grow.
#include "Modules/Garden/GardenState.h"
#include "Base/DayClock.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Garden/DayKey.h"
#include "Modules/Garden/GardenHooks.h"
#include "Modules/Tasks/TasksState.h"
#include "Platform/ClockEvents.h"
#include "Platform/SessionEvents.h"

#include "ManualDelays.h"
#include "TempDir.h"
#include "TestCalendars.h"
#include "TextFiles.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace corvel::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

struct GardenFixture : ::testing::Test {
    TempDir dir;
    corvel::SysTime now = est(2024, 3, 5, 15, 0);
    fs::path file() const { return dir / "garden.json"; }

    // The store and the state both read the fixture's now, so a test moves time by assigning now.
    // open(false) gives a state with no store.
    std::unique_ptr<GardenState> open(bool withStore = true)
    {
        auto store = withStore ? std::make_unique<GardenStore>(file(), [this] { return now; }) : nullptr;
        return std::make_unique<GardenState>(std::move(store), newYork(), [this] { return now; });
    }

    // Lists the set-aside copies, which are named with the "garden.damaged-" prefix.
    std::vector<std::string> damagedCopies() const
    {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename().string().starts_with("garden.damaged-"))
                out.push_back(entry.path().filename().string());
        return out;
    }
};

} // namespace

TEST_F(GardenFixture, CommitsScorePruneAndSave)
{
    auto garden = open();
    // Unlike the focus book, a fresh garden writes nothing until its first commit.
    EXPECT_EQ(garden->loadStatus(), LoadStatus::fresh);
    EXPECT_FALSE(fs::exists(file()));
    garden->addFocus(60);
    garden->recordTasks(3);
    EXPECT_DOUBLE_EQ(garden->progress().points, 100); // focus and tasks met, time at nothing: (50 + 50 + 0)
    EXPECT_TRUE(garden->todayGrown());
    EXPECT_EQ(garden->currentStreak(), 1);
    garden->store()->flush(); // saves are made off the GUI thread
    const auto saved = corvel::Json::parse(read(file())).get<GardenLedger>();
    EXPECT_EQ(saved, garden->ledger());

    // A task count that does not rise changes nothing and writes nothing.
    fs::remove(file());
    garden->recordTasks(2);
    garden->store()->flush();
    EXPECT_FALSE(fs::exists(file()));
    garden->recordTasks(4);
    EXPECT_EQ(garden->ledger().rollup(now, newYork()).tasks, 4);
    garden->store()->flush();
    EXPECT_TRUE(fs::exists(file()));

    // A goal edit rescores today: half the focus goal, four tasks of three, no active time.
    garden->editGoals([](GardenGoals& goals) { goals.set(GardenGoalKind::focus, 120); });
    // The 60 focus minutes are half of the new 120 target: 50 × 0.5 = 25. Four tasks of three give
    // 50 × 4 / 3 = 66.67, below the 75 cap.
    EXPECT_NEAR(garden->ledger().rollup(now, newYork()).points, 25 + 200.0 / 3, 1e-9);
}

TEST_F(GardenFixture, AGardenWithoutAStoreNeverWrites)
{
    auto garden = open(false);
    garden->addFocus(30);
    garden->recordRun("claude", std::string("org.gnome.Terminal"));
    garden->addActive(now - 10min, now);
    EXPECT_EQ(garden->ledger().rollup(now, newYork()).runs(), 1);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(GardenFixture, OldDaysLeaveAtLoadAndTheFileAtTheNextCommit)
{
    GardenLedger ledger;
    // A day 500 days old is past the 400-day keep. It leaves memory at load, but the file stays
    // byte for byte until a commit rewrites it with yesterday and today.
    ledger.days[DayKey::of(now - 500 * 24h, newYork())].focusMinutes = 30;
    ledger.days[DayKey::of(now - 24h, newYork())].focusMinutes = 30;
    const std::string text = corvel::Json(ledger).dump();
    write(file(), text);
    auto garden = open();
    EXPECT_EQ(garden->loadStatus(), LoadStatus::ok);
    EXPECT_EQ(garden->ledger().days.size(), 1u);
    EXPECT_EQ(read(file()), text);
    garden->addFocus(1);
    garden->store()->flush();
    EXPECT_EQ(corvel::Json::parse(read(file())).at("days").size(), 2u);
}

// Regression: an unreadable "garden.json" was replaced by an almost empty one at
// the first commit, and a file whose goals lacked a key was dropped whole.
TEST_F(GardenFixture, ADamagedFileIsSetAsideNotWrittenOver)
{
    // A truncated file is set aside under one damaged copy with the same bytes. The next commit
    // then writes a fresh file holding only the committed day.
    write(file(), "{\"days\": [1, 2");
    auto garden = open();
    EXPECT_EQ(garden->loadStatus(), LoadStatus::damaged);
    const auto copies = damagedCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(read(dir / copies[0]), "{\"days\": [1, 2");
    garden->addFocus(10);
    EXPECT_EQ(garden->ledger().days.size(), 1u);
    garden->store()->flush();
    EXPECT_TRUE(fs::exists(file()));

    TempDir other;
    write(other / "garden.json",
          R"({"days": {"2024-03-04": {"focusMinutes": 45}}, "goals": {"enabled": {}}})");
    GardenState tolerant(std::make_unique<GardenStore>(other / "garden.json"), newYork(),
                         [this] { return now; });
    // Goals with an empty "enabled" map still load as ok.
    EXPECT_EQ(tolerant.loadStatus(), LoadStatus::ok);
    EXPECT_EQ(tolerant.ledger().days.at("2024-03-04").focusMinutes, 45);
}

TEST_F(GardenFixture, TheGardenIsPrivateWhenItsStoreMakesTheFolder)
{
    // The garden may be the first document saved, so its store makes the support folder.
    const mode_t oldMask = ::umask(022);
    const fs::path folder = dir / "support" / "Corvel";
    GardenStore store(folder / "garden.json");
    const bool saved = store.save(GardenLedger{});
    store.flush(); // made off the GUI thread, under the mask set here
    ::umask(oldMask);
    ASSERT_TRUE(saved);
    ASSERT_FALSE(store.lastError()) << store.lastError().message();
    const auto mode = [](const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return status.st_mode & 07777;
    };
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(folder / "garden.json"), 0600u);
}

TEST_F(GardenFixture, AFileThatCannotBeReadIsNeverSavedOver)
{
    // A directory at the path is unreadable, not damaged. Commits stay in memory, nothing is
    // written over it and no copy is made.
    fs::create_directory(file()); // something is there and cannot be read as a file
    auto garden = open();
    EXPECT_EQ(garden->loadStatus(), LoadStatus::unreadable);
    garden->addFocus(25);
    garden->store()->flush();
    EXPECT_EQ(garden->ledger().rollup(now, newYork()).focusMinutes, 25);
    EXPECT_TRUE(fs::is_directory(file()));
    EXPECT_TRUE(damagedCopies().empty());
}

TEST_F(GardenFixture, ASeededGardenIsNeverSaved)
{
    // A garden seeded with the demo ledger never writes, even when it has a store.
    GardenState demo(
        std::make_unique<GardenStore>(file()), newYork(), [this] { return now; },
        GardenLedger::demo(now, newYork()));
    EXPECT_EQ(demo.ledger().days.size(), 74u);
    demo.addFocus(5);
    demo.store()->flush();
    EXPECT_FALSE(fs::exists(file()));
}

TEST_F(GardenFixture, TodaysSpecies)
{
    auto garden = open(false);
    const auto today = now;
    // now is moved back one and two days to grow those days. refreshStreak is then needed after
    // returning to today, so the streak reads 2 while today is still pending.
    for (const int ago : {2, 1}) {
        now = today - std::chrono::hours(24 * ago);
        garden->addFocus(60);
        garden->recordTasks(3);
    }
    now = today;
    garden->refreshStreak();
    EXPECT_EQ(garden->currentStreak(), 2);
    EXPECT_FALSE(garden->todayGrown());
    EXPECT_EQ(garden->todaySpecies(), TreeSpecies::pine); // three days once today grows
    garden->addFocus(60);
    garden->recordTasks(3);
    EXPECT_EQ(garden->currentStreak(), 3);
    EXPECT_EQ(garden->todaySpecies(), TreeSpecies::pine);
}

TEST(DoneTodaySum, SendsEachNewSumOnce)
{
    // Only a change in the reminders-plus-planner sum is sent: 2, then 3, then 2 + 1 again (not
    // sent), then 2.
    DoneTodaySum sum;
    QSignalSpy sent(&sum, &DoneTodaySum::sumChanged);
    sum.setReminders(2);
    sum.setPlanner(1);
    sum.setReminders(2); // the same sum again
    sum.setPlanner(0);
    std::vector<int> values;
    for (const auto& args : sent)
        values.push_back(args.at(0).toInt());
    EXPECT_EQ(values, (std::vector<int>{2, 3, 2}));
}

TEST_F(GardenFixture, HooksFeedTheGardenFromFocusTasksAndActivity)
{
    auto garden = open();
    ManualDelays delays;
    FocusSession::Environment environment;
    // The session's clock is the fixture's now plus the manual delays, so advancing the delays
    // moves the session through time.
    environment.clock = [this, &delays] {
        return now + std::chrono::duration_cast<corvel::SysTime::duration>(
                         std::chrono::duration<double>(delays.now()));
    };
    environment.calendar = newYork();
    environment.delays = &delays;
    FocusSession focus(std::move(environment));
    TasksState tasks;
    tasks.setDoneToday(1);
    // install records the current done count of 1 at once.
    DoneTodaySum& sum = GardenHooks::install(*garden, focus, tasks);
    GardenHooks::shareStreak(*garden, focus);
    EXPECT_EQ(garden->ledger().rollup(now, newYork()).tasks, 1);

    tasks.setDoneToday(2);
    // 2 done plus 1 from the planner makes 3. Dropping back to 0 leaves 3 because the day keeps
    // its highest count.
    sum.setPlanner(1);
    EXPECT_EQ(garden->ledger().rollup(now, newYork()).tasks, 3);
    tasks.setDoneToday(0); // un-done later: the day keeps its count
    EXPECT_EQ(garden->ledger().rollup(now, newYork()).tasks, 3);

    // 59 seconds reach nothing; 25 minutes add 25.
    focus.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false);
    // Giving up after 59 s adds no focus minutes. The full 1500 s timer completes and adds 25.
    delays.advance(59);
    focus.giveUp();
    EXPECT_EQ(garden->ledger().rollup(now, newYork()).focusMinutes, 0);
    focus.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false);
    delays.advance(1500);
    EXPECT_EQ(garden->ledger().rollup(now, newYork()).focusMinutes, 25);

    GardenHooks::activeTime (*garden)(now - 30s, now);
    EXPECT_DOUBLE_EQ(garden->ledger().rollup(now, newYork()).active, 30);
    GardenHooks::runsFinished (*garden)({{corvel::AgentKind::claude, std::nullopt}});
    EXPECT_EQ(garden->ledger().rollup(now, newYork()).runs(), 1);
    garden->store()->flush();
    EXPECT_EQ(corvel::Json::parse(read(file())).get<GardenLedger>(), garden->ledger());

    // The species unlocks follow the garden's longest streak.
    EXPECT_EQ(focus.longestStreak(), garden->streak().longest);
    // The hook outlives the garden. Calling it afterwards does nothing, and the shared longest
    // streak reads 0 once the garden is gone.
    const auto activeHook = GardenHooks::activeTime(*garden);
    garden.reset();
    activeHook(now - 30s, now); // the garden is gone: nothing happens
    EXPECT_EQ(focus.longestStreak(), 0);
}

TEST_F(GardenFixture, ANewDayRecountsFocusAndTheStreak)
{
    auto garden = open(false);
    FocusSession::Environment environment;
    environment.clock = [this] { return now; };
    environment.calendar = newYork();
    FocusSession focus(std::move(environment));
    focus.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false);
    // With no delays driving it, the timer does not end by itself. Giving up after the full 1500 s
    // still puts 25 minutes into today's focus.
    now += 1500s;
    focus.finishStopwatch(); // not a stopwatch: nothing
    focus.giveUp();
    garden->addFocus(60);
    garden->recordTasks(3);
    ASSERT_EQ(focus.minutesToday(), 25);
    ASSERT_TRUE(garden->todayGrown());

    DemoClockEvents clockEvents;
    DemoSessionEvents sessionEvents;
    // The demo events never fire, so recheck() after moving now a day ahead is what runs the
    // followDays hooks: focus minutes reset and today is no longer grown.
    DayClock day([this] { return now; }, [] { return newYork(); }, clockEvents, sessionEvents);
    GardenHooks::followDays(day, *garden, focus);
    now += 24h;
    day.recheck();
    EXPECT_EQ(focus.minutesToday(), 0);
    EXPECT_FALSE(garden->todayGrown());
    EXPECT_EQ(garden->currentStreak(), 1); // yesterday's run is alive while today is pending
}

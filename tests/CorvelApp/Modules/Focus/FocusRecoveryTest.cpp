// A session survives quits, crashes and files it cannot use: restored at the
// next launch, paused for the user, or ended, and never recorded twice.
#include "FocusHarness.h"
#include "TextFiles.h"

#include <CorvelCore/AtomicFile.h>

#include <gtest/gtest.h>

#include <map>

using namespace corvel::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> damagedCopies(const fs::path& dir)
{
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".damaged-") != std::string::npos)
            out.push_back(entry.path().filename().string());
    return out;
}

void plantTimer(FocusSession& s, int minutes = 25, bool deep = false, bool strict = false)
{
    ASSERT_TRUE(
        s.plant(minutes, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, deep, strict));
}

} // namespace

TEST(FocusRecovery, AShortAbsenceCountsAsFocus)
{
    FocusHarness h;
    const auto start = h.now();
    plantTimer(h.launch());
    h.wait(300);
    FocusSession& s = h.relaunch(90);
    ASSERT_TRUE(s.running());
    EXPECT_FALSE(s.running()->pausedAt);
    EXPECT_DOUBLE_EQ(s.elapsedSeconds(h.now()), 390);
    EXPECT_EQ(s.endDate(), start + 1500s);
    h.wait(1500 - 390);
    ASSERT_EQ(s.book().records.size(), 1u);
    EXPECT_EQ(s.book().records[0].end, start + 1500s);
    EXPECT_EQ(h.log, "recorded:25 ended:completed+firstTree phaseEnd:focus");
    EXPECT_FALSE(fs::exists(h.runningPath()));
}

TEST(FocusRecovery, ALongerAbsencePausesAndAsks)
{
    FocusHarness h;
    const auto start = h.now();
    plantTimer(h.launch());
    h.wait(300);
    FocusSession& s = h.relaunch(600);
    ASSERT_TRUE(s.running());
    EXPECT_EQ(s.running()->pausedAt, start + 300s);
    EXPECT_EQ(s.running()->pauseReason, QStringLiteral("relaunch"));
    EXPECT_FALSE(s.running()->pauseUsed);
    EXPECT_TRUE(s.needsResume());
    EXPECT_EQ(h.log, "prompt:relaunch");
    s.resume();
    EXPECT_DOUBLE_EQ(s.running()->pausedSeconds, 600);
    EXPECT_EQ(s.endDate(), start + 600s + 1500s);
    EXPECT_FALSE(s.needsResume());
}

TEST(FocusRecovery, ThreeHoursLaterTheSessionEndsInterruptedAtItsLastHeartbeat)
{
    FocusHarness h;
    plantTimer(h.launch());
    h.wait(300);
    FocusSession& s = h.relaunch(3 * 3600);
    h.wait(0); // the limit passed long ago: the deadline fires at once
    EXPECT_EQ(h.log, "prompt:relaunch recorded:5 ended:interrupted");
    ASSERT_EQ(s.book().records.size(), 1u);
    EXPECT_EQ(s.book().records[0].focusedSeconds, 300);
}

TEST(FocusRecovery, ACrashLosesAtMostAMinuteToTheHeartbeat)
{
    FocusHarness h;
    const auto start = h.now();
    plantTimer(h.launch());
    h.wait(150); // heartbeats at 60 and 120 seconds
    FocusSession& s = h.relaunch(100, /*graceful*/ false);
    ASSERT_TRUE(s.running());
    EXPECT_EQ(s.running()->pausedAt, start + 120s);
}

TEST(FocusRecovery, AStrictDeepSessionLeftByQuittingIsGivenUp)
{
    FocusHarness h;
    plantTimer(h.launch(), 25, true, true);
    h.wait(300);
    FocusSession& s = h.relaunch(600);
    EXPECT_FALSE(s.running());
    ASSERT_EQ(s.book().records.size(), 1u);
    EXPECT_EQ(s.book().records[0].outcome, FocusOutcome::gaveUp);
    EXPECT_EQ(s.book().records[0].note, QStringLiteral("Quit during a strict session"));
    EXPECT_EQ(s.book().records[0].coins, 0);
    EXPECT_EQ(h.log, "recorded:5 ended:gaveUp");
    EXPECT_FALSE(fs::exists(h.runningPath()));
}

TEST(FocusRecovery, ADeadlinePassedWhileClosedCompletesAtThePlannedEnd)
{
    FocusHarness h;
    const auto start = h.now();
    plantTimer(h.launch());
    h.wait(1400);
    FocusSession& s = h.relaunch(110);
    ASSERT_EQ(s.book().records.size(), 1u);
    EXPECT_EQ(s.book().records[0].outcome, FocusOutcome::completed);
    EXPECT_EQ(s.book().records[0].focusedSeconds, 1500);
    EXPECT_EQ(s.book().records[0].end, start + 1500s);
}

// Regression: clearing or saving the running file used to delete or replace a
// file that a newer build wrote, losing that build's session.
TEST(FocusRecovery, ARunningFileFromANewerBuildIsNeverTouched)
{
    FocusHarness h;
    const std::string future =
        R"({"payload": {"start": "2024-03-05T14:00:00Z", "shape": "new"}, "version": 2})";
    write(h.runningPath(), future);
    FocusSession& s = h.relaunch(0);
    EXPECT_FALSE(s.running());
    EXPECT_TRUE(s.store()->runningFileIsForeign());

    s.startBreak();
    s.cancel();
    EXPECT_TRUE(s.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false));
    h.wait(120);
    s.giveUp();
    s.persistNow();
    EXPECT_EQ(read(h.runningPath()), future);
}

TEST(FocusRecovery, ARunningFileNobodyCanReadIsSetAside)
{
    const char* cases[] = {
        R"({"payload": {"start": "2024-03-05T14:00:00Z"}})",    // no version
        R"({"payload": {"mode": "timer"}, "version": 1})",      // no start
        R"({"payload": {"start": "yesterday"}, "version": 1})", // a start that is no date
        "not json at all",
        R"([1, 2, 3])",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        FocusHarness h;
        write(h.runningPath(), text);
        FocusSession& s = h.relaunch(0);
        EXPECT_FALSE(s.running());
        EXPECT_FALSE(fs::exists(h.runningPath()));
        const auto copies = damagedCopies(h.dir.path());
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(read(h.dir / copies[0]), text);
    }
}

// Regression: a break or a new session before the restore deleted or replaced
// the file of the session the last run left, so that session was never recorded.
TEST(FocusRecovery, TheLastRunsSessionSurvivesUntilItIsRestored)
{
    FocusHarness h;
    plantTimer(h.launch());
    const QUuid saved = h.session->running()->id;
    h.wait(100);
    h.session->persistNow();
    h.session.reset();

    FocusSession& s = h.launch(); // restoreRunning() not called yet
    s.startBreak();
    s.cancel();
    EXPECT_TRUE(fs::exists(h.runningPath()));
    EXPECT_FALSE(s.plant(50, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false));
    ASSERT_TRUE(s.running());
    EXPECT_EQ(s.running()->id, saved);
}

TEST(FocusRecovery, QuittingSavesTheHeartbeat)
{
    FocusHarness h;
    FocusSession& s = h.launch();
    plantTimer(s);
    h.wait(45);
    s.persistNow();
    h.store->flush();
    const auto saved = h.store->loadRunning();
    ASSERT_TRUE(saved.running);
    EXPECT_EQ(saved.running->heartbeat, h.now());
    EXPECT_EQ(saved.running->ending, std::nullopt);
}

namespace {

using Files = std::map<std::string, std::string>;

Files snapshot(const fs::path& dir)
{
    Files files;
    for (const char* name : {"focus.json", "focus-running.json"})
        if (fs::exists(dir / name))
            files[name] = read(dir / name);
    return files;
}

struct Ending {
    const char* name;
    double wait;                            // focused seconds before the ending
    std::function<void(FocusHarness&)> end; // what ends the session
    std::int64_t coins;                     // the book's coins once it is recorded
};

} // namespace

// A crash is simulated after every write of an ending: each state the files can
// be left in is launched again, and the session is then either recorded once
// or still running, never both and never twice; its coins are counted once.
TEST(FocusRecovery, ACrashAfterAnyWriteOfAnEndingNeitherLosesNorDoublesTheRecord)
{
    const Ending endings[] = {
        {"completed at the deadline", 1499, [](FocusHarness& h) { h.wait(1); }, 9 + 10},
        {"given up", 700, [](FocusHarness& h) { h.session->stop(); }, 0},
        {"interrupted", 700, [](FocusHarness& h) { h.session->endInterrupted(); }, 0},
    };
    for (const Ending& ending : endings) {
        SCOPED_TRACE(ending.name);
        FocusHarness h;
        const auto start = h.now();
        plantTimer(h.launch());
        h.wait(ending.wait);
        std::vector<Files> states{snapshot(h.dir.path())};
        h.store->setWriteObserver([&] { states.push_back(snapshot(h.dir.path())); });
        ending.end(h);
        h.store->flush();             // the writes are made off the GUI thread, in the order asked for
        ASSERT_GE(states.size(), 3u); // before, (the marked running file,) the book, the deletion
        const double crashedAt = h.delays.now() + h.jumped;

        for (std::size_t i = 0; i < states.size(); ++i) {
            SCOPED_TRACE("crash after write " + std::to_string(i));
            FocusHarness again(start);
            again.jump(crashedAt + 30);
            for (const auto& [name, bytes] : states[i])
                write(again.dir / name, bytes);
            FocusSession& s = again.launch();
            s.restoreRunning();
            again.wait(0);
            const auto recorded = std::count_if(s.book().records.begin(), s.book().records.end(),
                                                [&](const FocusRecord& r) { return r.start == start; });
            EXPECT_EQ(recorded + (s.running() ? 1 : 0), 1);
            if (recorded == 1) {
                EXPECT_EQ(s.book().coins, ending.coins);
                EXPECT_FALSE(fs::exists(again.runningPath()));
            }
        }
    }
}

TEST(FocusRecovery, ARecoveredEndingReachesTheGardenAndTheTask)
{
    FocusHarness h;
    FocusSession& first = h.launch();
    ASSERT_TRUE(first.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak,
                            TaskRef::reminder(QStringLiteral("r1")), false, false));
    h.wait(1499);
    std::optional<Files> marked;
    h.store->setWriteObserver([&] {
        if (!marked)
            marked = snapshot(h.dir.path()); // only the running file with its ending is written yet
    });
    h.wait(1);
    h.store->flush();
    ASSERT_TRUE(marked);
    h.session.reset();
    for (const auto& [name, bytes] : *marked)
        write(h.dir / name, bytes);
    FocusSession& s = h.relaunch(30, false);
    EXPECT_EQ(h.log, "recorded:25 task:1500 ended:completed+firstTree");
    EXPECT_EQ(s.book().records.size(), 1u);
    EXPECT_EQ(s.sessionsToday(), 1);
    // The recovered book is on disk: a third launch finds it there, and no running file.
    FocusSession& third = h.relaunch(10, false);
    EXPECT_EQ(third.book().records.size(), 1u);
    EXPECT_FALSE(third.running());
}

TEST(FocusRecovery, WithoutAStoreNothingIsReadOrWritten)
{
    FocusHarness h;
    FocusSession& s = h.launch(false);
    plantTimer(s);
    h.wait(1500);
    s.persistNow();
    s.restoreRunning();
    EXPECT_EQ(s.book().records.size(), 1u);
    EXPECT_TRUE(fs::is_empty(h.dir.path()));
}

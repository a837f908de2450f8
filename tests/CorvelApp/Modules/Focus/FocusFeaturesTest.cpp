// A focus session through the app's feature holder, on real files: planted,
// quit, found again at the next launch, ended with its record, its coins and
// its garden minutes; and a run that keeps no files writes none.
#include "Base/Defaults.h"
#include "Base/QueuedWrites.h"
#include "Modules/Features.h"
#include "Platform/DemoCaptureDevices.h"

#include "TempDir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace corvel::test;
namespace fs = std::filesystem;

namespace {

corvel::Json readJson(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return corvel::Json::parse(text.str());
}

void writeJson(const fs::path& path, const corvel::Json& json)
{
    std::ofstream(path, std::ios::binary) << json.dump(2);
}

// The book is read on a worker thread: waits in the event loop until it has arrived.
bool arrived(FocusSession& focus)
{
    QSignalSpy loaded(&focus, &FocusSession::loadedChanged);
    return focus.loaded() || (loaded.wait(30'000) && focus.loaded());
}

} // namespace

TEST(FocusFeatures, ASessionSurvivesARelaunchAndGrowsTheGarden)
{
    TempDir dir;
    DemoCaptureDevices devices;
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    Features::Environment environment{devices, dir.path()};
    environment.defaults = defaults.get();
    {
        Features features(environment);
        FocusSession& focus = features.focus();
        ASSERT_TRUE(arrived(focus));
        focus.restoreRunning();
        focus.setFocusMinutes(10);
        focus.startFocus();
        ASSERT_EQ(focus.phase(), FocusSession::Phase::focus);
        focus.persistNow(); // the app quits
    }
    ASSERT_TRUE(fs::exists(dir / "focus-running.json"));
    EXPECT_EQ(defaults->integer(QStringLiteral("focus.focusMinutes")), 10);

    // As if the session had run eleven minutes and the app had quit thirty seconds ago.
    corvel::Json running = readJson(dir / "focus-running.json");
    const auto moved = [](const corvel::Json& date, int seconds) {
        return DocumentDate::toJson(DocumentDate::fromJson(date) - std::chrono::seconds(seconds));
    };
    running["payload"]["start"] = moved(running["payload"]["start"], 660);
    running["payload"]["heartbeat"] = moved(running["payload"]["heartbeat"], 30);
    writeJson(dir / "focus-running.json", running);

    Features features(environment);
    FocusSession& focus = features.focus();
    std::vector<std::string> ended;
    // The first tree's badge, and the early bird's when the test runs before
    // eight in the morning: each pays its coins on top of the session's.
    std::int64_t badges = 0;
    std::vector<QString> earnedIds;
    focus.onFocusEnded = [&](const FocusRecord& record, const std::vector<FocusAchievement>& earned) {
        ended.push_back(std::string(rawValue(record.outcome)));
        for (const FocusAchievement& badge : earned) {
            badges += badge.coins;
            earnedIds.push_back(badge.id);
        }
    };
    focus.restoreRunning(); // as the app does at start-up: it happens once the book has arrived
    ASSERT_TRUE(arrived(focus));
    EXPECT_EQ(ended, std::vector<std::string>{"completed"});
    EXPECT_EQ(focus.phase(), FocusSession::Phase::idle);
    QueuedWrites::waitForAll(); // the writes are made off the GUI thread
    EXPECT_FALSE(fs::exists(dir / "focus-running.json"));

    const FocusBook stored = readJson(dir / "focus.json").at("payload").get<FocusBook>();
    ASSERT_EQ(stored.records.size(), 1u);
    EXPECT_EQ(stored.records[0].focusedSeconds, 600);
    ASSERT_FALSE(earnedIds.empty());
    EXPECT_EQ(earnedIds.front(), QStringLiteral("firstTree"));
    EXPECT_LE(earnedIds.size(), 2u) << "at most the early bird besides";
    EXPECT_EQ(stored.coins, 3 + badges); // the session and its badges
    const GardenLedger garden = readJson(dir / "garden.json").get<GardenLedger>();
    ASSERT_EQ(garden.days.size(), 1u);
    EXPECT_EQ(garden.days.begin()->second.focusMinutes, 10);
    EXPECT_EQ(features.garden().ledger(), garden);
}

TEST(FocusFeatures, ARunThatKeepsNoFilesWritesNone)
{
    TempDir dir;
    DemoCaptureDevices devices;
    Features::Environment environment{devices, dir.path()};
    environment.keepsFiles = false;
    Features features(environment);
    FocusSession& focus = features.focus();
    focus.restoreRunning();
    focus.startFocus();
    focus.persistNow();
    focus.setFocusMinutes(30);
    features.garden().addFocus(20);
    EXPECT_EQ(focus.store(), nullptr);
    EXPECT_EQ(features.garden().store(), nullptr);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(FocusFeatures, TheDemonstrationGardenIsMadeUpAndNeverSaved)
{
    TempDir dir;
    DemoCaptureDevices devices;
    Features::Environment environment{devices, dir.path()};
    environment.gardenDemo = true;
    Features features(environment);
    EXPECT_GT(features.garden().ledger().days.size(), 70u);
    features.garden().addFocus(20);
    QueuedWrites::waitForAll();
    EXPECT_FALSE(fs::exists(dir / "garden.json"));
    EXPECT_EQ(features.focus().longestStreak(), features.garden().streak().longest);
}

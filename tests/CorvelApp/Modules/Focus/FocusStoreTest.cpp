// The focus book on disk: the first launch, the settings older builds kept,
// books from newer builds, damaged books and the pruning of old records; the
// running file and another program's file in its place.
#include "Modules/Focus/FocusStore.h"
#include "Base/Defaults.h"

#include "TempDir.h"
#include "TestCalendars.h"
#include "TextFiles.h"

#include <CorvelCore/AtomicFile.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

using namespace corvel::test;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

const FocusTime now = est(2024, 3, 5, 15, 0);

struct StoreFixture : ::testing::Test {
    TempDir dir;
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    FocusStore store{dir.path(), [] { return now; }};
    fs::path book() const { return dir / "focus.json"; }
};

} // namespace

TEST_F(StoreFixture, TheFirstLaunchWritesADefaultBookAtOnce)
{
    const FocusBook loaded = store.loadBook(defaults.get(), now, newYork());
    EXPECT_EQ(store.status(), LoadStatus::fresh);
    EXPECT_EQ(loaded, FocusBook{});
    EXPECT_EQ(loaded.prefs.minutes, 25);
    EXPECT_EQ(loaded.tags.size(), 6u);
    store.flush(); // asked for at once, and written off the GUI thread
    ASSERT_TRUE(fs::exists(book()));
    const auto json = corvel::Json::parse(read(book()));
    EXPECT_EQ(json.at("version"), 1);
    EXPECT_EQ(json.at("payload").get<FocusBook>(), loaded);
}

TEST_F(StoreFixture, TheSettingsOfAnOlderBuildAreImportedOnce)
{
    struct Case {
        const char* name;
        std::optional<std::string> day;
        int minutesToday;
        int focusMinutes;
        std::size_t records;
        int minutes;
    };
    const Case cases[] = {
        {"today's minutes become one record", "2024-03-05", 40, 50, 1, 50},
        {"yesterday's minutes are not imported", "2024-03-04", 40, 50, 0, 50},
        {"no minutes, no record", "2024-03-05", 0, 50, 0, 50},
        {"a length of zero keeps the default", std::nullopt, 0, 0, 0, 25},
        {"a negative length keeps the default", std::nullopt, 0, -5, 0, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Defaults> old{Defaults::inMemory()};
        old->setInteger(QStringLiteral("focus.focusMinutes"), c.focusMinutes);
        old->setInteger(QStringLiteral("focus.minutesToday"), c.minutesToday);
        old->setInteger(QStringLiteral("focus.dailyGoalMinutes"), 90);
        if (c.day)
            old->setString(QStringLiteral("focus.day"), QString::fromStdString(*c.day));
        const FocusBook migrated = FocusStore::migrate(old.get(), now, newYork());
        EXPECT_EQ(migrated.prefs.minutes, c.minutes);
        EXPECT_EQ(migrated.prefs.dailyGoalMinutes, 90);
        ASSERT_EQ(migrated.records.size(), c.records);
        if (c.records) {
            const FocusRecord& r = migrated.records[0];
            EXPECT_EQ(r.focusedSeconds, 2400);
            EXPECT_EQ(r.plannedSeconds, 2400);
            EXPECT_EQ(r.end, now);
            EXPECT_EQ(r.start, now - 40min);
            EXPECT_EQ(r.finalStage, 4); // a young tree
            EXPECT_EQ(r.note, QStringLiteral("Imported"));
            EXPECT_EQ(r.tagID, QStringLiteral("work"));
            EXPECT_EQ(r.coins, 0);
        }
    }
}

TEST_F(StoreFixture, ABookFromANewerBuildIsUsedNeverWritten)
{
    const std::string newer = R"({"version": 2, "payload": {"coins": 500}})";
    write(book(), newer);
    defaults->setInteger(QStringLiteral("focus.focusMinutes"), 45);
    const FocusBook loaded = store.loadBook(defaults.get(), now, newYork());
    EXPECT_EQ(store.status(), LoadStatus::newer);
    EXPECT_EQ(loaded.coins, 0);
    EXPECT_EQ(loaded.prefs.minutes, 45);
    store.save(loaded, now);
    store.flush();
    EXPECT_EQ(read(book()), newer);
}

TEST_F(StoreFixture, ABookThatCannotBeReadIsNotWrittenOver)
{
    fs::create_directory(book()); // something is there and cannot be read as a file
    store.loadBook(defaults.get(), now, newYork());
    EXPECT_EQ(store.status(), LoadStatus::unreadable);
    store.save(FocusBook{}, now);
    store.flush();
    EXPECT_TRUE(fs::is_directory(book()));
}

TEST_F(StoreFixture, ADamagedBookIsSetAsideAndTheNextSaveStartsAfresh)
{
    for (const char* text : {"[1, 2]", R"({"payload": {}})", "{"}) {
        SCOPED_TRACE(text);
        TempDir own;
        FocusStore s(own.path(), [] { return now; });
        write(own / "focus.json", text);
        const FocusBook loaded = s.loadBook(defaults.get(), now, newYork());
        EXPECT_EQ(s.status(), LoadStatus::damaged);
        EXPECT_EQ(loaded, FocusBook{});
        EXPECT_EQ(read(own / ("focus.damaged-" + std::to_string(1709668800) + ".json")), text);
        s.save(loaded, now);
        s.flush();
        EXPECT_EQ(s.status(), LoadStatus::ok);
        EXPECT_EQ(corvel::Json::parse(read(own / "focus.json")).at("version"), 1);
    }
}

TEST_F(StoreFixture, SavingDropsRecordsOlderThanTwoYearsButKeepsThemInMemory)
{
    store.loadBook(defaults.get(), now, newYork());
    FocusBook book;
    for (const auto age : {731 * 24h, 729 * 24h}) {
        FocusRecord r;
        r.start = r.end = now - age;
        book.records.push_back(r);
    }
    store.save(book, now);
    store.flush();
    EXPECT_EQ(book.records.size(), 2u);
    const FocusBook stored = corvel::Json::parse(read(this->book())).at("payload").get<FocusBook>();
    ASSERT_EQ(stored.records.size(), 1u);
    EXPECT_EQ(stored.records[0].end, now - 729 * 24h);
}

namespace {

RunningFocus runningAt(FocusTime start)
{
    RunningFocus running;
    running.id = QUuid::createUuid();
    running.start = start;
    running.heartbeat = start;
    running.plannedSeconds = 1500;
    return running;
}

} // namespace

// Another program's file put in the running file's place after the store
// read, wrote or deleted its own: neither a save nor a clear touches it, the
// first refused one holds the store, and nothing more is asked of the writer.
TEST_F(StoreFixture, ARunningFileThatTookTheStoresPlaceIsLeftByteForByte)
{
    using Step = std::function<void(FocusStore&)>;
    const RunningFocus running = runningAt(now);
    const Step load = [](FocusStore& s) { s.loadRunning(); };
    const Step save = [running](FocusStore& s) { s.saveRunning(running); };
    const Step clear = [](FocusStore& s) { s.clearRunning(); };
    const Step loadAndSave = [&](FocusStore& s) {
        load(s);
        save(s);
    };
    struct Case {
        const char* name;
        bool lastRunLeftOne; // a running file from the last run is there at the load
        Step before;         // what the store did with its own file
        Step first;          // the first change once another file stands there
    };
    const Case cases[] = {
        // Regression: saves went through a second store file that had read nothing to compare.
        {"read, then saved", true, load, save},
        // Regression: the clear deleted whatever stood at the path.
        {"read, then cleared", true, load, clear},
        {"written, then saved", false, loadAndSave, save},
        {"written, then cleared", false, loadAndSave, clear},
        {"cleared, then saved over one that appeared", true,
         [&](FocusStore& s) {
             loadAndSave(s);
             clear(s);
         },
         save},
    };
    const std::string theirs = R"({"payload": {"start": "2024-03-05T09:00:00Z", "by": "another copy"}, "version": 1})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir own;
        const fs::path file = own / "focus-running.json";
        if (c.lastRunLeftOne) {
            ASSERT_FALSE(VersionedFile<RunningFocus>(file).save(runningAt(now - 1h)));
        }
        FocusStore s(own.path(), [] { return now; });
        std::atomic<int> asked = 0; // writes and deletes the writer made
        s.setWriteObserver([&asked] { ++asked; });
        c.before(s);
        s.flush();
        ASSERT_FALSE(s.lastError()) << s.lastError().message();
        ASSERT_FALSE(s.runningFileIsForeign());

        ASSERT_FALSE(corvel::AtomicFile::write(file, theirs, 0600)); // another file, other bytes
        const int beforeTheirs = asked.load();
        c.first(s);
        s.flush();
        EXPECT_EQ(asked.load(), beforeTheirs + 1);
        EXPECT_EQ(s.lastError(), corvel::FileError::changedSinceRead);
        EXPECT_EQ(s.runningFile().held(), corvel::FileError::changedSinceRead);
        EXPECT_TRUE(s.runningFileIsForeign());

        EXPECT_FALSE(s.saveRunning(running));
        s.clearRunning();
        s.flush();
        EXPECT_EQ(asked.load(), beforeTheirs + 1) << "nothing more asked of the writer once held";
        EXPECT_EQ(read(file), theirs);
    }
}

// The running file is judged before anything is written over or deleted,
// also when no load read it first: a newer build's file stays as it is.
TEST_F(StoreFixture, ARunningFileIsReadBeforeItIsFirstWrittenOrCleared)
{
    const std::string newer = R"({"payload": {"start": "2024-03-05T14:00:00Z"}, "version": 2})";
    write(dir / "focus-running.json", newer);
    EXPECT_FALSE(store.saveRunning(runningAt(now)));
    store.clearRunning();
    store.flush();
    EXPECT_TRUE(store.runningFileIsForeign());
    EXPECT_EQ(read(dir / "focus-running.json"), newer);
}

TEST(FocusStorePolicy, WhichRunsKeepFiles)
{
    struct Case {
        std::vector<std::string> arguments;
        bool persists;
    };
    const Case cases[] = {
        {{}, true},
        {{"quelby"}, true},
        {{"quelby", "--pin"}, false},
        {{"quelby", "--demo"}, false},
        {{"quelby", "--account=ada"}, false},
        {{"quelby", "--focus-demo=18"}, false},
        {{"quelby", "--focus-demo="}, false},
        {{"quelby", "--pinned"}, true},
        {{"quelby", "--demonstration"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? std::string("none") : c.arguments.back());
        EXPECT_EQ(FocusStore::persistsThisRun(c.arguments), c.persists);
    }
}

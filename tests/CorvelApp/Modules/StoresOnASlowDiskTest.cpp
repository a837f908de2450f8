// Every store's save on a disk whose synced writes take 300 ms each (as beside
// another program's writeback): the change returns at once, the GUI thread
// never syncs, and the newest state still reaches the file.
#include "Base/Defaults.h"
#include "Base/QueuedWrites.h"
#include "Base/SoundKit.h"
#include "Modules/Account/LoginItem.h"
#include "Modules/Focus/FocusStore.h"
#include "Modules/Garden/GardenState.h"
#include "Modules/Integrations/ConnectionStore.h"
#include "Modules/LiveAlerts/LiveRecords.h"
#include "Modules/Notes/NotesState.h"
#include "Modules/Planner/PlanBook.h"
#include "Modules/Planner/PlannerStore.h"
#include "Modules/Shield/ShieldStore.h"
#include "Modules/Usage/UsageTracker.h"
#include "Platform/LoginItems.h"
#include "Platform/SilentSoundPlayer.h"

#include "Patience.h"
#include "SlowDisk.h"
#include "TempDir.h"

#include <CorvelCore/AtomicFile.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string text(const fs::path& file)
{
    std::string bytes;
    corvel::AtomicFile::read(file, bytes);
    return bytes;
}

bool holds(const fs::path& file, const std::string& piece)
{
    return text(file).find(piece) != std::string::npos;
}

std::string round(int n)
{
    return "round " + std::to_string(n);
}

QString qRound(int n)
{
    return QString::fromStdString(round(n));
}

// One store as the app drives it: `change` makes the round's change (which
// saves), `landed` tells whether the file holds that round.
struct Subject {
    std::shared_ptr<void> owner;
    std::function<void(int round)> change;
    std::function<bool(int round)> landed;
};

template <typename T> std::shared_ptr<T> keep(std::shared_ptr<void>& owner, std::shared_ptr<T> made)
{
    owner = made;
    return made;
}

corvel::SysTime now()
{
    return std::chrono::system_clock::now();
}

SecretVault::SymmetricKey key()
{
    SecretVault::SymmetricKey key;
    key.fill(7);
    return key;
}

struct Family {
    const char* name;
    std::function<Subject(const fs::path& dir)> make;
};

const Family families[] = {
    {"settings",
     [](const fs::path& dir) {
         Subject s;
         auto d = keep(s.owner, std::make_shared<Defaults>(dir / "defaults.json"));
         s.change = [d](int n) { d->setString(QStringLiteral("v"), qRound(n)); };
         s.landed = [dir](int n) { return holds(dir / "defaults.json", round(n)); };
         return s;
     }},
    {"planner",
     [](const fs::path& dir) {
         Subject s;
         auto planner = keep(s.owner, std::make_shared<PlannerStore>(dir / "planner.json"));
         s.change = [planner](int n) {
             PlannerStore::Task task;
             task.title = qRound(n);
             planner->add(task);
         };
         s.landed = [dir](int n) { return holds(dir / "planner.json", round(n)); };
         return s;
     }},
    {"notes",
     [](const fs::path& dir) {
         Subject s;
         auto notes = keep(s.owner, std::make_shared<NotesState>(dir / "notes.json"));
         s.change = [notes](int n) { notes->add(qRound(n)); };
         s.landed = [dir](int n) { return holds(dir / "notes.json", round(n)); };
         return s;
     }},
    {"focus book and running session",
     [](const fs::path& dir) {
         Subject s;
         auto store = keep(s.owner, std::make_shared<FocusStore>(dir));
         // Read first, as the focus session does at launch.
         store->loadBook(nullptr, now(), corvel::Calendar::current());
         store->loadRunning();
         s.change = [store](int n) {
             FocusBook book;
             FocusRecord record;
             record.id = QUuid::createUuid();
             record.start = now() - 25min;
             record.end = now();
             record.note = qRound(n);
             book.records.push_back(record);
             store->saveRunning(RunningFocus{});
             store->save(book, now());
         };
         s.landed = [dir](int n) {
             return holds(dir / "focus.json", round(n)) && fs::exists(dir / "focus-running.json");
         };
         return s;
     }},
    {"blocking lists",
     [](const fs::path& dir) {
         Subject s;
         auto store = keep(s.owner, std::make_shared<ShieldStore>(dir / "shield.json"));
         store->load();
         s.change = [store](int n) {
             ShieldBook book;
             book.blocks["2999-01-0" + std::to_string(n)] = n;
             store->save(book, now(), corvel::Calendar::current());
         };
         s.landed = [dir](int n) { return holds(dir / "shield.json", "2999-01-0" + std::to_string(n)); };
         return s;
     }},
    {"daily plans",
     [](const fs::path& dir) {
         Subject s;
         auto store = keep(s.owner, std::make_shared<PlanStore>(dir / "plans.json"));
         store->load();
         s.change = [store](int n) {
             PlanBook book;
             book.lastPromptDay = round(n);
             store->save(book, now(), corvel::Calendar::current());
         };
         s.landed = [dir](int n) { return holds(dir / "plans.json", round(n)); };
         return s;
     }},
    {"live alerts",
     [](const fs::path& dir) {
         Subject s;
         auto store = keep(s.owner, std::make_shared<LiveStore>(dir / "live-alerts.json"));
         store->load();
         s.change = [store](int n) {
             LiveBook book;
             LiveItem item;
             item.id = QStringLiteral("gh:%1").arg(n);
             item.title = qRound(n);
             book.feed.push_back(item);
             store->save(book);
         };
         s.landed = [dir](int n) { return holds(dir / "live-alerts.json", round(n)); };
         return s;
     }},
    {"garden",
     [](const fs::path& dir) {
         Subject s;
         auto garden =
             keep(s.owner, std::make_shared<GardenState>(std::make_unique<GardenStore>(dir / "garden.json"),
                                                         corvel::Calendar::current()));
         s.change = [garden](int n) { garden->recordTasks(n); };
         s.landed = [dir](int n) { return holds(dir / "garden.json", "\"tasks\":" + std::to_string(n)); };
         return s;
     }},
    {"usage",
     [](const fs::path& dir) {
         Subject s;
         const corvel::SysTime start = now();
         auto tracker =
             keep(s.owner, std::make_shared<UsageTracker>(UsageStore(dir / "usage.json"),
                                                          corvel::Calendar::current(), std::nullopt, start));
         tracker->sample(start, 0.0, false);
         s.change = [tracker, start](int n) { tracker->sample(start + n * 10s, 0.0, false); };
         s.landed = [dir](int n) {
             const std::optional<UsageLedger> ledger = UsageStore::decode(text(dir / "usage.json"));
             return ledger && ledger->allTime() == double(n * 10);
         };
         return s;
     }},
    {"connections",
     [](const fs::path& dir) {
         Subject s;
         auto store = keep(s.owner, std::make_shared<ConnectionStore>(dir / "connections.v1",
                                                                      [] { return std::optional(key()); }));
         s.change = [store](int n) {
             Connection connection;
             connection.id = QStringLiteral("c1");
             connection.app = QStringLiteral("github");
             connection.alias = qRound(n);
             connection.auth = QStringLiteral("token");
             store->persist({connection});
         };
         s.landed = [dir](int n) {
             const ConnectionStore read(dir / "connections.v1", [] { return std::optional(key()); });
             return read.connections().size() == 1 && read.connections().front().alias == qRound(n);
         };
         return s;
     }},
    {"open at login",
     [](const fs::path& dir) {
         Subject s;
         struct Owned {
             explicit Owned(const fs::path& config)
                 : items(config, QStringLiteral("com.ferrolin.quelby"),
                         {QStringLiteral("/opt/quelby/bin/quelby")})
             {}
             XdgAutostart items;
             Defaults defaults{fs::path()};
             LoginItem item{items, defaults};
         };
         auto owned = keep(s.owner, std::make_shared<Owned>(dir / "config"));
         s.change = [owned](int n) { owned->item.change(n % 2 == 1); };
         s.landed = [dir](int n) {
             return fs::exists(dir / "config" / "autostart" / "com.ferrolin.quelby.desktop") == (n % 2 == 1);
         };
         return s;
     }},
    {"sound cues",
     [](const fs::path& dir) {
         Subject s;
         auto kit = keep(
             s.owner, std::make_shared<SoundKit>(dir / "sounds-v1", std::make_unique<SilentSoundPlayer>()));
         s.change = [kit](int) { kit->play(SoundKit::Cue::tap); };
         s.landed = [kit, dir](int) {
             return kit->isPrepared() && fs::exists(dir / "sounds-v1" / "heard.wav");
         };
         return s;
     }},
};

} // namespace

TEST(StoresOnASlowDisk, EverySaveLeavesTheGuiThreadAtOnceAndLandsAfter)
{
    for (const Family& family : families) {
        SCOPED_TRACE(family.name);
        corvel::test::TempDir dir;
        const corvel::test::SlowDisk disk(300ms);
        Subject subject = family.make(dir.path());
        // Each change with the turn that follows it, as the event loop runs
        // them; the shortest of three, so a busy machine's one slow turn is no
        // finding, while a save that waits for the disk makes every one slow.
        std::chrono::milliseconds shortest = 1h;
        for (int n = 1; n <= 3; ++n) {
            QElapsedTimer turn;
            turn.start();
            subject.change(n);
            QCoreApplication::processEvents();
            shortest = std::min(shortest, std::chrono::milliseconds(turn.elapsed()));
        }
        EXPECT_LT(shortest, 20ms);
        EXPECT_TRUE(QTest::qWaitFor([&] { return subject.landed(3); }, corvel::test::patienceMs))
            << "the newest change is on disk";
        EXPECT_GT(disk.syncs(), 0) << "written through the slow disk";
        EXPECT_EQ(disk.syncsHere(), 0) << "the GUI thread never waited for a sync";
        subject.owner.reset(); // waits for whatever it still writes, while the disk is slow
    }
}

namespace {

// The files the stores above keep, as the user's disk holds them from an earlier run.
const char* const keptFiles[] = {"defaults.json",      "planner.json", "notes.json",    "focus.json",
                                 "focus-running.json", "shield.json",  "plans.json",    "live-alerts.json",
                                 "garden.json",        "usage.json",   "connections.v1"};

// Every entry below `folder` with what it holds.
std::map<std::string, std::string> listing(const fs::path& folder)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        entries[entry.path().lexically_relative(folder).string()] =
            entry.is_regular_file() ? text(entry.path()) : "";
    return entries;
}

// What keeps the user's data: the login entry and the sound cues are the app's own.
bool holdsUserData(const Family& family)
{
    const std::string name = family.name;
    return name != "open at login" && name != "sound cues";
}

} // namespace

// The data folder a link to a disk mounted only after the launch: each store
// runs on in memory and never replaces what the disk holds, even once it is
// there, for it never read it. One that read its folder at the launch saves
// to it again once a disk that went away is back.
TEST(StoresOnASlowDisk, AStoreWhoseFolderWasRefusedAtTheLoadNeverWritesThere)
{
    for (const Family& family : families) {
        if (!holdsUserData(family))
            continue;
        SCOPED_TRACE(family.name);
        corvel::test::TempDir dir;
        const fs::path disk = dir / "disk";
        const fs::path linked = dir / "Corvel";
        fs::create_directory_symlink(disk, linked);
        {
            Subject subject = family.make(linked);
            fs::create_directory(disk);
            for (const char* name : keptFiles)
                corvel::AtomicFile::write(disk / name, std::string("the user's ") + name, 0600);
            const auto before = listing(disk);
            for (int n = 1; n <= 3; ++n) {
                subject.change(n);
                QCoreApplication::processEvents();
            }
            QueuedWrites::waitForAll(); // its writes, if any, are made by now
            EXPECT_EQ(listing(disk), before) << "nothing written over, nothing added";
            EXPECT_TRUE(fs::is_symlink(linked)) << "the link left as it was";
        }

        // Read at the launch, gone for a while, back: saved to again.
        corvel::test::TempDir second;
        fs::create_directory(second / "disk");
        fs::create_directory_symlink(second / "disk", second / "Corvel");
        Subject subject = family.make(second / "Corvel");
        fs::rename(second / "disk", second / "away");
        subject.change(1);
        QCoreApplication::processEvents();
        fs::rename(second / "away", second / "disk");
        subject.change(2);
        EXPECT_TRUE(QTest::qWaitFor([&] { return subject.landed(2); }, corvel::test::patienceMs))
            << "saved once its folder was back";
    }
}

namespace {

// The file of each family that the user's own copy stands for below.
std::string mainFile(const Family& family)
{
    const std::map<std::string, std::string> files = {
        {"settings", "defaults.json"},   {"planner", "planner.json"},
        {"notes", "notes.json"},         {"focus book and running session", "focus.json"},
        {"blocking lists", "shield.json"}, {"daily plans", "plans.json"},
        {"live alerts", "live-alerts.json"}, {"garden", "garden.json"},
        {"usage", "usage.json"},         {"connections", "connections.v1"},
    };
    return files.at(family.name);
}

} // namespace

// A disk mounted over the data folder after the stores read it (a rename of
// another folder into its place stands in for the mount), with the folder
// missing or empty at the launch; and a file another program rewrote while
// the app ran. No store writes over what it did not read or write itself.
TEST(StoresOnASlowDisk, AStoreNeverReplacesAFileOrFolderThatTookItsPlace)
{
    enum class Start { missing, empty };
    for (const Family& family : families) {
        if (!holdsUserData(family))
            continue;
        SCOPED_TRACE(family.name);
        for (const Start start : {Start::missing, Start::empty}) {
            SCOPED_TRACE(start == Start::missing ? "missing at the launch" : "empty at the launch");
            corvel::test::TempDir dir;
            const fs::path folder = dir / "Corvel";
            if (start == Start::empty)
                fs::create_directory(folder);
            Subject subject = family.make(folder);
            subject.change(1);
            ASSERT_TRUE(QTest::qWaitFor([&] { return subject.landed(1); }, corvel::test::patienceMs));
            fs::rename(folder, dir / "before");
            const fs::path disk = dir / "disk";
            fs::create_directory(disk);
            for (const char* name : keptFiles)
                corvel::AtomicFile::write(disk / name, std::string("the user's ") + name, 0600);
            fs::rename(disk, folder);
            const auto mounted = listing(folder);
            for (int n = 2; n <= 3; ++n) {
                subject.change(n);
                QCoreApplication::processEvents();
            }
            QueuedWrites::waitForAll();
            QCoreApplication::processEvents();
            EXPECT_EQ(listing(folder), mounted) << "nothing written over, nothing added";
        }

        // Another program's copy of the file, written while the app runs.
        corvel::test::TempDir dir;
        Subject subject = family.make(dir.path());
        subject.change(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return subject.landed(1); }, corvel::test::patienceMs));
        const fs::path file = dir / mainFile(family);
        ASSERT_FALSE(corvel::AtomicFile::write(file, "the user's edit", 0600));
        subject.change(2);
        QCoreApplication::processEvents();
        QueuedWrites::waitForAll();
        EXPECT_EQ(text(file), "the user's edit");
    }
}

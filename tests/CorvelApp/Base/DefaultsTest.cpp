/*
 * Exercises Defaults, a settings store kept in one JSON file. It covers typed setters and getters,
 * a changed signal for each real change, a save that starts by itself soon after a change, and
 * sync() to write at once. Defaults::FileAccess bundles the system calls and a clock. Each test
 * starts from systemFileAccess() and replaces one call to simulate one failure, such as a slow
 * fsync, a full disk or a refused open. The table test sets up a troubled path, loads it, changes
 * a value and syncs, then compares folder snapshots to see which paths changed.
 */
#include "Base/Defaults.h"
#include "FifoWatchdog.h"
#include "Patience.h"
#include "SmallTmpfs.h"
#include "TempDir.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

using corvel::Json;

TEST(Defaults, TypesSurviveAReload)
{
    corvel::test::TempDir dir;
    // The cfg subfolder does not exist in the fresh temporary folder, so the save has to create
    // it.
    const auto file = dir / "cfg" / "defaults.json";
    {
        Defaults d(file);
        d.setBool(QStringLiteral("main.showInDock"), false);
        d.setInteger(QStringLiteral("focus.focusMinutes"), 25);
        d.setNumber(QStringLiteral("corvel.speed"), 1.25);
        d.setString(QStringLiteral("main.section"), QStringLiteral("plan"));
        d.setStringList(QStringLiteral("permissions.automation.granted"), {QStringLiteral("a"), QStringLiteral("b")});
        // The explicit length of 13 keeps the NUL and 0xff bytes after the 11 bytes of JSON text,
        // so raw binary must survive the JSON file.
        d.setData(QStringLiteral("corvel.layout"), QByteArray("{\"tabs\":[]}\0\xff", 13));
        d.setValue(QStringLiteral("obj"), Json{{"k", {1, 2}}});
        ASSERT_TRUE(d.sync());
    }
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A fresh store on the same path reads each value back with its own type.
    Defaults d(file);
    EXPECT_EQ(d.boolean(QStringLiteral("main.showInDock")), false);
    EXPECT_EQ(d.integer(QStringLiteral("focus.focusMinutes")), 25);
    EXPECT_EQ(d.number(QStringLiteral("corvel.speed")), 1.25);
    EXPECT_EQ(d.string(QStringLiteral("main.section")), QStringLiteral("plan"));
    EXPECT_EQ(d.stringList(QStringLiteral("permissions.automation.granted")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(d.data(QStringLiteral("corvel.layout")), QByteArray("{\"tabs\":[]}\0\xff", 13));
    EXPECT_EQ(d.value(QStringLiteral("obj")), (Json{{"k", {1, 2}}}));
}

TEST(Defaults, WrongTypesReadAsMissing)
{
    // These checks only read values set in memory; the test never syncs.
    Defaults d({});
    d.setString(QStringLiteral("flag"), QStringLiteral("true"));
    d.setNumber(QStringLiteral("half"), 2.5);
    d.setNumber(QStringLiteral("whole"), 3.0);
    d.setValue(QStringLiteral("mixed"), Json{"a", 1});
    EXPECT_EQ(d.boolean(QStringLiteral("flag")), std::nullopt);
    EXPECT_EQ(d.boolean(QStringLiteral("absent")), std::nullopt);
    EXPECT_EQ(d.integer(QStringLiteral("half")), std::nullopt);
    // A number with no fraction reads as an integer; 2.5 does not.
    EXPECT_EQ(d.integer(QStringLiteral("whole")), 3);
    EXPECT_EQ(d.number(QStringLiteral("flag")), std::nullopt);
    EXPECT_EQ(d.stringList(QStringLiteral("mixed")), std::nullopt);
    EXPECT_EQ(d.data(QStringLiteral("flag")), std::nullopt);
}

TEST(Defaults, ChangedOncePerRealChange)
{
    Defaults d({});
    QSignalSpy spy(&d, &Defaults::changed);
    d.setInteger(QStringLiteral("n"), 1);
    d.setInteger(QStringLiteral("n"), 1);
    d.setNumber(QStringLiteral("n"), 1.0); // same value, other type: a change
    d.remove(QStringLiteral("n"));
    d.remove(QStringLiteral("n"));
    // In order: set 1 (change), set 1 again (none), 1.0 as a number (change), remove (change),
    // remove again (none), which gives 3.
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("n"));
}

TEST(Defaults, SavesSoonAfterAChange)
{
    corvel::test::TempDir dir;
    const auto file = dir / "defaults.json";
    Defaults d(file);
    d.setBool(QStringLiteral("x"), true);
    // Right after the change nothing is on disk yet; the file appears while qWaitFor spins the
    // event loop.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(file); }, corvel::test::patienceMs));
    EXPECT_EQ(Defaults(file).boolean(QStringLiteral("x")), true);
}

namespace {

// A disk whose syncs wait until released: where they run, and whether one is waiting.
struct SlowDisk {
    // The state is static and shared by every call. The test resets released and threads before
    // use, and waiting drops back when each call ends.
    static inline std::atomic<bool> released{false};
    static inline std::atomic<int> waiting{0};
    static inline std::mutex lock;
    static inline std::vector<std::thread::id> threads;

    // Records the calling thread, then polls every 10 ms for at most 500 turns (about 5 s) until
    // released. Only then does it run the real fsync, so a held save stays blocked where the test
    // can see it.
    static int fsync(int fd)
    {
        {
            const std::lock_guard held(lock);
            threads.push_back(std::this_thread::get_id());
        }
        ++waiting;
        for (int i = 0; i < 500 && !released; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        --waiting;
        return ::fsync(fd);
    }
};

} // namespace

// A save soon after a change waits on the disk off the GUI thread (a synced
// write may take a tenth of a second and more on a busy disk, and the panel
// must not stall meanwhile); sync() still leaves the newest values on disk,
// after the save under way.
TEST(Defaults, SavesSoonWithoutWaitingForTheDisk)
{
    corvel::test::TempDir dir;
    const auto file = dir / "defaults.json";
    // Only fsync is replaced; open, write and rename stay the real system calls.
    Defaults::FileAccess access = Defaults::systemFileAccess();
    access.calls.fsync = SlowDisk::fsync;
    SlowDisk::released = false;
    SlowDisk::threads.clear();
    Defaults d(file, access);

    d.setString(QStringLiteral("v"), QStringLiteral("first"));
    QElapsedTimer turn;
    turn.start();
    // This turn of the event loop starts the soon-after save. It has to return well inside the 5 s
    // the slow fsync can hold.
    QCoreApplication::processEvents();
    EXPECT_LT(turn.elapsed(), 2000) << "the turn that started the save waited for the disk";
    // Once some call is inside fsync, the first save is under way and held.
    ASSERT_TRUE(QTest::qWaitFor([] { return SlowDisk::waiting > 0; }, corvel::test::patienceMs));
    d.setString(QStringLiteral("v"), QStringLiteral("newest"));
    // The second change arrives while the first save is still stuck on the disk.
    QCoreApplication::processEvents();
    SlowDisk::released = true;
    // sync() has to outlast the held save and then write "newest", so the file ends with the newer
    // value.
    EXPECT_TRUE(d.sync());
    EXPECT_EQ(Defaults(file).string(QStringLiteral("v")), QStringLiteral("newest"));
    // The pause gives any save still pending time to land before the file is read again.
    QTest::qWait(50);
    EXPECT_EQ(Defaults(file).string(QStringLiteral("v")), QStringLiteral("newest")) << "an older save landed last";
    const std::lock_guard held(SlowDisk::lock);
    ASSERT_FALSE(SlowDisk::threads.empty());
    // The first fsync ran on a thread other than the test's own, which runs the event loop.
    EXPECT_NE(SlowDisk::threads.front(), std::this_thread::get_id());
}


TEST(Defaults, DamagedFileIsSetAsideNotOverwritten)
{
    using namespace std::string_literals;
    // The s suffix makes a std::string that keeps the NUL and the bytes after it; the plain
    // literal beside it has no NUL to lose.
    const std::pair<const char*, std::string> cases[] = {
        {"not JSON", "{ not json"},
        // Regression: read as {"x": true}, and the next save dropped what followed the NUL.
        {"a NUL after the object", "{\"x\": true}\0{\"y\": 1}"s},
    };
    for (const auto& [name, damaged] : cases) {
        SCOPED_TRACE(name);
        corvel::test::TempDir dir;
        const auto file = dir / "defaults.json";
        // Streaming the std::string writes every byte, NUL included.
        std::ofstream(file, std::ios::binary) << damaged;
        Defaults d(file);
        EXPECT_FALSE(d.lastError().isEmpty());
        // The "x" before the NUL, which parses as JSON on its own, is not loaded.
        EXPECT_FALSE(d.contains(QStringLiteral("x")));
        d.setInteger(QStringLiteral("z"), 2);
        ASSERT_TRUE(d.sync());
        // Exactly one set-aside copy, holding the damaged bytes unchanged, must exist after the
        // save.
        int asides = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            if (entry.path().filename().string().starts_with("defaults.json.damaged-")) {
                ++asides;
                std::ifstream in(entry.path(), std::ios::binary);
                std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                EXPECT_EQ(text, damaged);
            }
        }
        EXPECT_EQ(asides, 1);
        EXPECT_EQ(Defaults(file).integer(QStringLiteral("z")), 2) << "the new file is whole";
    }
}

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// With a fixed clock the set-aside name is predictable: defaults.json.damaged-1700000000.
const auto fixedNow = std::chrono::system_clock::time_point{1700000000s};

Defaults::FileAccess fixedClock()
{
    Defaults::FileAccess access = Defaults::systemFileAccess();
    access.clock = [] { return fixedNow; };
    return access;
}

std::string contents(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each entry of a folder and what it holds, to tell that nothing changed.
std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    // is_symlink is tested first because is_directory and is_regular_file follow links. A FIFO is
    // named but never opened, since reading one with no writer would block.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path& path = entry.path();
        std::string what;
        if (entry.is_symlink())
            what = "link to " + fs::read_symlink(path).string();
        else if (entry.is_directory())
            what = "folder";
        else if (entry.is_fifo())
            what = "fifo";
        else if (entry.is_regular_file())
            what = "file " + contents(path);
        // Keys are relative to the folder, so snapshots taken before and after compare entry by
        // entry.
        entries[path.lexically_relative(folder).string()] = what;
    }
    return entries;
}

// Seams: each stands for one failure of the system.
ssize_t ioError(int, void*, std::size_t)
{
    // A read that fails with EIO.
    errno = EIO;
    return -1;
}

ssize_t diskFull(int, const void*, std::size_t)
{
    errno = ENOSPC;
    return -1;
}

// Refuses only read-only opens, with EACCES; opens for writing reach the real open.
int permissionDenied(const char* path, int flags, mode_t mode)
{
    if ((flags & O_ACCMODE) == O_RDONLY) {
        errno = EACCES;
        return -1;
    }
    return ::open(path, flags, mode);
}

// A read-only folder, as even the superuser meets it on a read-only file system.
int readOnlyOpen(const char* path, int flags, mode_t mode)
{
    // Any open that would create a file fails with EROFS. Opening files that already exist still
    // works, so the damaged file can be read.
    if ((flags & O_CREAT) != 0) {
        errno = EROFS;
        return -1;
    }
    return ::open(path, flags, mode);
}

// Every rename fails with EROFS, so a damaged file cannot be moved aside.
int readOnlyRename(const char*, const char*)
{
    errno = EROFS;
    return -1;
}

} // namespace

// A save soon after a change that the disk refuses says so; the values stay.
TEST(Defaults, ARefusedSaveSoonSaysSo)
{
    corvel::test::TempDir dir;
    const auto file = dir / "defaults.json";
    Defaults::FileAccess access = Defaults::systemFileAccess();
    access.calls.write = diskFull;
    Defaults d(file, access);
    QSignalSpy errors(&d, &Defaults::lastErrorChanged);
    d.setBool(QStringLiteral("x"), true);
    // The refusal of the deferred save is reported through lastErrorChanged, with no call to
    // sync().
    ASSERT_TRUE(errors.wait(corvel::test::patienceMs));
    EXPECT_FALSE(d.lastError().isEmpty());
    // A refused write leaves no file at the path.
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(d.boolean(QStringLiteral("x")), true);
}

TEST(Defaults, FileSituationsLoseNothingAndSayWhy)
{
    enum class Kind {
        folder,
        fifo,
        devZero,
        oversized,
        ioError,
        noPermission,
        fileAsFolder,
        folderLinkLeadingNowhere,
        damagedReadOnly,
        damaged,
        symlink,
        diskFull
    };
    struct Case {
        const char* name;
        Kind kind;
        bool loads;     // the stored value is read
        bool saves;     // sync() writes
        bool untouched; // every entry in the folder is as it was
    };
    // untouched is false for the missing-disk row only because the test itself later creates the
    // disk folder with the user's file.
    const Case cases[] = {
        {"a folder at the path", Kind::folder, false, false, true},
        {"a FIFO at the path", Kind::fifo, false, false, true},
        {"a link to /dev/zero", Kind::devZero, false, false, true},
        {"larger than the cap", Kind::oversized, false, false, true},
        {"an I/O error while reading", Kind::ioError, false, false, true},
        {"no permission to read", Kind::noPermission, false, false, true},
        // Moved aside, as in the data folder's place: nobody's choice of folder.
        {"a file where the folder should be", Kind::fileAsFolder, false, true, false},
        // A disk mounted after the launch: what it holds was not read, so it is
        // never saved over, even once it is there.
        {"the folder a link to a disk not there yet", Kind::folderLinkLeadingNowhere, false, false, false},
        {"a damaged file in a read-only folder", Kind::damagedReadOnly, false, false, true},
        {"a damaged file", Kind::damaged, false, true, false},
        {"a link to the user's own file", Kind::symlink, true, true, false},
        {"a full disk", Kind::diskFull, true, false, true},
    };
    const std::string stored = R"({"kept": true})";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        corvel::test::TempDir dir;
        fs::create_directory(dir / "Quelby");
        fs::path file = dir / "Quelby" / "defaults.json";
        // Every case starts from the fixed clock, so the damaged row's set-aside name is known.
        Defaults::FileAccess access = fixedClock();
        std::optional<corvel::test::FifoWatchdog> watchdog;
        switch (c.kind) {
        case Kind::folder:
            fs::create_directory(file);
            break;
        case Kind::fifo:
            watchdog.emplace(file);
            ASSERT_TRUE(watchdog->made());
            break;
        case Kind::devZero:
            fs::create_symlink("/dev/zero", file);
            break;
        case Kind::oversized:
            std::ofstream(file) << stored;
            // The file is padded with zeros to one byte past the cap, so its size alone must stop
            // the load.
            fs::resize_file(file, Defaults::maxFileBytes + 1);
            break;
        case Kind::ioError:
            std::ofstream(file) << stored;
            access.calls.read = ioError;
            break;
        case Kind::noPermission:
            std::ofstream(file) << stored;
            access.calls.open = permissionDenied;
            break;
        case Kind::fileAsFolder:
            // The folder is replaced by a plain file, so the settings file's parent is not a
            // directory.
            fs::remove(dir / "Quelby");
            std::ofstream(dir / "Quelby") << "not a folder";
            break;
        case Kind::folderLinkLeadingNowhere:
            fs::remove(dir / "Quelby");
            // Quelby becomes a link to dir/disk/Quelby, which does not exist yet.
            fs::create_directory_symlink(dir / "disk" / "Quelby", dir / "Quelby");
            break;
        case Kind::damagedReadOnly:
            std::ofstream(file) << "{ not json";
            access.calls.open = readOnlyOpen;
            access.calls.rename = readOnlyRename;
            access.calls.renameNoReplace = readOnlyRename;
            break;
        case Kind::damaged:
            std::ofstream(file) << "{ not json";
            break;
        case Kind::symlink:
            fs::create_directory(dir / "dotfiles");
            std::ofstream(dir / "dotfiles" / "quelby.json") << stored;
            // A relative link, resolved from the Quelby folder into dotfiles.
            fs::create_symlink("../dotfiles/quelby.json", file);
            break;
        case Kind::diskFull:
            std::ofstream(file) << stored;
            access.calls.write = diskFull;
            break;
        }
        // Taken after the setup and before the store exists, so the comparison covers both the
        // load and the save.
        const auto before = snapshot(dir.path());
        {
            Defaults d(file, access);
            if (watchdog) {
                EXPECT_FALSE(watchdog->finish()) << "the load waited for a writer";
            }
            // Only the symlink and full-disk rows read the stored value.
            EXPECT_EQ(d.boolean(QStringLiteral("kept")), c.loads ? std::optional<bool>(true) : std::nullopt);
            // A file moved out of the folder's place leaves a first launch.
            const bool reportedAtLoad = !c.loads && c.kind != Kind::fileAsFolder;
            EXPECT_EQ(!d.lastError().isEmpty(), reportedAtLoad) << d.lastError().toStdString();
            const QString loadError = d.lastError();

            // This holds in 8 rows: folder, FIFO, /dev/zero, oversized, I/O error, no permission,
            // missing disk and damaged read-only. In each, the load failed with an error and
            // sync() is expected to fail.
            EXPECT_EQ(d.heldReadOnly(), !c.saves && reportedAtLoad);
            if (c.kind == Kind::folderLinkLeadingNowhere) {
                // The disk comes while the app runs, with the user's settings on it.
                fs::create_directories(dir / "disk" / "Quelby");
                std::ofstream(dir / "disk" / "Quelby" / "defaults.json") << stored;
            }

            QSignalSpy errors(&d, &Defaults::lastErrorChanged);
            d.setString(QStringLiteral("changed"), QStringLiteral("yes"));
            // sync() succeeds only for the file-as-folder, damaged and symlink rows; the change
            // stays in memory either way.
            EXPECT_EQ(d.sync(), c.saves);
            EXPECT_EQ(d.string(QStringLiteral("changed")), QStringLiteral("yes")) << "kept in memory";
            if (!c.saves) {
                EXPECT_FALSE(d.lastError().isEmpty());
            }
            // A store held read-only keeps its load error through the refused sync and does not
            // signal it again.
            if (!c.saves && reportedAtLoad) {
                EXPECT_EQ(d.lastError(), loadError);
                EXPECT_EQ(errors.count(), 0) << "reported once";
            }
        }
        if (c.untouched) {
            EXPECT_EQ(snapshot(dir.path()), before) << "nothing at the path changed";
        }
        if (c.kind == Kind::damaged) {
            // The damaged file was moved aside under the fixed clock's seconds.
            EXPECT_EQ(contents(dir / "Quelby" / "defaults.json.damaged-1700000000"), "{ not json");
        }
        if (c.kind == Kind::fileAsFolder) {
            // The stray file is moved to Quelby.old and a real folder takes its place.
            EXPECT_EQ(contents(dir / "Quelby.old"), "not a folder");
            EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir / "Quelby")));
        }
        if (c.kind == Kind::folderLinkLeadingNowhere) {
            EXPECT_EQ(contents(dir / "disk" / "Quelby" / "defaults.json"), stored)
                << "the user's settings kept";
            EXPECT_TRUE(fs::is_symlink(dir / "Quelby")) << "the link left as it was";
        }
        if (c.kind == Kind::symlink) {
            EXPECT_TRUE(fs::is_symlink(file)) << "the link survives the save";
            const std::string saved = contents(dir / "dotfiles" / "quelby.json");
            // The save goes through the link into dotfiles and keeps the loaded key beside the new
            // one. The checks expect one space after each colon.
            EXPECT_NE(saved.find("\"kept\": true"), std::string::npos) << saved;
            EXPECT_NE(saved.find("\"changed\": \"yes\""), std::string::npos) << saved;
        }
    }
}

TEST(Defaults, DamagedTwiceInOneSecondKeepsBothCopies)
{
    corvel::test::TempDir dir;
    const auto file = dir / "defaults.json";
    // Both stores load damaged files in the same fixed second.
    for (const char* damaged : {"{ first", "{ second"}) {
        std::ofstream(file) << damaged;
        Defaults d(file, fixedClock());
        EXPECT_FALSE(d.lastError().isEmpty());
    }
    EXPECT_EQ(contents(dir / "defaults.json.damaged-1700000000"), "{ first");
    // The second copy gets a -2 suffix rather than replacing the first.
    EXPECT_EQ(contents(dir / "defaults.json.damaged-1700000000-2"), "{ second");
}

TEST(Defaults, FileWithoutReadPermissionIsNotAFirstLaunch)
{
    // Permission bits do not stop the superuser, so the test is skipped when running as root.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser; the injected EACCES row covers it";
    // Write-only, and no permissions at all: either way the file exists but cannot be read.
    for (const fs::perms perms : {fs::perms::owner_write, fs::perms::none}) {
        SCOPED_TRACE(static_cast<int>(perms));
        corvel::test::TempDir dir;
        const auto file = dir / "defaults.json";
        std::ofstream(file) << R"({"kept": true})";
        fs::permissions(file, perms);
        {
            Defaults d(file);
            EXPECT_FALSE(d.lastError().isEmpty());
            d.setBool(QStringLiteral("changed"), true);
            // A file that exists but could not be read is not replaced by the in-memory values.
            EXPECT_FALSE(d.sync());
        }
        // Read permission comes back only so the test can compare the bytes.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(contents(file), R"({"kept": true})");
    }
}

TEST(Defaults, DamagedFileInAReadOnlyFolderStays)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser; the injected EROFS row covers it";
    corvel::test::TempDir dir;
    const auto folder = dir / "Quelby";
    fs::create_directory(folder);
    std::ofstream(folder / "defaults.json") << "{ not json";
    // With r-x the folder can be listed and entered, but nothing can be created or renamed in it.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    {
        Defaults d(folder / "defaults.json");
        EXPECT_FALSE(d.lastError().isEmpty());
        d.setBool(QStringLiteral("changed"), true);
        EXPECT_FALSE(d.sync());
    }
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_read | fs::perms::owner_exec)
        << "the folder is not opened up";
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(contents(folder / "defaults.json"), "{ not json");
}

TEST(Defaults, RealFullDiskKeepsTheSavedFile)
{
    // A small tmpfs the test can fill; where it cannot be mounted, the test is skipped.
    corvel::test::SmallTmpfs disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.reason() << "; the injected ENOSPC row covers it";
    const auto file = disk.path() / "defaults.json";
    {
        Defaults d(file);
        d.setString(QStringLiteral("kept"), QStringLiteral("yes"));
        ASSERT_TRUE(d.sync());
    }
    const std::string saved = contents(file);
    // fill() uses up the remaining space, so the next save cannot write.
    ASSERT_TRUE(disk.fill());

    Defaults d(file);
    d.setString(QStringLiteral("more"), QStringLiteral("a small change the write buffer holds"));
    EXPECT_FALSE(d.sync()) << "a write the disk refused is not a save";
    EXPECT_FALSE(d.lastError().isEmpty());
    // The refused save leaves the earlier file byte for byte.
    EXPECT_EQ(contents(file), saved);
    disk.empty();
    // Once space is back, the pending change saves without being set again.
    EXPECT_TRUE(d.sync());
    // The value from the first store survives both the refused and the later save.
    EXPECT_EQ(Defaults(file).string(QStringLiteral("kept")), QStringLiteral("yes"));
}

// Regression: settings rewritten with the very bytes the app read (an
// editor's save without a change, a sync tool's copy) under a new inode, or
// readable by others and made private on a file system where that copies the
// file, held the settings for the run. Another's change is still kept.
TEST(Defaults, TheSettingsFileWithItsOwnBytesIsStillTheStores)
{
    struct Row {
        const char* name;
        std::string rewrite; // what stands there by the save; empty: the very bytes read
        mode_t mode;
        bool saved;
    };
    const Row rows[] = {
        {"the same bytes anew", "", 0600, true},
        {"the same bytes anew, readable by others", "", 0644, true},
        {"another's change", "{\"theirs\": true}", 0600, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        corvel::test::TempDir dir;
        const auto file = dir / "Quelby" / "defaults.json";
        std::filesystem::create_directories(file.parent_path());
        // The store loads these exact bytes; each row then replaces the file before the save.
        std::ofstream(file) << "{\"kept\": \"yes\"}";
        Defaults d(file);
        ASSERT_EQ(d.string(QStringLiteral("kept")), QStringLiteral("yes"));
        std::stringstream read;
        read << std::ifstream(file).rdbuf();
        const std::string bytes = row.rewrite.empty() ? read.str() : row.rewrite;
        // Another file is created between the removal and the rewrite, so the freed inode can go
        // to it rather than to the rewritten settings file.
        std::filesystem::remove(file);
        std::ofstream(dir / "Quelby" / "other") << "takes the freed inode";
        std::ofstream(file) << bytes;
        ::chmod(file.c_str(), row.mode);

        d.setBool(QStringLiteral("x"), true);
        // The save goes ahead when the bytes at the path match what was loaded, whatever the inode
        // or mode; other bytes make sync() fail.
        EXPECT_EQ(d.sync(), row.saved);
        std::stringstream now;
        now << std::ifstream(file).rdbuf();
        if (row.saved) {
            EXPECT_EQ(Defaults(file).boolean(QStringLiteral("x")), true);
            struct stat st {};
            ASSERT_EQ(::stat(file.c_str(), &st), 0);
            // The saved file is private again even when the rewrite left it at 0644.
            EXPECT_EQ(st.st_mode & 07777, 0600u);
        } else {
            EXPECT_EQ(now.str(), bytes) << "another's file is kept as it is";
        }
    }
}

TEST(Defaults, FolderAndFileArePrivate)
{
    struct Case {
        const char* name;
        std::optional<mode_t> folder; // found before the save; nothing when missing
        std::optional<mode_t> file;
    };
    const Case cases[] = {
        {"nothing there yet", std::nullopt, std::nullopt},
        {"left readable by others", 0755, 0644},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        corvel::test::TempDir dir;
        const auto folder = dir / "Quelby";
        // Only the second case creates the folder and the file beforehand, with modes open to
        // others.
        if (c.folder) {
            fs::create_directory(folder);
            ::chmod(folder.c_str(), *c.folder);
        }
        if (c.file) {
            std::ofstream(folder / "defaults.json") << "{}";
            ::chmod((folder / "defaults.json").c_str(), *c.file);
        }
        Defaults d(folder / "defaults.json");
        d.setBool(QStringLiteral("x"), true);
        ASSERT_TRUE(d.sync());
        struct stat st {};
        ASSERT_EQ(::stat(folder.c_str(), &st), 0);
        // The folder ends at 0700 whether the store created it or found it at 0755.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        ASSERT_EQ(::stat((folder / "defaults.json").c_str(), &st), 0);
        // The file ends at 0600 whether it is new or was found at 0644.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

/*
 * Exercises the atomic file helper: write replaces a file's contents through a hidden temporary
 * file and keeps an existing file's mode, create refuses any entry already at the path, read
 * checks what is at a path and caps its size, setAside moves a file to the next free suffixed
 * name, and removeStaleTemporaries deletes leftover temporaries. Failures are injected by copying
 * the real table from systemCalls() and swapping single entries (write, fsync, read,
 * renameNoReplace) for the scripted functions below, whose file-scope counters a test resets
 * before relying on them. The write, create, read and setAside calls return an error_code that is
 * empty on success, hence the ASSERT_FALSE checks.
 */
#include <CorvelCore/AtomicFile.h>

#include "FifoWatchdog.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace corvel;
namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path)
{
    // Opened in binary so the bytes, trailing newline included, compare exactly with what was
    // written.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

mode_t modeOf(const fs::path& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    // stat's result is not checked, so a path that cannot be stat'ed reads as mode 0; the mask
    // keeps permission, setuid, setgid and sticky bits and drops the file-type bits, so results
    // compare directly with literals such as 0640.
    return st.st_mode & 07777;
}

std::size_t entryCount(const fs::path& folder)
{
    // Counts every entry directly inside folder, hidden ones included and without descending, so a
    // temporary left beside a file raises the count.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Scripted failures for the write seam: a call count and what each call does.
int writeCalls = 0;
// Shared by the scripted functions below and not reset between tests, so a test that checks a
// count sets it to zero first.
int fsyncCalls = 0;

// The first call fails with EINTR and every later call writes at most 3 bytes: the 9-byte payload
// in the first test then takes 1 interrupted call plus 3 short writes of 3, which only a writer
// that retries EINTR and loops on partial writes completes.
ssize_t interruptedThenShort(int fd, const void* bytes, std::size_t count)
{
    if (writeCalls++ == 0) {
        errno = EINTR;
        return -1;
    }
    return ::write(fd, bytes, std::min<std::size_t>(count, 3));
}

// Fails every call with ENOSPC while still counting it, so nothing reaches the temporary file and
// the caller has to clean up and pass the error on.
ssize_t diskFull(int, const void*, std::size_t)
{
    ++writeCalls;
    errno = ENOSPC;
    return -1;
}

// The first fsync fails with EINTR and the second does the real sync, so a count of 2 means the
// helper retried exactly once.
int interruptedSync(int fd)
{
    if (fsyncCalls++ == 0) {
        errno = EINTR;
        return -1;
    }
    return ::fsync(fd);
}

} // namespace

TEST(AtomicFile, RetriesInterruptedAndShortWrites)
{
    test::TempDir dir;
    // Starts from the real calls so that only the entries replaced below behave differently.
    AtomicFile::SystemCalls calls = AtomicFile::systemCalls();
    calls.write = interruptedThenShort;
    calls.fsync = interruptedSync;
    writeCalls = fsyncCalls = 0;
    // std::nullopt as the mode leaves the permissions of a newly created file to the helper.
    ASSERT_FALSE(AtomicFile::write(dir / "file.json", "{\"a\": 1}\n", std::nullopt, calls));
    EXPECT_EQ(readText(dir / "file.json"), "{\"a\": 1}\n");
    EXPECT_EQ(writeCalls, 4); // one interrupted, three of three bytes
    EXPECT_EQ(fsyncCalls, 2);
}

TEST(AtomicFile, FailedWriteKeepsTheEarlierFile)
{
    test::TempDir dir;
    const fs::path file = dir / "file.json";
    // Written with the real system calls so a genuine earlier file exists before the failing
    // replace.
    ASSERT_FALSE(AtomicFile::write(file, "old"));
    AtomicFile::SystemCalls calls = AtomicFile::systemCalls();
    calls.write = diskFull;
    writeCalls = 0;
    EXPECT_EQ(AtomicFile::write(file, "new", std::nullopt, calls), std::errc::no_space_on_device);
    EXPECT_EQ(readText(file), "old");
    EXPECT_EQ(entryCount(dir.path()), 1u) << "the temporary file is removed";
}

TEST(AtomicFile, KeepsTheReplacedFilesMode)
{
    test::TempDir dir;
    const fs::path file = dir / "private.json";
    // The mode argument applies when the file is created, so the first write makes it 0640.
    ASSERT_FALSE(AtomicFile::write(file, "one", 0640));
    EXPECT_EQ(modeOf(file), 0640u);
    ::chmod(file.c_str(), 0600);
    // The file now exists with 0600, so the 0644 passed here has to be ignored.
    ASSERT_FALSE(AtomicFile::write(file, "two", 0644));
    EXPECT_EQ(modeOf(file), 0600u) << "an existing file's mode wins over the one for new files";
    EXPECT_EQ(readText(file), "two");
}

TEST(AtomicFile, CreateNeverTouchesAnExistingEntry)
{
    test::TempDir dir;
    const fs::path file = dir / "backup";
    // create writes only when nothing is at the path, applying the given 0600 to the new file.
    ASSERT_FALSE(AtomicFile::create(file, "first", 0600));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(AtomicFile::create(file, "second", 0600), std::errc::file_exists);
    EXPECT_EQ(readText(file), "first");

    const fs::path link = dir / "link";
    fs::create_symlink(dir / "elsewhere", link);
    // A symbolic link counts as an existing entry even when its target is missing: create neither
    // follows it nor makes the target.
    EXPECT_EQ(AtomicFile::create(link, "through", 0600), std::errc::file_exists);
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));

    AtomicFile::SystemCalls calls = AtomicFile::systemCalls();
    calls.write = diskFull;
    // With every write failing, create has to remove the file it made rather than leave it partly
    // written.
    EXPECT_EQ(AtomicFile::create(dir / "partial", "bytes", 0600, calls), std::errc::no_space_on_device);
    EXPECT_FALSE(fs::exists(dir / "partial")) << "a backup that could not be written is not left half done";
}

namespace {

// Fails every read with EIO, so read has to report io_error and leave its output empty.
ssize_t failingRead(int, void*, std::size_t)
{
    errno = EIO;
    return -1;
}

// Fails every rename with EROFS, as a read-only file system would.
int readOnlyFileSystemRename(const char*, const char*)
{
    errno = EROFS;
    return -1;
}

} // namespace

TEST(AtomicFile, ReadChecksWhatIsAtThePathBeforeReading)
{
    // How each case prepares the path before reading; the switch below does the setup.
    enum class Kind {
        missing,
        file,
        linkToFile,
        folder,
        fifo,
        linkToDevZero,
        linkLoop,
        fileAsFolder,
        failingRead,
        procFile
    };
    // An empty error means read has to succeed and return bytes exactly.
    struct Case {
        const char* name;
        Kind kind;
        std::string bytes; // the file's contents, where there is one
        std::size_t maxBytes;
        std::error_code error;
    };
    const std::size_t cap = AtomicFile::defaultMaxBytes;
    // The cap is inclusive: 4 bytes under a cap of 4 read fine, 5 give file_too_large. A FIFO or a
    // link to a device gives FileError::notRegularFile, a value outside std::errc.
    const Case cases[] = {
        {"missing", Kind::missing, "", cap, std::make_error_code(std::errc::no_such_file_or_directory)},
        {"a file", Kind::file, "{\"a\": 1}", cap, {}},
        {"a link to a file", Kind::linkToFile, "{\"a\": 1}", cap, {}},
        {"exactly the cap", Kind::file, "1234", 4, {}},
        {"one byte over the cap", Kind::file, "12345", 4, std::make_error_code(std::errc::file_too_large)},
        {"a folder", Kind::folder, "", cap, std::make_error_code(std::errc::is_a_directory)},
        {"a FIFO", Kind::fifo, "", cap, FileError::notRegularFile},
        {"a link to /dev/zero", Kind::linkToDevZero, "", cap, FileError::notRegularFile},
        {"a link loop", Kind::linkLoop, "", cap,
         std::make_error_code(std::errc::too_many_symbolic_link_levels)},
        {"a file where a folder should be", Kind::fileAsFolder, "", cap,
         std::make_error_code(std::errc::not_a_directory)},
        {"an I/O error", Kind::failingRead, "{}", cap, std::make_error_code(std::errc::io_error)},
        // Files in /proc report a size of 0; the cap must hold while reading, not rely on it.
        {"a /proc file", Kind::procFile, "", 64, std::make_error_code(std::errc::file_too_large)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        fs::path path = dir / "settings.json";
        AtomicFile::SystemCalls calls = AtomicFile::systemCalls();
        // Only the FIFO case makes a watchdog; its finish() returning true is treated as the read
        // having waited for a writer.
        std::optional<test::FifoWatchdog> watchdog;
        switch (c.kind) {
        case Kind::missing:
            break;
        case Kind::file:
            std::ofstream(path, std::ios::binary) << c.bytes;
            break;
        case Kind::linkToFile:
            std::ofstream(dir / "target.json", std::ios::binary) << c.bytes;
            // The relative target resolves against the link's own folder.
            fs::create_symlink("target.json", path);
            break;
        case Kind::folder:
            fs::create_directory(path);
            break;
        case Kind::fifo:
            watchdog.emplace(path);
            ASSERT_TRUE(watchdog->made());
            break;
        case Kind::linkToDevZero:
            // /dev/zero is a character device: expecting notRegularFile rather than file_too_large
            // shows the kind is checked before any bytes are read.
            fs::create_symlink("/dev/zero", path);
            break;
        case Kind::linkLoop:
            // A link named settings.json pointing at itself, so resolving it loops.
            fs::create_symlink("settings.json", path);
            break;
        case Kind::fileAsFolder:
            // A regular file named folder sits where a directory is expected, so opening
            // folder/settings.json fails with not_a_directory.
            std::ofstream(dir / "folder") << "a file";
            path = dir / "folder" / "settings.json";
            break;
        case Kind::failingRead:
            std::ofstream(path, std::ios::binary) << c.bytes;
            calls.read = failingRead;
            break;
        case Kind::procFile:
            // Read from outside dir, with a cap of 64 that the real contents of this file exceed.
            path = "/proc/self/status";
            break;
        }
        // Pre-filled so the check below proves read empties the output on failure and replaces it
        // on success.
        std::string bytes = "left over";
        const std::error_code error = AtomicFile::read(path, bytes, c.maxBytes, calls);
        if (watchdog) {
            EXPECT_FALSE(watchdog->finish()) << "the read waited for a writer";
        }
        EXPECT_EQ(error, c.error) << error.message();
        EXPECT_EQ(bytes, error ? "" : c.bytes);
    }
}

TEST(AtomicFile, WriteGoesThroughLinksToTheirFile)
{
    enum class Kind { relative, chain, dangling, loop, toFifo, folder };
    struct Case {
        const char* name;
        Kind kind;
        std::error_code error;
    };
    const Case cases[] = {
        {"a relative link", Kind::relative, {}},
        {"a chain of links", Kind::chain, {}},
        {"a link whose file does not exist yet", Kind::dangling, {}},
        {"a link loop", Kind::loop, std::make_error_code(std::errc::too_many_symbolic_link_levels)},
        {"a link to a FIFO", Kind::toFifo, FileError::notRegularFile},
        {"a folder", Kind::folder, std::make_error_code(std::errc::is_a_directory)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        // Each case gets a dotfiles folder for the link target, so the counts below can tell the
        // top folder from the target's.
        fs::create_directory(dir / "dotfiles");
        const fs::path target = dir / "dotfiles" / "settings.json";
        const fs::path path = dir / "settings.json";
        switch (c.kind) {
        case Kind::relative:
            // Written with 0640 so the mode check below shows that a replace through a link keeps
            // the target's mode.
            ASSERT_FALSE(AtomicFile::write(target, "old", 0640));
            fs::create_symlink("dotfiles/settings.json", path);
            break;
        case Kind::chain:
            ASSERT_FALSE(AtomicFile::write(target, "old", 0640));
            fs::create_symlink(target, dir / "middle");
            fs::create_symlink("middle", path);
            break;
        case Kind::dangling:
            // The target does not exist yet, so write creates it with the 0600 passed below.
            fs::create_symlink(target, path);
            break;
        case Kind::loop:
            fs::create_symlink("settings.json", path);
            break;
        case Kind::toFifo:
            ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
            fs::create_symlink(target, path);
            break;
        case Kind::folder:
            fs::create_directory(path);
            break;
        }
        // symlink_status does not follow links, so this records whether a link, a folder or
        // nothing is at the path itself.
        const auto before = fs::symlink_status(path).type();

        EXPECT_EQ(AtomicFile::write(path, "new", 0600), c.error);
        EXPECT_EQ(fs::symlink_status(path).type(), before) << "what was at the path is still there";
        if (!c.error) {
            EXPECT_EQ(readText(target), "new");
            EXPECT_EQ(modeOf(target), c.kind == Kind::dangling ? 0600u : 0640u);
        }
        if (c.kind == Kind::toFifo) {
            EXPECT_TRUE(fs::is_fifo(target));
        }
        // The top folder holds dotfiles and settings.json, plus middle for the chain: 2 or 3
        // entries, none of them a temporary.
        EXPECT_EQ(entryCount(dir.path()), c.kind == Kind::chain ? 3u : 2u) << "no temporary file is left";
        const bool targetExists = c.kind != Kind::loop && c.kind != Kind::folder;
        // dotfiles holds only the target, which is the FIFO in the toFifo case; the loop and
        // folder cases create no target, so it stays empty.
        EXPECT_EQ(entryCount(dir / "dotfiles"), targetExists ? 1u : 0u) << "no temporary file is left";
    }
}

TEST(AtomicFile, SetAsideTakesTheNextFreeNameAndNeverReplaces)
{
    struct Case {
        const char* name;
        const char* file;
        AtomicFile::AsideName naming;
        std::vector<std::string> names;
    };
    // Each round sets aside a fresh copy under the same name: the first takes the plain suffix,
    // later ones add -2, -3 to it, placed after the whole name or before the extension.
    const Case cases[] = {
        {"after the name",
         "defaults.json",
         AtomicFile::AsideName::afterName,
         {"defaults.json.damaged-7", "defaults.json.damaged-7-2", "defaults.json.damaged-7-3"}},
        {"before the extension",
         "focus.json",
         AtomicFile::AsideName::beforeExtension,
         {"focus.damaged-7.json", "focus.damaged-7-2.json", "focus.damaged-7-3.json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path path = dir / c.file;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            // Recreated every round because the previous setAside moved the file away.
            std::ofstream(path, std::ios::binary) << "copy " << i;
            fs::path movedTo;
            // movedTo receives the name actually chosen.
            ASSERT_FALSE(AtomicFile::setAside(path, ".damaged-7", c.naming, &movedTo));
            EXPECT_EQ(movedTo, dir / c.names[i]);
        }
        EXPECT_FALSE(fs::exists(path));
        // Each moved copy keeps its own contents, so no earlier name was overwritten.
        for (std::size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(readText(dir / c.names[i]), "copy " + std::to_string(i)) << c.names[i];
    }
}

TEST(AtomicFile, SetAsideMovesALinksFileAndKeepsTheLink)
{
    test::TempDir dir;
    fs::create_directory(dir / "dotfiles");
    std::ofstream(dir / "dotfiles" / "focus.json") << "damaged";
    fs::create_symlink("dotfiles/focus.json", dir / "focus.json");

    fs::path movedTo;
    ASSERT_FALSE(AtomicFile::setAside(dir / "focus.json", ".damaged-7",
                                      AtomicFile::AsideName::beforeExtension, &movedTo));
    // The file is renamed inside the target's folder, not beside the link.
    EXPECT_EQ(movedTo, dir / "dotfiles" / "focus.damaged-7.json");
    EXPECT_EQ(readText(movedTo), "damaged");
    EXPECT_TRUE(fs::is_symlink(dir / "focus.json")) << "the next save recreates the file behind the link";
}

TEST(AtomicFile, SetAsideThatCannotMoveLeavesEverythingInPlace)
{
    test::TempDir dir;
    const fs::path path = dir / "defaults.json";
    std::ofstream(path) << "damaged";
    AtomicFile::SystemCalls calls = AtomicFile::systemCalls();
    // Only the rename fails, so the EROFS result shows that setAside moves through renameNoReplace
    // and passes its error on.
    calls.renameNoReplace = readOnlyFileSystemRename;
    EXPECT_EQ(AtomicFile::setAside(path, ".damaged-7", AtomicFile::AsideName::afterName, nullptr, calls),
              std::errc::read_only_file_system);
    EXPECT_EQ(readText(path), "damaged");
    // No copy was made: the folder still holds only the original.
    EXPECT_EQ(entryCount(dir.path()), 1u);

    EXPECT_EQ(AtomicFile::setAside(dir / "missing.json", ".damaged-7", AtomicFile::AsideName::afterName),
              std::errc::no_such_file_or_directory);
}

namespace {

// Kills the process from inside fsync, after the temporary file has its bytes but before it
// replaces the target; the return is not reached.
int killedSync(int)
{
    ::raise(SIGKILL);
    return -1;
}

// A process killed in the middle of replacing `file`: its temporary file stays behind.
pid_t killWriterMidWrite(const fs::path& file)
{
    // The kill happens in a child so the test process survives; _exit skips the child's exit
    // handlers.
    const pid_t child = ::fork();
    if (child == 0) {
        AtomicFile::SystemCalls calls = AtomicFile::systemCalls();
        calls.fsync = killedSync;
        AtomicFile::write(file, "{\"half\": \"written\"}\n", 0600, calls);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Confirms the child died by SIGKILL rather than finishing the write; the returned pid is the
    // one embedded in the temporary's name.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    return child;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Sorted so the hidden temporary, starting with '.', comes before focus.json.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(AtomicFile, AStartRemovesOnlyTheTemporariesOfWritersThatDied)
{
    test::TempDir dir;
    std::ofstream(dir / "focus.json") << "{\"kept\": true}\n";
    const pid_t dead = killWriterMidWrite(dir / "focus.json");
    // Temporary names are a dot, the file name, .tmp-, the writer's pid, a dash and a number.
    const std::string left = ".focus.json.tmp-" + std::to_string(dead) + "-";
    std::vector<std::string> before = namesIn(dir.path());
    ASSERT_EQ(before.size(), 2u);
    ASSERT_TRUE(before[0].starts_with(left)) << before[0];

    // A fixed now, also passed to the cleanup, so every row's age is measured against the same
    // instant.
    const auto now = fs::file_time_type::clock::now();
    const std::string alive = std::to_string(::getpid());
    const std::string gone = std::to_string(dead);
    struct Row {
        const char* why;
        std::string name;
        bool old;
        bool removed;
    };
    // The rows show the rule: a dead writer's temporary goes at any age; a live writer's, or an
    // older name without a pid, goes only when older than the one-hour limit; names not of the
    // exact hidden form ending in digits stay.
    const Row rows[] = {
        {"another writer is still on it", ".notes.json.tmp-" + alive + "-12", false, false},
        {"a live writer would have finished long ago", ".notes.json.tmp-" + alive + "-13", true, true},
        {"its writer is gone", ".plans.json.tmp-" + gone + "-7", false, true},
        {"an earlier build's name carries no writer: only age tells", ".usage.json.tmp-4411", false, false},
        {"an earlier build's name, old", ".garden.json.tmp-4412", true, true},
        {"not hidden: not our naming", "plans.json.tmp-" + gone + "-7", true, false},
        {"not digits: not our naming", ".plans.json.tmp-" + gone + "-x", true, false},
        {"something after the number: not our naming", ".plans.json.tmp-" + gone + "-7.bak", true, false},
        {"no name before the mark", "..tmp-" + gone + "-7", true, false},
        {"a document", "planner.json", true, false},
    };
    for (const Row& row : rows) {
        std::ofstream(dir / row.name) << "x";
        // Two hours back puts the row past the one-hour limit passed below.
        if (row.old)
            fs::last_write_time(dir / row.name, now - std::chrono::hours(2));
    }
    // Our naming on anything but a regular file is not ours either.
    fs::create_directory(dir / (".notes.json.tmp-" + gone + "-1"));
    fs::create_symlink(dir / "planner.json", dir / (".notes.json.tmp-" + gone + "-2"));

    const std::vector<fs::path> removed = AtomicFile::removeStaleTemporaries(dir.path(), now, std::chrono::hours(1));
    std::vector<std::string> removedNames;
    for (const fs::path& path : removed)
        removedNames.push_back(path.filename().string());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // symlink_status so an entry is seen even when it is a link.
        EXPECT_EQ(fs::exists(fs::symlink_status(dir / row.name)), !row.removed) << row.name;
        EXPECT_EQ(std::count(removedNames.begin(), removedNames.end(), row.name), row.removed ? 1 : 0);
    }
    // The killed writer's temporary is gone, since its pid belongs to no live process.
    EXPECT_FALSE(fs::exists(dir / before[0])) << "the killed writer's temporary stays";
    // Four removals: the three rows marked removed plus the killed writer's temporary.
    EXPECT_EQ(removed.size(), 4u);
    EXPECT_TRUE(fs::is_directory(dir / (".notes.json.tmp-" + gone + "-1")));
    EXPECT_TRUE(fs::is_symlink(dir / (".notes.json.tmp-" + gone + "-2")));
    EXPECT_EQ(readText(dir / "focus.json"), "{\"kept\": true}\n");
    // A folder that does not exist gives an empty list instead of an error.
    EXPECT_TRUE(AtomicFile::removeStaleTemporaries(dir / "missing", now, std::chrono::hours(1)).empty());
}

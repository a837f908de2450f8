#include <CorvelCore/AtomicFile.h>

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvel;
namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

mode_t modeOf(const fs::path& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

std::size_t entryCount(const fs::path& folder)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Scripted failures for the write seam: a call count and what each call does.
int writeCalls = 0;
int fsyncCalls = 0;

ssize_t interruptedThenShort(int fd, const void* bytes, std::size_t count)
{
    if (writeCalls++ == 0) {
        errno = EINTR;
        return -1;
    }
    return ::write(fd, bytes, std::min<std::size_t>(count, 3));
}

ssize_t diskFull(int, const void*, std::size_t)
{
    ++writeCalls;
    errno = ENOSPC;
    return -1;
}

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
    AtomicFile::SystemCalls calls = AtomicFile::systemCalls();
    calls.write = interruptedThenShort;
    calls.fsync = interruptedSync;
    writeCalls = fsyncCalls = 0;
    ASSERT_FALSE(AtomicFile::write(dir / "file.json", "{\"a\": 1}\n", std::nullopt, calls));
    EXPECT_EQ(readText(dir / "file.json"), "{\"a\": 1}\n");
    EXPECT_EQ(writeCalls, 4); // one interrupted, three of three bytes
    EXPECT_EQ(fsyncCalls, 2);
}

TEST(AtomicFile, FailedWriteKeepsTheEarlierFile)
{
    test::TempDir dir;
    const fs::path file = dir / "file.json";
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
    ASSERT_FALSE(AtomicFile::write(file, "one", 0640));
    EXPECT_EQ(modeOf(file), 0640u);
    ::chmod(file.c_str(), 0600);
    ASSERT_FALSE(AtomicFile::write(file, "two", 0644));
    EXPECT_EQ(modeOf(file), 0600u) << "an existing file's mode wins over the one for new files";
    EXPECT_EQ(readText(file), "two");
}

TEST(AtomicFile, CreateNeverTouchesAnExistingEntry)
{
    test::TempDir dir;
    const fs::path file = dir / "backup";
    ASSERT_FALSE(AtomicFile::create(file, "first", 0600));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(AtomicFile::create(file, "second", 0600), std::errc::file_exists);
    EXPECT_EQ(readText(file), "first");

    const fs::path link = dir / "link";
    fs::create_symlink(dir / "elsewhere", link);
    EXPECT_EQ(AtomicFile::create(link, "through", 0600), std::errc::file_exists);
    EXPECT_FALSE(fs::exists(dir / "elsewhere"));

    AtomicFile::SystemCalls calls = AtomicFile::systemCalls();
    calls.write = diskFull;
    EXPECT_EQ(AtomicFile::create(dir / "partial", "bytes", 0600, calls), std::errc::no_space_on_device);
    EXPECT_FALSE(fs::exists(dir / "partial")) << "a backup that could not be written is not left half done";
}

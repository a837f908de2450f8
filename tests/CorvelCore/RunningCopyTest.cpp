/*
 * Checks the small file a running copy leaves to say where it listens: its bytes are a first line
 * with an absolute socket path, then optional "hooks=" and "host=" lines. decode must take only
 * whole lines and reject anything a socket address could not hold; encode must give back the same
 * bytes. hooksElsewhere picks which hook socket a sender tries next. read, publish and withdraw
 * work on the file itself: publish puts a complete new file in place, and withdraw empties it only
 * while it is still the one that copy published.
 */
#include <CorvelCore/RunningCopy.h>
#include <CorvelCore/UnixSocket.h>

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

using namespace corvel;
using RunningCopy::Notice;

TEST(RunningCopy, TheNoticeIsOneWholeCheckedLineAndWhatFollowsIt)
{
    // One slash plus pathCapacity - 2 letters is one byte short of pathCapacity. This is the
    // longest path decode accepts; the row after it adds one more byte and must decode to nothing.
    const std::string longest = "/" + std::string(UnixSocket::pathCapacity - 2, 's');
    struct Row {
        const char* name;
        std::string bytes;
        std::optional<Notice> notice;
    };
    // Each row pairs raw file bytes with what decode must return. A relative hook path and an
    // empty host read as absent rather than failing the notice, and bytes after the last newline
    // are dropped. A relative or empty first line, or a NUL byte, rejects the whole notice.
    const Row rows[] = {
        {"a path, as every earlier build wrote it", "/run/user/1000/Corvel/instance.sock\n",
         Notice{"/run/user/1000/Corvel/instance.sock", std::nullopt, std::nullopt}},
        {"with the hook socket and the host",
         "/r/Corvel/instance.sock\nhooks=/r/Corvel/corvel.sock\nhost=desk\n",
         Notice{"/r/Corvel/instance.sock", "/r/Corvel/corvel.sock", "desk"}},
        {"a longer one's end after it", "/a/instance.sock\nuser/1000/Corvel/instance.sock\n",
         Notice{"/a/instance.sock", std::nullopt, std::nullopt}},
        {"the host line half written", "/a/instance.sock\nhooks=/a/corvel.sock\nhost=de",
         Notice{"/a/instance.sock", "/a/corvel.sock", std::nullopt}},
        {"a relative hook socket is none", "/a/instance.sock\nhooks=corvel.sock\n",
         Notice{"/a/instance.sock", std::nullopt, std::nullopt}},
        {"an empty host is none", "/a/instance.sock\nhost=\n", Notice{"/a/instance.sock", std::nullopt, std::nullopt}},
        {"the longest that fits sun_path", longest + "\n", Notice{longest, std::nullopt, std::nullopt}},
        {"one byte too long", longest + "s\n", std::nullopt},
        {"half written", "/run/user/1000/Cor", std::nullopt},
        {"empty", "", std::nullopt},
        {"an empty line", "\n/a/instance.sock\n", std::nullopt},
        {"a relative path", "instance.sock\n", std::nullopt},
        {"a NUL inside", std::string("/a\0b/instance.sock\n", 19), std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RunningCopy::decode(row.bytes), row.notice);
        // Only fully set notices are compared with encode's output, because rows with fields
        // missing carry bytes that decode drops, such as a cut-off host line or a relative hook
        // path.
        if (row.notice && row.notice->hooks && row.notice->host) {
            EXPECT_EQ(RunningCopy::encode(*row.notice), row.bytes);
        }
    }
}

TEST(RunningCopy, AHookSenderTriesTheAdvertisedSocketOfThisMachineOnly)
{
    const Notice here{"/r/instance.sock", "/r/corvel.sock", "desk"};
    struct Row {
        const char* name;
        std::optional<Notice> notice;
        std::string tried;
        std::optional<std::string> elsewhere;
    };
    // The advertised hook socket comes back only when its host matches this machine or is absent,
    // and when it is not the path already tried. A notice with no hook socket, or no notice at
    // all, gives nothing.
    const Row rows[] = {
        {"another path of this machine", here, "/home/me/.local/share/Corvel/run/corvel.sock", "/r/corvel.sock"},
        {"the very path tried", here, "/r/corvel.sock", std::nullopt},
        {"a copy on another machine", Notice{"/r/instance.sock", "/r/corvel.sock", "laptop"}, "/x.sock",
         std::nullopt},
        {"an earlier build's notice names no hook socket", Notice{"/r/instance.sock", std::nullopt, std::nullopt},
         "/x.sock", std::nullopt},
        {"a notice without a host is this machine's", Notice{"/r/instance.sock", "/r/corvel.sock", std::nullopt},
         "/x.sock", "/r/corvel.sock"},
        {"no notice", std::nullopt, "/x.sock", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RunningCopy::hooksElsewhere(row.notice, row.tried, "desk"), row.elsewhere);
    }
}

TEST(RunningCopy, OnlyARegularFileOfThisUsersIsRead)
{
    test::TempDir dir;
    const auto lock = dir / "instance.lock";
    // This notice has no host line, so the expected notice has no host.
    std::ofstream(lock) << "/r/instance.sock\nhooks=/r/corvel.sock\n";
    EXPECT_EQ(RunningCopy::read(lock), (Notice{"/r/instance.sock", "/r/corvel.sock", std::nullopt}));
    std::filesystem::create_symlink(lock, dir / "link.lock");
    EXPECT_EQ(RunningCopy::read(dir / "link.lock"), std::nullopt) << "a link in its place is not followed";
    // Opening a FIFO for reading blocks until a writer appears, so read returning here shows it
    // never opened the FIFO in a way that waits.
    ASSERT_EQ(::mkfifo((dir / "fifo.lock").c_str(), 0600), 0);
    EXPECT_EQ(RunningCopy::read(dir / "fifo.lock"), std::nullopt) << "and a FIFO never waited on";
    EXPECT_EQ(RunningCopy::read(dir / "missing.lock"), std::nullopt);
}

// Where the data folder cannot lock, the notice is put in place whole (a
// reader never meets it half-written), and a quit empties only the file this
// copy put there.
TEST(RunningCopy, APublishedNoticeIsReplacedWholeAndWithdrawnOnlyWhileItIsOwn)
{
    test::TempDir dir;
    const auto lock = dir / "instance.lock";
    std::ofstream(lock) << "/old/instance.sock\nhooks=/old/corvel.sock\n";
    struct stat before {};
    // The inode is kept so the file after publish can be shown to be a new file put in its place.
    ASSERT_EQ(::stat(lock.c_str(), &before), 0);

    const Notice notice{"/r/instance.sock", "/r/corvel.sock", "desk"};
    std::error_code error;
    // The returned value is what withdraw later needs to recognise this copy's own file. On
    // failure, error says why.
    const auto published = RunningCopy::publish(lock, notice, error);
    ASSERT_TRUE(published) << error.message();
    struct stat after {};
    ASSERT_EQ(::stat(lock.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file, not the old one rewritten";
    EXPECT_EQ(after.st_mode & 07777, 0600u);
    EXPECT_EQ(RunningCopy::read(lock), notice);
    // Only the lock file is left in the folder, so the file the notice was first written to did
    // not stay behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "no temporary left";

    // withdraw empties the file rather than removing it (its size is checked as 0), and empty
    // bytes decode to no notice.
    RunningCopy::withdraw(lock, *published);
    EXPECT_EQ(std::filesystem::file_size(lock), 0u);
    EXPECT_EQ(RunningCopy::read(lock), std::nullopt) << "nobody is sent to its sockets any more";

    // Another copy published its own since: that one stays as it is.
    const auto mine = RunningCopy::publish(lock, notice, error);
    ASSERT_TRUE(mine);
    const Notice theirs{"/t/instance.sock", "/t/corvel.sock", "desk"};
    ASSERT_TRUE(RunningCopy::publish(lock, theirs, error));
    // The file now holds the other copy's notice, so withdrawing with the earlier handle must
    // leave it untouched.
    RunningCopy::withdraw(lock, *mine);
    EXPECT_EQ(RunningCopy::read(lock), theirs);

    // When the folder is missing, publish fails and reports ENOENT through error.
    EXPECT_FALSE(RunningCopy::publish(dir / "gone" / "instance.lock", notice, error));
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    // A relative first path is something decode rejects, so publish refuses it, and the other
    // copy's notice stays in the file.
    EXPECT_FALSE(RunningCopy::publish(lock, Notice{"relative.sock", std::nullopt, std::nullopt}, error))
        << "what no reader would take is not written";
    EXPECT_EQ(RunningCopy::read(lock), theirs);
}

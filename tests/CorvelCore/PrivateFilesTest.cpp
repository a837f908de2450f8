#include <CorvelCore/PrivateFiles.h>

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace corvel;
namespace fs = std::filesystem;

namespace {

mode_t modeOf(const fs::path& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

// A user id that is not the one running the test.
constexpr uid_t otherUser = 65534;

} // namespace

TEST(PrivateFiles, FoldersAreMadePrivateWithoutGainingPermissions)
{
    enum class Kind { missing, existing, fileOnTheWay };
    struct Case {
        const char* name;
        Kind kind;
        mode_t found; // the existing folder's mode
        std::error_code error;
        mode_t mode;
    };
    const Case cases[] = {
        {"missing, with a missing parent", Kind::missing, 0, {}, 0700},
        {"open to everyone", Kind::existing, 0777, {}, 0700},
        {"readable by others (the user's own 0755 folder)", Kind::existing, 0755, {}, 0700},
        {"already private", Kind::existing, 0700, {}, 0700},
        {"read-only for its owner stays so", Kind::existing, 0550, {}, 0500},
        {"unreadable by its owner is still tightened", Kind::existing, 0371, {}, 0300},
        {"shared with the sticky bit, like /tmp", Kind::existing, 01777, FileError::sharedFolder, 01777},
        {"a file on the way", Kind::fileOnTheWay, 0, std::make_error_code(std::errc::not_a_directory), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        fs::path folder = dir / "data" / "Corvel";
        switch (c.kind) {
        case Kind::missing:
            break;
        case Kind::existing:
            fs::create_directories(folder);
            ASSERT_EQ(::chmod(folder.c_str(), c.found), 0);
            break;
        case Kind::fileOnTheWay:
            std::ofstream(dir / "data") << "a file";
            break;
        }
        EXPECT_EQ(PrivateFiles::makeFolder(folder), c.error);
        if (c.mode != 0) {
            EXPECT_EQ(modeOf(folder), c.mode);
        }
        if (c.kind == Kind::missing) {
            EXPECT_EQ(modeOf(folder.parent_path()), 0700u) << "a folder it creates on the way is private too";
        }
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "data" / "Corvel.old")))
            << "nothing was moved aside";
    }
    EXPECT_FALSE(PrivateFiles::makeFolder({})) << "an empty path asks for nothing";
}

// What stands in a private folder's place is never followed or changed: it
// is moved aside, said once, and a real private folder made.
TEST(PrivateFiles, ALinkOrFileInTheFoldersPlaceIsMovedAsideNotFollowed)
{
    enum class Kind { linkToFolder, danglingLink, file, fifo };
    struct Case {
        const char* name;
        Kind kind;
        std::string found; // the report's words
    };
    test::TempDir dir;
    const fs::path users = dir / "mine";
    const Case cases[] = {
        {"a link to a folder of the user's", Kind::linkToFolder, "a link to " + users.string()},
        {"a dangling link", Kind::danglingLink, "a dangling link to nowhere"},
        {"a file", Kind::file, "a file"},
        {"a FIFO", Kind::fifo, "something that is no folder"},
    };
    std::vector<PrivateFiles::MovedAside> reported;
    PrivateFiles::setMovedAsideReport(
        [&](const PrivateFiles::MovedAside& moved) { reported.push_back(moved); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported.clear();
        fs::remove_all(dir / "run");
        fs::remove_all(users);
        fs::create_directories(dir / "run");
        fs::create_directory(users);
        std::ofstream(users / "notes.txt") << "the user's";
        ASSERT_EQ(::chmod(users.c_str(), 0755), 0);
        const fs::path folder = dir / "run" / "Corvel";
        switch (c.kind) {
        case Kind::linkToFolder:
            fs::create_directory_symlink(users, folder);
            break;
        case Kind::danglingLink:
            fs::create_symlink("nowhere", folder);
            break;
        case Kind::file:
            std::ofstream(folder) << "a file";
            break;
        case Kind::fifo:
            ASSERT_EQ(::mkfifo(folder.c_str(), 0600), 0);
            break;
        }
        const fs::file_type kind = fs::symlink_status(folder).type();

        EXPECT_FALSE(PrivateFiles::makeFolder(folder));
        EXPECT_EQ(fs::symlink_status(folder).type(), fs::file_type::directory) << "a real folder now";
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_EQ(modeOf(users), 0755u) << "the user's folder is not changed";
        EXPECT_EQ(std::distance(fs::directory_iterator(users), fs::directory_iterator()), 1);
        const fs::path aside = dir / "run" / "Corvel.old";
        EXPECT_EQ(fs::symlink_status(aside).type(), kind) << "moved as it was, a link as a link";
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(reported[0].from, folder);
        EXPECT_EQ(reported[0].to, aside);
        EXPECT_EQ(reported[0].found, c.found);
        EXPECT_EQ(PrivateFiles::describe(reported[0]),
                  folder.string() + " held " + c.found + " instead of a folder; it was moved to " +
                      aside.string() + " and a private folder made in its place");

        // Made again: the folder is kept and nothing more is said.
        EXPECT_FALSE(PrivateFiles::makeFolder(folder));
        EXPECT_EQ(reported.size(), 1u);
    }

    // A second one put in its place later goes beside the first, replacing nothing.
    fs::remove_all(dir / "run" / "Corvel");
    std::ofstream(dir / "run" / "Corvel") << "a second file";
    EXPECT_FALSE(PrivateFiles::makeFolder(dir / "run" / "Corvel"));
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "run" / "Corvel.old")));
    EXPECT_TRUE(fs::is_regular_file(dir / "run" / "Corvel.old-2"));
    PrivateFiles::setMovedAsideReport({});
}

TEST(PrivateFiles, FilesLoseOthersPermissionsOnly)
{
    struct Case {
        const char* name;
        mode_t found;
        mode_t mode;
    };
    const Case cases[] = {
        {"readable by everyone", 0644, 0600},
        {"writable by everyone", 0666, 0600},
        {"already private", 0600, 0600},
        {"read-only for its owner stays so", 0444, 0400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path file = dir / "instance.lock";
        std::ofstream(file) << "";
        ASSERT_EQ(::chmod(file.c_str(), c.found), 0);
        fs::create_symlink("instance.lock", dir / "link");
        EXPECT_FALSE(PrivateFiles::tighten(dir / "link")) << "a link leads to its file";
        EXPECT_EQ(modeOf(file), c.mode);
    }
    test::TempDir dir;
    EXPECT_EQ(PrivateFiles::tighten(dir / "missing"), std::errc::no_such_file_or_directory);
    // A link may lead to a device; a FIFO stands in for one here.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::chmod((dir / "fifo").c_str(), 0666), 0);
    fs::create_symlink("fifo", dir / "settings.json");
    EXPECT_EQ(PrivateFiles::tighten(dir / "settings.json"), FileError::notRegularFile);
    EXPECT_EQ(modeOf(dir / "fifo"), 0666u);
    EXPECT_EQ(PrivateFiles::tighten(dir.path()), FileError::notRegularFile) << "folders go through makeFolder";
}

TEST(PrivateFiles, AnotherUsersFolderOrFileIsRefusedUnchanged)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can give a test folder to another user";
    test::TempDir dir;
    const fs::path folder = dir / "Corvel";
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const fs::path file = folder / "instance.sock";
    std::ofstream(file) << "";
    ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
    ASSERT_EQ(::chown(file.c_str(), otherUser, otherUser), 0);
    ASSERT_EQ(::chown(folder.c_str(), otherUser, otherUser), 0);

    EXPECT_EQ(PrivateFiles::makeFolder(folder), FileError::notOwned);
    EXPECT_EQ(modeOf(folder), 0777u);
    EXPECT_EQ(PrivateFiles::tighten(file), FileError::notOwned);
    EXPECT_EQ(modeOf(file), 0666u);
    EXPECT_EQ(make_error_code(FileError::notOwned).message(), "Owned by another user");
}

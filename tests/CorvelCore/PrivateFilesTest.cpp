#include <CorvelCore/PrivateFiles.h>

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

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
    enum class Kind { missing, existing, fileInTheWay, fileOnTheWay };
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
        {"readable by others", Kind::existing, 0755, {}, 0700},
        {"already private", Kind::existing, 0700, {}, 0700},
        {"read-only for its owner stays so", Kind::existing, 0550, {}, 0500},
        {"shared with the sticky bit, like /tmp", Kind::existing, 01777, FileError::sharedFolder, 01777},
        {"a file in its place", Kind::fileInTheWay, 0, std::make_error_code(std::errc::not_a_directory), 0},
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
        case Kind::fileInTheWay:
            fs::create_directories(folder.parent_path());
            std::ofstream(folder) << "a file";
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
        if (c.kind == Kind::fileInTheWay) {
            EXPECT_TRUE(fs::is_regular_file(folder));
        }
    }
    EXPECT_FALSE(PrivateFiles::makeFolder({})) << "an empty path asks for nothing";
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

#include <CorvelCore/FolderRemover.h>
#include <CorvelCore/PrivateFiles.h>

#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <variant>
#include <vector>

using namespace corvel;
using namespace std::chrono_literals;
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

// A folder of the app's in the runtime folder: what stands in its place is
// never followed or changed; it is moved aside, said once, and a real private
// folder made.
TEST(PrivateFiles, WhatStandsInARuntimeFoldersPlaceIsMovedAsideNotFollowed)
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
    std::vector<PrivateFiles::FolderNote> reported;
    PrivateFiles::setReport([&](const PrivateFiles::FolderNote& note) { reported.push_back(note); });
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

        EXPECT_FALSE(PrivateFiles::makeRuntimeFolder(folder));
        EXPECT_EQ(fs::symlink_status(folder).type(), fs::file_type::directory) << "a real folder now";
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_TRUE(fs::is_empty(folder));
        EXPECT_EQ(modeOf(users), 0755u) << "the user's folder is not changed";
        EXPECT_EQ(std::distance(fs::directory_iterator(users), fs::directory_iterator()), 1);
        const fs::path aside = dir / "run" / "Corvel.old";
        EXPECT_EQ(fs::symlink_status(aside).type(), kind) << "moved as it was, a link as a link";
        ASSERT_EQ(reported.size(), 1u);
        const auto* moved = std::get_if<PrivateFiles::MovedAside>(&reported[0]);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->from, folder);
        EXPECT_EQ(moved->to, aside);
        EXPECT_EQ(moved->found, c.found);
        EXPECT_TRUE(moved->removed.empty());
        EXPECT_EQ(PrivateFiles::describe(reported[0]),
                  folder.string() + " held " + c.found + " instead of a folder; it was moved to " +
                      aside.string() + " and a private folder made in its place");

        // Made again: the folder is kept and nothing more is said.
        EXPECT_FALSE(PrivateFiles::makeRuntimeFolder(folder));
        EXPECT_EQ(reported.size(), 1u);
    }

    // A second one put in its place later goes beside the first, replacing nothing.
    fs::remove_all(dir / "run" / "Corvel");
    std::ofstream(dir / "run" / "Corvel") << "a second file";
    EXPECT_FALSE(PrivateFiles::makeRuntimeFolder(dir / "run" / "Corvel"));
    EXPECT_TRUE(fs::exists(fs::symlink_status(dir / "run" / "Corvel.old")));
    EXPECT_TRUE(fs::is_regular_file(dir / "run" / "Corvel.old-2"));
    PrivateFiles::setReport({});
}

// Regression: a program that put a link in the runtime folder's place 101
// times used up every aside name, and from then on no folder (and no
// socket) was ever made again. The oldest goes instead, as the entry it is:
// a folder is renamed out of the way and removed on a thread of its own.
TEST(PrivateFiles, WhenEveryAsideNameIsTakenTheOldestMakesRoom)
{
    test::TempDir dir;
    const fs::path run = dir / "run";
    const fs::path folder = run / "Corvel";
    const fs::path users = dir / "mine";
    fs::create_directories(run);
    fs::create_directories(users / "inside");
    std::ofstream(users / "inside" / "kept.txt") << "the user's";
    std::vector<PrivateFiles::FolderNote> reported;
    PrivateFiles::setReport([&](const PrivateFiles::FolderNote& note) { reported.push_back(note); });

    // The first one moved aside is a folder the app made, holding a link out
    // and a folder its owner may not open; then links fill every other name.
    ASSERT_FALSE(PrivateFiles::makeRuntimeFolder(folder));
    fs::create_directory_symlink(users, folder / "out");
    fs::create_directories(folder / "locked" / "deeper");
    std::ofstream(folder / "locked" / "deeper" / "f") << "x";
    ASSERT_EQ(::chmod((folder / "locked").c_str(), 0), 0);
    fs::rename(folder, run / "Corvel.old");
    for (int n = 2; n <= 100; ++n)
        fs::create_directory_symlink(users, run / ("Corvel.old-" + std::to_string(n)));
    // The file system's clock moves in ticks of a few milliseconds: the next
    // one moved aside is then seen as newer than all of these.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    fs::create_directory_symlink(users, folder);

    EXPECT_FALSE(PrivateFiles::makeRuntimeFolder(folder));
    EXPECT_EQ(fs::symlink_status(folder).type(), fs::file_type::directory);
    EXPECT_EQ(modeOf(folder), 0700u);
    ASSERT_EQ(reported.size(), 1u);
    const auto* moved = std::get_if<PrivateFiles::MovedAside>(&reported[0]);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->removed, run / "Corvel.old") << "the one moved aside longest ago";
    EXPECT_EQ(moved->removedFound, "a folder");
    EXPECT_EQ(moved->removing, run / "Corvel.removing-1");
    EXPECT_EQ(moved->to, run / "Corvel.old") << "the new one takes the name made free";
    EXPECT_TRUE(fs::is_symlink(run / "Corvel.old"));
    EXPECT_EQ(PrivateFiles::describe(reported[0]),
              folder.string() + " held a link to " + users.string() + " instead of a folder; it was moved to " +
                  (run / "Corvel.old").string() + " and a private folder made in its place; to make room, " +
                  (run / "Corvel.old").string() + " (a folder, the oldest moved aside) was renamed to " +
                  (run / "Corvel.removing-1").string() + ", where it is being removed");
    ASSERT_TRUE(PrivateFiles::removalsEnded(10s));
    EXPECT_FALSE(fs::exists(fs::symlink_status(run / "Corvel.removing-1"))) << "removed, everything in it";
    std::ifstream kept(users / "inside" / "kept.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "the user's")
        << "the link inside the removed folder was not followed";

    // And again: the next oldest goes, a link as a link.
    fs::remove_all(folder);
    fs::create_symlink("nowhere", folder);
    reported.clear();
    EXPECT_FALSE(PrivateFiles::makeRuntimeFolder(folder));
    ASSERT_EQ(reported.size(), 1u);
    moved = std::get_if<PrivateFiles::MovedAside>(&reported[0]);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->removed, run / "Corvel.old-2");
    EXPECT_EQ(moved->removedFound, "a link to " + users.string());
    EXPECT_TRUE(moved->removing.empty()) << "a link is removed at once";
    EXPECT_EQ(PrivateFiles::describe(reported[0]),
              folder.string() + " held a dangling link to nowhere instead of a folder; it was moved to " +
                  (run / "Corvel.old-2").string() + " and a private folder made in its place; to make room, " +
                  (run / "Corvel.old-2").string() + " (a link to " + users.string() +
                  ", the oldest moved aside) was removed");
    EXPECT_TRUE(fs::is_directory(users / "inside"));
    EXPECT_EQ(std::distance(fs::directory_iterator(run), fs::directory_iterator()), 101)
        << "the folder and its hundred aside names, no more";
    PrivateFiles::setReport({});
}

namespace {

// How deep the chain of folders under `top` goes.
int depthOf(const fs::path& top)
{
    int depth = 0;
    for (UniqueFD at(::open(top.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
         at && (at = UniqueFD(::openat(at.get(), "d", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));)
        ++depth;
    return depth;
}

std::size_t entriesIn(const fs::path& folder)
{
    return std::size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// A runtime folder's place on a tmpfs, as the session's is, and a folder of
// the user's that links put there lead to.
struct RuntimePlace {
    RuntimePlace() { fs::create_directories(users); }
    std::unique_ptr<test::TempDir> scratch = test::tmpfsDir();
    fs::path run = *scratch / "run";
    fs::path folder = run / "Corvel";
    fs::path users = *scratch / "mine";
};

// The aside name `n` of `folder`, as makeRuntimeFolder names them.
fs::path asideOf(const fs::path& folder, int n)
{
    return folder.string() + (n == 1 ? std::string(".old") : ".old-" + std::to_string(n));
}

} // namespace

// Regression: the oldest entry aside was removed on the caller's thread (the
// app's GUI thread, kept 1-2 s by a folder of 100,000 files), and one deeper
// than the removal goes could never be removed, so with every aside name
// taken by such no folder was made again. Its name is now freed at once by a
// rename, whatever it holds, and the removal happens on a thread of its own.
TEST(PrivateFiles, MakingRoomNeverWaitsForWhatTheOldestHolds)
{
    enum class Kind { manyFiles, deep };
    struct Case {
        const char* name;
        Kind kind;
        bool goes; // removed in the end, or left out of the way
    };
    const Case cases[] = {
        {"a folder of 5,000 files", Kind::manyFiles, true},
        {"a folder 100 deep, past the bound of the removal", Kind::deep, false},
    };
    std::vector<PrivateFiles::FolderNote> reported;
    PrivateFiles::setReport([&](const PrivateFiles::FolderNote& note) { reported.push_back(note); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported.clear();
        const RuntimePlace place;
        const fs::path& run = place.run;
        const fs::path& folder = place.folder;
        const fs::path& users = place.users;
        const fs::path oldest = run / "Corvel.old";
        fs::create_directories(oldest);
        if (c.kind == Kind::manyFiles) {
            for (int i = 0; i < 5000; ++i)
                std::ofstream(oldest / ("f" + std::to_string(i)));
        } else {
            ASSERT_TRUE(test::makeDeep(oldest, 100));
        }
        for (int n = 2; n <= PrivateFiles::asideNames; ++n)
            fs::create_directory_symlink(users, asideOf(folder, n));
        std::this_thread::sleep_for(std::chrono::milliseconds(20)); // see WhenEveryAsideNameIsTakenTheOldestMakesRoom
        fs::create_directory_symlink(users, folder);

        // Held back, the removal cannot have begun: the call returns without it.
        PrivateFiles::holdRemovals(true);
        const std::error_code made = PrivateFiles::makeRuntimeFolder(folder);
        const fs::path removing = run / "Corvel.removing-1";
        const bool whole = c.kind == Kind::manyFiles ? fs::is_directory(removing) && entriesIn(removing) == 5000
                                                     : depthOf(removing) == 100;
        PrivateFiles::holdRemovals(false);
        EXPECT_FALSE(made);
        EXPECT_EQ(fs::symlink_status(folder).type(), fs::file_type::directory);
        EXPECT_TRUE(fs::is_symlink(oldest)) << "its name freed at once, and taken by the link";
        EXPECT_TRUE(whole) << "renamed out of the way as it was, nothing removed yet";
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_EQ(PrivateFiles::describe(reported[0]),
                  folder.string() + " held a link to " + users.string() + " instead of a folder; it was moved to " +
                      oldest.string() + " and a private folder made in its place; to make room, " +
                      oldest.string() + " (a folder, the oldest moved aside) was renamed to " + removing.string() +
                      ", where it is being removed");

        ASSERT_TRUE(PrivateFiles::removalsEnded(20s));
        EXPECT_EQ(fs::exists(fs::symlink_status(removing)), !c.goes);
        if (!c.goes) {
            EXPECT_EQ(depthOf(removing), 100) << "left out of the way as it was";
        }
        EXPECT_TRUE(fs::is_empty(users));
    }
    PrivateFiles::setReport({});
}

// Every aside name taken by folders too deep to remove, and links put in the
// folder's place again and again: each time the oldest goes out of the way
// under a removal name and the folder is made. With every removal name taken
// as well, nothing is moved or walked, and the call says so.
TEST(PrivateFiles, WhatCannotBeRemovedStaysOutOfTheWayUpToItsBound)
{
    const RuntimePlace place;
    const fs::path& run = place.run;
    const fs::path& folder = place.folder;
    const fs::path& users = place.users;
    for (int n = 1; n <= PrivateFiles::asideNames; ++n)
        ASSERT_TRUE(test::makeDeep(asideOf(folder, n), 100));
    PrivateFiles::setReport([](const PrivateFiles::FolderNote&) {});

    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        fs::remove_all(folder);
        fs::create_directory_symlink(users, folder);
        EXPECT_FALSE(PrivateFiles::makeRuntimeFolder(folder));
        EXPECT_EQ(fs::symlink_status(folder).type(), fs::file_type::directory);
        EXPECT_EQ(depthOf(run / ("Corvel.removing-" + std::to_string(round))), 100);
    }
    ASSERT_TRUE(PrivateFiles::removalsEnded(20s));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(depthOf(run / ("Corvel.removing-" + std::to_string(n))), 100) << "still there, out of the way";

    // Every removal name taken.
    for (int n = 4; n <= PrivateFiles::removalNames; ++n)
        std::ofstream(run / ("Corvel.removing-" + std::to_string(n))) << "in the way";
    fs::remove_all(folder);
    fs::create_directory_symlink(users, folder);
    const std::size_t before = entriesIn(run);
    EXPECT_EQ(PrivateFiles::makeRuntimeFolder(folder), std::errc::file_exists);
    EXPECT_TRUE(fs::is_symlink(folder)) << "left where it is";
    EXPECT_EQ(entriesIn(run), before);
    EXPECT_EQ(entriesIn(run), std::size_t(1 + PrivateFiles::asideNames + PrivateFiles::removalNames))
        << "the folder's place, its aside names and its removal names, no more";
    EXPECT_TRUE(fs::is_empty(users));

    // Once one is cleared away, the folder is made again.
    fs::remove(run / "Corvel.removing-50");
    EXPECT_FALSE(PrivateFiles::makeRuntimeFolder(folder));
    EXPECT_EQ(fs::symlink_status(folder).type(), fs::file_type::directory);
    ASSERT_TRUE(PrivateFiles::removalsEnded(20s));
    PrivateFiles::setReport({});
}

// Regression: an entry left under a removal name (the app quit while it was
// being removed, or it was past the bounds) stayed for good, so every quit
// mid-removal used a name up. The next run that makes the folder takes them
// up on the removals' thread, within the same bounds, never through a link.
TEST(PrivateFiles, LeftoversOfAnEarlierRunAreTakenUpInTheBackground)
{
    const RuntimePlace place;
    const fs::path& run = place.run;
    const fs::path& folder = place.folder;
    const fs::path& users = place.users;
    std::ofstream(users / "notes.txt") << "the user's";
    const auto leftover = [&](int n) { return run / ("Corvel.removing-" + std::to_string(n)); };
    // Many entries, some of them in folders below.
    const fs::path many = leftover(3);
    for (int d = 0; d < 10; ++d) {
        fs::create_directories(many / ("sub" + std::to_string(d)));
        for (int i = 0; i < 300; ++i)
            std::ofstream(many / ("sub" + std::to_string(d)) / ("f" + std::to_string(i)));
    }
    fs::create_directory_symlink(users, leftover(5));
    fs::create_directory_symlink(users, many / "sub0" / "out");
    ASSERT_TRUE(test::makeDeep(leftover(7), 100));
    ASSERT_TRUE(test::makeDeep(leftover(9), PrivateFiles::removalDepth - 1)); // the bound's depth, itself counted
    std::ofstream(leftover(100)) << "the last name";
    // Not removal names of this folder.
    std::ofstream(leftover(101)) << "past the names";
    std::ofstream(run / "Other.removing-1") << "another folder's";
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        fs::create_directory(leftover(11));
        std::ofstream(leftover(11) / "theirs") << "another user's";
        ASSERT_EQ(::lchown(leftover(11).c_str(), otherUser, otherUser), 0);
    }

    PrivateFiles::holdRemovals(true);
    EXPECT_FALSE(PrivateFiles::makeRuntimeFolder(folder));
    const bool untouched = entriesIn(many) == 10 && fs::is_symlink(leftover(5)) && fs::exists(leftover(100));
    PrivateFiles::holdRemovals(false);
    EXPECT_TRUE(untouched) << "the call returned before anything was removed";
    ASSERT_TRUE(PrivateFiles::removalsEnded(20s));

    EXPECT_FALSE(fs::exists(fs::symlink_status(many))) << "every entry removed";
    EXPECT_FALSE(fs::exists(fs::symlink_status(leftover(5)))) << "the link unlinked";
    EXPECT_FALSE(fs::exists(fs::symlink_status(leftover(9)))) << "as deep as the bound goes";
    EXPECT_FALSE(fs::exists(fs::symlink_status(leftover(100))));
    EXPECT_EQ(depthOf(leftover(7)), 100) << "past the bound: left as it was, out of the way";
    EXPECT_TRUE(fs::exists(leftover(101)));
    EXPECT_TRUE(fs::exists(run / "Other.removing-1"));
    if (asRoot) {
        EXPECT_TRUE(fs::exists(leftover(11) / "theirs")) << "another user's is left alone";
    }
    std::vector<std::string> inUsers;
    for (const auto& entry : fs::directory_iterator(users))
        inUsers.push_back(entry.path().filename().string());
    EXPECT_EQ(inUsers, std::vector<std::string>{"notes.txt"}) << "nothing followed into the user's folder";

    // Once a process: a later make walks none of them again.
    std::ofstream(leftover(3)) << "left by this run";
    EXPECT_FALSE(PrivateFiles::makeRuntimeFolder(folder));
    ASSERT_TRUE(PrivateFiles::removalsEnded(20s));
    EXPECT_TRUE(fs::exists(leftover(3)));
}

TEST(FolderRemover, RemovesWithinItsBoundsNeverFollowingALink)
{
    enum class Kind { file, linkToFolder, files, deep };
    struct Case {
        const char* name;
        Kind kind;
        int count; // files, or folders below the entry
        FolderRemover::Bounds bounds;
        int error; // 0 when it goes
    };
    const Case cases[] = {
        {"a file", Kind::file, 0, {0, 1}, 0},
        {"a link to a folder: the link only", Kind::linkToFolder, 0, {0, 1}, 0},
        {"20 files with room for them and their folder", Kind::files, 20, {1, 21}, 0},
        {"20 files past the entries", Kind::files, 20, {1, 20}, EFBIG},
        {"5 folders deep, as deep as the bound", Kind::deep, 4, {5, 100}, 0},
        {"6 folders deep, past the bound", Kind::deep, 5, {5, 100}, ELOOP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path users = dir / "mine";
        fs::create_directories(users / "inside");
        std::ofstream(users / "inside" / "kept.txt") << "the user's";
        const fs::path entry = dir / "going";
        switch (c.kind) {
        case Kind::file:
            std::ofstream(entry) << "x";
            break;
        case Kind::linkToFolder:
            fs::create_directory_symlink(users, entry);
            break;
        case Kind::files:
            fs::create_directory(entry);
            for (int i = 0; i < c.count; ++i)
                std::ofstream(entry / ("f" + std::to_string(i)));
            break;
        case Kind::deep:
            ASSERT_TRUE(test::makeDeep(entry, c.count));
            break;
        }
        const UniqueFD parent(::open(dir.path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        errno = 0;
        const bool gone = FolderRemover::remove(parent.get(), "going", c.bounds);
        EXPECT_EQ(gone, c.error == 0);
        EXPECT_EQ(fs::exists(fs::symlink_status(entry)), c.error != 0);
        if (c.error != 0) {
            EXPECT_EQ(errno, c.error);
        }
        if (c.kind == Kind::deep && c.error != 0) {
            EXPECT_EQ(depthOf(entry), c.count) << "nothing removed past the bound";
        }
        EXPECT_TRUE(fs::exists(users / "inside" / "kept.txt"));
    }
}

// A folder of the user's data or settings: a link in its place is the
// user's own (a dotfiles folder, a bigger disk). One to a folder of the
// user's is followed; any other is left as it is, with nothing made in its
// place or at its target, and said once.
TEST(PrivateFiles, ALinkInADataFoldersPlaceIsTheUsersOwn)
{
    enum class Kind { relative, absolute, twoLinks, dangling, toFile, toShared, loop, onTheWayDangling };
    struct Case {
        const char* name;
        Kind kind;
        std::error_code error;
        std::string line; // after "<link> is a link to <target>"; empty when followed
    };
    const Case cases[] = {
        {"relative, into a dotfiles folder", Kind::relative, {}, {}},
        {"absolute, onto another disk", Kind::absolute, {}, {}},
        {"through two links", Kind::twoLinks, {}, {}},
        {"to a disk that is not mounted", Kind::dangling, std::make_error_code(std::errc::no_such_file_or_directory),
         ", which does not exist: nothing is saved there until it does"},
        {"to a file", Kind::toFile, std::make_error_code(std::errc::not_a_directory),
         ", which is no folder: nothing is saved there until it leads to one"},
        {"to a folder users share", Kind::toShared, FileError::sharedFolder,
         ", a folder that users share: nothing is saved there"},
        {"round in a loop", Kind::loop, std::make_error_code(std::errc::too_many_symbolic_link_levels),
         ", which leads round in a loop: nothing is saved there"},
        {"the folder above, to a disk that is not mounted", Kind::onTheWayDangling,
         std::make_error_code(std::errc::no_such_file_or_directory),
         ", which does not exist: nothing is saved there until it does"},
    };
    std::vector<PrivateFiles::FolderNote> reported;
    PrivateFiles::setReport([&](const PrivateFiles::FolderNote& note) { reported.push_back(note); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reported.clear();
        test::TempDir dir;
        const fs::path share = dir / "home/.local/share";
        fs::create_directories(share);
        const fs::path dotfiles = dir / "home/dotfiles/Corvel";
        fs::create_directories(dotfiles);
        std::ofstream(dotfiles / "notes.json") << "the earlier note";
        ASSERT_EQ(::chmod(dotfiles.c_str(), 0755), 0);
        fs::path link = share / "Corvel";
        fs::path asked = link; // the folder makeFolder is asked for
        fs::path target;       // where the link says it leads
        switch (c.kind) {
        case Kind::relative:
            fs::create_directory_symlink("../../dotfiles/Corvel", link);
            target = dotfiles;
            break;
        case Kind::absolute:
            fs::create_directory_symlink(dotfiles, link);
            target = dotfiles;
            break;
        case Kind::twoLinks:
            fs::create_directory_symlink(dotfiles, dir / "home/dotfiles/current");
            fs::create_directory_symlink(dir / "home/dotfiles/current", link);
            target = dir / "home/dotfiles/current";
            break;
        case Kind::dangling:
            target = dir / "mnt/data/Corvel";
            fs::create_directory_symlink(target, link);
            break;
        case Kind::toFile:
            target = dir / "home/dotfiles/a-file";
            std::ofstream(target) << "a file";
            fs::create_symlink(target, link);
            break;
        case Kind::toShared:
            target = dir / "shared";
            fs::create_directory(target);
            ASSERT_EQ(::chmod(target.c_str(), 01777), 0);
            fs::create_directory_symlink(target, link);
            break;
        case Kind::loop:
            target = share / "Loop";
            fs::create_directory_symlink("Loop", link);
            fs::create_directory_symlink("Corvel", target);
            break;
        case Kind::onTheWayDangling:
            target = dir / "mnt/data/Corvel";
            fs::create_directory_symlink(target, link);
            asked = link / "pemble"; // a store's folder inside it
            break;
        }
        const fs::path linkText = fs::read_symlink(link);

        EXPECT_EQ(PrivateFiles::makeFolder(asked), c.error);
        EXPECT_TRUE(fs::is_symlink(link)) << "the link stays where it is";
        EXPECT_EQ(fs::read_symlink(link), linkText) << "and as it was";
        EXPECT_FALSE(fs::exists(fs::symlink_status(share / "Corvel.old"))) << "nothing moved aside";
        if (!c.error) {
            EXPECT_TRUE(reported.empty());
            EXPECT_EQ(modeOf(dotfiles), 0700u) << "the folder it leads to is made private";
            std::ifstream note(link / "notes.json");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(note), {}), "the earlier note");
            EXPECT_FALSE(PrivateFiles::makeFolder(link / "vault")) << "a store's folder inside it";
            EXPECT_TRUE(fs::is_directory(dotfiles / "vault"));
            continue;
        }
        EXPECT_EQ(modeOf(dotfiles), 0755u) << "the user's folder is not changed";
        EXPECT_FALSE(fs::exists(dir / "mnt")) << "nothing made at a missing target";
        if (c.kind == Kind::toShared) {
            EXPECT_TRUE(fs::is_empty(target)) << "nothing made in the shared folder";
            EXPECT_EQ(modeOf(target), 01777u);
        }
        if (c.kind == Kind::toFile) {
            EXPECT_TRUE(fs::is_regular_file(target));
        }
        ASSERT_EQ(reported.size(), 1u);
        const auto* note = std::get_if<PrivateFiles::LinkNotFollowed>(&reported[0]);
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->link, link);
        EXPECT_EQ(note->why, c.error);
        EXPECT_EQ(PrivateFiles::describe(reported[0]), link.string() + " is a link to " + target.string() + c.line);
        // The app's banner says it in the same words; a folder refused on the way is named as it is.
        EXPECT_EQ(PrivateFiles::describeRefused(asked, c.error),
                  asked == link ? PrivateFiles::describe(reported[0])
                                : asked.string() + " cannot be used: " + c.error.message());

        // Said once while it lasts: the stores ask again at every save.
        EXPECT_EQ(PrivateFiles::makeFolder(asked), c.error);
        EXPECT_EQ(reported.size(), 1u);
        // Once the target is back, the folder is used, with everything in it.
        if (c.kind == Kind::dangling) {
            fs::create_directories(target);
            std::ofstream(target / "notes.json") << "on the disk";
            EXPECT_FALSE(PrivateFiles::makeFolder(asked));
            EXPECT_EQ(modeOf(target), 0700u);
            std::ifstream back(link / "notes.json");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), "on the disk");
            // Gone again, it is said again.
            fs::remove_all(dir / "mnt");
            EXPECT_EQ(PrivateFiles::makeFolder(asked), c.error);
            EXPECT_EQ(reported.size(), 2u);
        }
    }

    // A whole ~/.config kept as a link is gone through as it is: the app's
    // folder is made in the folder it leads to, which keeps its mode.
    test::TempDir dir;
    fs::create_directories(dir / "dotfiles/config");
    ASSERT_EQ(::chmod((dir / "dotfiles/config").c_str(), 0755), 0);
    fs::create_directories(dir / "home");
    fs::create_directory_symlink("../dotfiles/config", dir / "home/.config");
    reported.clear();
    EXPECT_FALSE(PrivateFiles::makeFolder(dir / "home/.config/Quelby"));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir / "dotfiles/config/Quelby")));
    EXPECT_EQ(modeOf(dir / "dotfiles/config/Quelby"), 0700u);
    EXPECT_EQ(modeOf(dir / "dotfiles/config"), 0755u);
    EXPECT_TRUE(reported.empty());

    // A file in a data folder's place is nobody's choice of folder: moved aside as before.
    std::ofstream(dir / "Corvel") << "a file";
    reported.clear();
    EXPECT_FALSE(PrivateFiles::makeFolder(dir / "Corvel"));
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(dir / "Corvel")));
    EXPECT_TRUE(fs::is_regular_file(dir / "Corvel.old"));
    EXPECT_EQ(reported.size(), 1u);
    PrivateFiles::setReport({});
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

    // A data folder's link to it is left as it is, and so is another user's
    // link to a folder of this user's.
    std::vector<PrivateFiles::FolderNote> reported;
    PrivateFiles::setReport([&](const PrivateFiles::FolderNote& note) { reported.push_back(note); });
    const fs::path link = dir / "share" / "Corvel";
    fs::create_directories(dir / "share");
    fs::create_directory_symlink(folder, link);
    EXPECT_EQ(PrivateFiles::makeFolder(link / "vault"), FileError::notOwned);
    EXPECT_EQ(modeOf(folder), 0777u);
    EXPECT_FALSE(fs::exists(folder / "vault"));
    EXPECT_TRUE(fs::is_symlink(link));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(PrivateFiles::describe(reported[0]),
              link.string() + " is a link to " + folder.string() + ", a folder of another user's: nothing is saved there");

    const fs::path mine = dir / "mine";
    fs::create_directory(mine);
    ASSERT_EQ(::chmod(mine.c_str(), 0755), 0);
    const fs::path planted = dir / "share" / "Planted";
    fs::create_directory_symlink(mine, planted);
    ASSERT_EQ(::lchown(planted.c_str(), otherUser, otherUser), 0);
    EXPECT_EQ(PrivateFiles::makeFolder(planted), FileError::notOwned);
    EXPECT_EQ(modeOf(mine), 0755u);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(PrivateFiles::describe(reported[1]), planted.string() + " is another user's link to " + mine.string() +
                                                       ": it is not followed, and nothing is saved there");
    PrivateFiles::setReport({});
}

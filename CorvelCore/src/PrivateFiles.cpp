#include "CorvelCore/PrivateFiles.h"
#include "CorvelCore/FolderRemover.h"
#include "CorvelCore/UniqueFD.h"
#include "CorvelCore/WriteHold.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace corvel::PrivateFiles {

namespace {

// Links said not to be followed, remembered so that each is said once while it lasts.
constexpr std::size_t maxRememberedNotes = 64;

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

std::error_code errorOf(std::errc code)
{
    return std::make_error_code(code);
}

// MARK: the report

std::mutex reportLock;
std::function<void(const FolderNote&)>& reportSlot()
{
    static std::function<void(const FolderNote&)> report;
    return report;
}
std::deque<std::string>& saidLinks()
{
    static std::deque<std::string> said;
    return said;
}

void report(const FolderNote& note)
{
    std::function<void(const FolderNote&)> call;
    {
        const std::lock_guard lock(reportLock);
        call = reportSlot();
    }
    if (call)
        call(note);
    else
        std::fprintf(stderr, "%s\n", describe(note).c_str());
}

std::string keyOf(const LinkNotFollowed& link)
{
    return link.link.string() + '\0' + link.leadsTo.string() + '\0' + link.why.category().name() + '\0' +
           std::to_string(link.why.value()) + '\0' + (link.anotherUsersLink ? '1' : '0');
}

// Forgets what was said about the link at `path`; under reportLock.
void dropSaidAbout(const std::filesystem::path& path)
{
    const std::string prefix = path.string() + '\0';
    std::deque<std::string>& said = saidLinks();
    said.erase(std::remove_if(said.begin(), said.end(),
                              [&](const std::string& s) { return s.compare(0, prefix.size(), prefix) == 0; }),
               said.end());
}

// Says why a link is not followed, unless the same was said last time about it.
void reportOnce(const LinkNotFollowed& link)
{
    const std::string key = keyOf(link);
    {
        const std::lock_guard lock(reportLock);
        std::deque<std::string>& said = saidLinks();
        if (std::find(said.begin(), said.end(), key) != said.end())
            return;
        dropSaidAbout(link.link);
        if (said.size() >= maxRememberedNotes)
            said.pop_front();
        said.push_back(key);
    }
    report(link);
}

// The folder at `path` is in use: whatever was said about a link there no longer holds.
void forgetSaid(const std::filesystem::path& path)
{
    const std::lock_guard lock(reportLock);
    dropSaidAbout(path);
}

// MARK: looking at what is there

// The text of the link at `path`, empty when it cannot be read.
std::string linkText(const std::filesystem::path& path)
{
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    target.resize(length > 0 ? std::size_t(length) : 0);
    return target;
}

// Where the link at `path` says it leads, from its own folder.
std::filesystem::path leadsTo(const std::filesystem::path& path)
{
    const std::filesystem::path text = linkText(path);
    return text.is_absolute() ? text.lexically_normal() : (path.parent_path() / text).lexically_normal();
}

// What stands at `path`, in words, without following it.
std::string whatIsAt(const std::filesystem::path& path)
{
    struct stat found {};
    if (::lstat(path.c_str(), &found) != 0)
        return "something that went away";
    if (S_ISLNK(found.st_mode)) {
        struct stat led {};
        const bool leads = ::stat(path.c_str(), &led) == 0;
        return (leads ? "a link to " : "a dangling link to ") + linkText(path);
    }
    if (S_ISREG(found.st_mode))
        return "a file";
    if (S_ISDIR(found.st_mode))
        return "a folder";
    return "something that is no folder";
}

enum class Use {
    ownFolder, // the folder asked for: this user's, made private
    onTheWay,  // a folder above it: only gone through
};

// A sticky folder others may write to is meant for many users, like /tmp;
// making it private would break theirs, and anything made in it is theirs to see.
bool sharedByDesign(const struct stat& status)
{
    return (status.st_mode & S_ISVTX) != 0 && (status.st_mode & 022) != 0;
}

// The folder at `path` opened (through links when `follow`), checked for
// `use` and, for a folder of the app's own, tightened through its
// descriptor, which goes to `opened` when asked for. ELOOP or ENOTDIR when
// something else stands there unfollowed.
std::error_code openChecked(const std::filesystem::path& path, bool follow, Use use, UniqueFD* opened = nullptr)
{
    const int flags = O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
    UniqueFD fd(::open(path.c_str(), O_RDONLY | flags));
    // A folder its owner may not read is still the owner's to change: through
    // the descriptor's own path, as fchmod refuses a descriptor opened for its path only.
    bool pathOnly = false;
    if (!fd && errno == EACCES) {
        fd.reset(::open(path.c_str(), O_PATH | flags));
        pathOnly = true;
    }
    if (!fd)
        return lastError();
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return lastError();
    if (!S_ISDIR(status.st_mode))
        return errorOf(std::errc::not_a_directory);
    if (sharedByDesign(status))
        return FileError::sharedFolder;
    // Root's folders on the way are the system's layout; anyone else's is no place for this user's data.
    if (status.st_uid != ::geteuid() && !(use == Use::onTheWay && status.st_uid == 0))
        return FileError::notOwned;
    if (use == Use::ownFolder && (status.st_mode & 077) != 0) {
        // The folder opened is changed, whatever the path names by now.
        const mode_t mode = status.st_mode & 0700;
        const int changed = pathOnly ? ::chmod(("/proc/self/fd/" + std::to_string(fd.get())).c_str(), mode)
                                     : ::fchmod(fd.get(), mode);
        if (changed != 0)
            return lastError();
    }
    if (opened)
        *opened = std::move(fd);
    return {};
}

// Follows the link at `path` (described by `found`) where it may be
// followed; otherwise says why, once, and leaves it as it is.
std::error_code throughLink(const std::filesystem::path& path, const struct stat& found, Use use)
{
    LinkNotFollowed note{path, {}, {}, false};
    // Only this user (or root) can put a link in this user's folders; one of
    // anyone else's was planted in a folder others may write to.
    if (found.st_uid != ::geteuid() && found.st_uid != 0) {
        note.why = FileError::notOwned;
        note.anotherUsersLink = true;
    } else {
        note.why = openChecked(path, true, use);
    }
    if (!note.why) {
        forgetSaid(path);
        return {};
    }
    note.leadsTo = leadsTo(path);
    reportOnce(note);
    return note.why;
}

// The folders this process's own mkdir made, as they were then.
std::mutex madeLock;
std::map<std::filesystem::path, std::pair<dev_t, ino_t>>& madeFolders()
{
    static std::map<std::filesystem::path, std::pair<dev_t, ino_t>> folders;
    return folders;
}

void noteMade(const std::filesystem::path& folder)
{
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
        return;
    const std::lock_guard guard(madeLock);
    madeFolders().insert_or_assign(folder.lexically_normal(), std::pair{status.st_dev, status.st_ino});
}

// Makes every missing folder of `folder` (itself included) with mode 0700
// and goes through the links on the way where they may be followed.
std::error_code makeWay(const std::filesystem::path& folder)
{
    std::filesystem::path partial;
    for (const auto& component : folder) {
        partial /= component;
        if (component.empty() || component == partial.root_path() || component == ".")
            continue;
        struct stat found {};
        if (::lstat(partial.c_str(), &found) != 0) {
            if (errno != ENOENT)
                return lastError();
            // Made by someone else meanwhile: it is looked at as a folder of the way below.
            if (::mkdir(partial.c_str(), 0700) == 0)
                noteMade(partial);
            else if (errno != EEXIST)
                return lastError();
            continue;
        }
        if (S_ISLNK(found.st_mode)) {
            if (const std::error_code error = throughLink(partial, found, Use::onTheWay))
                return error;
        } else if (!S_ISDIR(found.st_mode)) {
            return errorOf(std::errc::not_a_directory);
        }
    }
    return {};
}

// MARK: making room

// The aside name `n` of `path` (1 is "<name>.old").
std::filesystem::path asideName(const std::filesystem::path& path, int n)
{
    std::filesystem::path aside = path;
    aside += n == 1 ? std::string(".old") : ".old-" + std::to_string(n);
    return aside;
}

// The removal name `n` of `path`, "<name>.removing-<n>".
std::filesystem::path removalName(const std::filesystem::path& path, int n)
{
    std::filesystem::path removal = path;
    removal += ".removing-" + std::to_string(n);
    return removal;
}

// Every aside name of `path` is taken: frees the one moved there longest ago
// (the rename set its change time), or the next when that one cannot go,
// without ever waiting for what it holds. A link is removed at once; anything
// else is renamed to a free removal name beside it (which takes no longer
// for a folder of millions of entries than for an empty one) and removed by
// FolderRemover. EEXIST, with nothing touched, when every removal name is taken.
std::error_code makeRoom(const std::filesystem::path& path, MovedAside& moved)
{
    struct Taken {
        struct timespec changed;
        int n;
        bool link;
    };
    std::vector<Taken> taken;
    for (int n = 1; n <= asideNames; ++n) {
        struct stat found {};
        if (::lstat(asideName(path, n).c_str(), &found) == 0)
            taken.push_back({found.st_ctim, n, S_ISLNK(found.st_mode)});
    }
    std::sort(taken.begin(), taken.end(), [](const Taken& a, const Taken& b) {
        if (a.changed.tv_sec != b.changed.tv_sec)
            return a.changed.tv_sec < b.changed.tv_sec;
        if (a.changed.tv_nsec != b.changed.tv_nsec)
            return a.changed.tv_nsec < b.changed.tv_nsec;
        return a.n < b.n;
    });
    const std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    const UniqueFD parent(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent)
        return lastError();
    std::error_code error = errorOf(std::errc::file_exists);
    for (const Taken& oldest : taken) {
        const std::filesystem::path aside = asideName(path, oldest.n);
        const std::string name = aside.filename().string();
        const std::string found = whatIsAt(aside);
        if (oldest.link) {
            if (::unlinkat(parent.get(), name.c_str(), 0) == 0) {
                moved.removed = aside;
                moved.removedFound = found;
                return {};
            }
            // Gone meanwhile: its name is free all the same.
            if (errno == ENOENT)
                return {};
            error = lastError();
            continue;
        }
        for (int n = 1; n <= removalNames; ++n) {
            const std::filesystem::path removal = removalName(path, n);
            const std::string removalFile = removal.filename().string();
            if (renameNoReplaceAt(parent.get(), name.c_str(), parent.get(), removalFile.c_str()) == 0) {
                moved.removed = aside;
                moved.removedFound = found;
                moved.removing = removal;
                if (UniqueFD held{::fcntl(parent.get(), F_DUPFD_CLOEXEC, 0)})
                    moved.beingRemoved = FolderRemover::removeInBackground(
                        {std::move(held), {removalFile}, {removalDepth, removalEntries}, false});
                return {};
            }
            if (errno == ENOENT)
                return {};
            if (errno != EEXIST) {
                error = lastError();
                break;
            }
            // Every removal name taken: going on would only fill the folder further.
            if (n == removalNames)
                return errorOf(std::errc::file_exists);
        }
    }
    return error;
}

// Runtime folders whose leftovers this process has taken up, the latest last.
constexpr std::size_t maxTakenUp = 64;
std::mutex takenUpLock;
std::deque<std::string>& takenUp()
{
    static std::deque<std::string> folders;
    return folders;
}

// What an earlier run left under the removal names of `folder` (it quit
// mid-removal, or the entry was past the bounds) is removed on the removals'
// thread, within the same bounds, once a process: else each quit would use
// a name up for good. Only the folder of the removals is opened here.
void takeUpLeftovers(const std::filesystem::path& folder)
{
    const std::string key = folder.string();
    {
        const std::lock_guard lock(takenUpLock);
        std::deque<std::string>& folders = takenUp();
        if (std::find(folders.begin(), folders.end(), key) != folders.end())
            return;
        // One forgotten is only looked at again: the bounds hold all the same.
        if (folders.size() >= maxTakenUp)
            folders.pop_front();
        folders.push_back(key);
    }
    const std::filesystem::path parent = folder.parent_path().empty() ? "." : folder.parent_path();
    UniqueFD held(::open(parent.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::vector<std::string> names;
    for (int n = 1; n <= removalNames; ++n)
        names.push_back(removalName(folder, n).filename().string());
    if (held && FolderRemover::removeInBackground(
                    {std::move(held), std::move(names), {removalDepth, removalEntries}, true}))
        return;
    // Not taken now: the next make tries again.
    const std::lock_guard lock(takenUpLock);
    std::deque<std::string>& folders = takenUp();
    folders.erase(std::remove(folders.begin(), folders.end(), key), folders.end());
}

// Moves what stands at `moved.from` aside, making room in the runtime folder when every name is taken.
std::error_code moveAsideMakingRoom(MovedAside& moved)
{
    std::error_code error = moveAside(moved.from, &moved.to);
    if (error != std::errc::file_exists)
        return error;
    if ((error = makeRoom(moved.from, moved)))
        return error;
    return moveAside(moved.from, &moved.to);
}

// MARK: the two kinds of folder

// "a/b/" names the folder b: the last component is the one looked at.
std::filesystem::path named(const std::filesystem::path& given)
{
    return given.has_filename() ? given : given.parent_path();
}

enum class Kind {
    data,    // the user's data or settings: a link in its place is the user's
    runtime, // the app's own in the runtime folder: nothing in its place is followed
};

// Makes the folder `given` names private, by the rule of its kind; the
// folder checked goes to `opened` when asked for.
std::error_code makeKept(const std::filesystem::path& given, Kind kind, UniqueFD* opened = nullptr)
{
    if (given.empty())
        return {};
    if (WriteHold::held(given))
        return errorOf(std::errc::read_only_file_system);
    const std::filesystem::path folder = named(given);
    if (folder.has_parent_path() && folder.parent_path() != folder)
        if (const std::error_code error = makeWay(folder.parent_path()))
            return error;
    bool movedOnce = false;
    // A few looks: what stands there may change between them.
    for (int look = 0; look < 4; ++look) {
        if (::mkdir(folder.c_str(), 0700) == 0) {
            if (kind == Kind::data)
                noteMade(folder);
        } else if (errno != EEXIST) {
            return lastError();
        }
        struct stat found {};
        if (::lstat(folder.c_str(), &found) != 0) {
            if (errno == ENOENT)
                continue;
            return lastError();
        }
        if (S_ISLNK(found.st_mode) && kind == Kind::data)
            return throughLink(folder, found, Use::ownFolder);
        if (S_ISDIR(found.st_mode)) {
            const std::error_code error = openChecked(folder, false, Use::ownFolder, opened);
            if (error == std::errc::too_many_symbolic_link_levels || error == std::errc::not_a_directory)
                continue;
            if (!error)
                forgetSaid(folder);
            if (!error && kind == Kind::runtime)
                takeUpLeftovers(folder);
            return error;
        }
        // A file in the folder's place is nobody's choice of folder, and in the
        // runtime folder a link is not either: following it would change and
        // fill a folder of the user's (or anyone's). It goes aside instead,
        // once (something put back at once is refused); the runtime folder,
        // the app's own, makes room when every name is taken.
        if (movedOnce)
            break;
        MovedAside moved{folder, {}, whatIsAt(folder), {}, {}, {}, false};
        if (const std::error_code error =
                kind == Kind::runtime ? moveAsideMakingRoom(moved) : moveAside(folder, &moved.to))
            return error;
        movedOnce = true;
        report(moved);
    }
    return errorOf(std::errc::not_a_directory);
}

} // namespace

std::error_code createMissing(const std::filesystem::path& folder)
{
    if (folder.empty())
        return {};
    if (WriteHold::held(folder))
        return errorOf(std::errc::read_only_file_system);
    std::filesystem::path partial;
    for (const auto& component : folder) {
        partial /= component;
        if (component.empty() || component == partial.root_path())
            continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return lastError();
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        return lastError();
    if (!S_ISDIR(status.st_mode))
        return errorOf(std::errc::not_a_directory);
    return {};
}

std::error_code makeFolder(const std::filesystem::path& folder)
{
    return makeKept(folder, Kind::data);
}

std::error_code checkLink(const std::filesystem::path& path)
{
    struct stat found {};
    if (::lstat(path.c_str(), &found) != 0)
        return lastError();
    if (!S_ISLNK(found.st_mode))
        return errorOf(std::errc::invalid_argument);
    return throughLink(path, found, Use::ownFolder);
}

std::error_code makeRuntimeFolder(const std::filesystem::path& folder)
{
    return makeKept(folder, Kind::runtime);
}

std::error_code openRuntimeFolder(const std::filesystem::path& folder, UniqueFD& opened)
{
    opened.reset();
    if (folder.empty())
        return errorOf(std::errc::no_such_file_or_directory);
    return makeKept(folder, Kind::runtime, &opened);
}

std::error_code makeRuntimeFolder(const std::filesystem::path& runtime, const std::string& name)
{
    if (const std::error_code error = makeKept(runtime, Kind::runtime))
        return error;
    return makeKept(runtime / name, Kind::runtime);
}

std::error_code tighten(const std::filesystem::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return lastError();
    // A link may lead anywhere, /dev/null included: only files and sockets are ours to change.
    if (!S_ISREG(status.st_mode) && !S_ISSOCK(status.st_mode))
        return FileError::notRegularFile;
    if (status.st_uid != ::geteuid())
        return FileError::notOwned;
    if ((status.st_mode & 077) != 0 && ::chmod(path.c_str(), status.st_mode & 0700) != 0)
        return lastError();
    return {};
}

std::optional<std::pair<dev_t, ino_t>> madeByThisProcess(const std::filesystem::path& folder)
{
    const std::lock_guard guard(madeLock);
    const auto found = madeFolders().find(folder.lexically_normal());
    if (found == madeFolders().end())
        return std::nullopt;
    return found->second;
}

int renameNoReplace(const char* from, const char* to)
{
    return renameNoReplaceAt(AT_FDCWD, from, AT_FDCWD, to);
}

int renameNoReplaceAt(int fromFolder, const char* from, int toFolder, const char* to)
{
    if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without RENAME_NOREPLACE: link(2) refuses an existing name too.
    if (::linkat(fromFolder, from, toFolder, to, 0) != 0)
        return -1;
    if (::unlinkat(fromFolder, from, 0) != 0) {
        const int error = errno;
        ::unlinkat(toFolder, to, 0);
        errno = error;
        return -1;
    }
    return 0;
}

std::error_code moveAside(const std::filesystem::path& path, std::filesystem::path* movedTo)
{
    for (int n = 1; n <= asideNames; ++n) {
        const std::filesystem::path aside = asideName(path, n);
        if (renameNoReplace(path.c_str(), aside.c_str()) == 0) {
            if (movedTo)
                *movedTo = aside;
            return {};
        }
        if (errno != EEXIST)
            return lastError();
    }
    return errorOf(std::errc::file_exists);
}

std::string describe(const MovedAside& moved)
{
    std::string line = moved.from.string() + " held " + moved.found + " instead of a folder; it was moved to " +
                       moved.to.string() + " and a private folder made in its place";
    if (moved.removed.empty())
        return line;
    line += "; to make room, " + moved.removed.string() + " (" + moved.removedFound + ", the oldest moved aside) ";
    if (moved.removing.empty())
        return line + "was removed";
    return line + "was renamed to " + moved.removing.string() +
           (moved.beingRemoved ? ", where it is being removed" : ", where it stays out of the way");
}

std::string describe(const LinkNotFollowed& link)
{
    const std::string what = link.link.string() + " is " + (link.anotherUsersLink ? "another user's link" : "a link") +
                             " to " + link.leadsTo.string();
    if (link.anotherUsersLink)
        return what + ": it is not followed, and nothing is saved there";
    if (link.why == std::errc::no_such_file_or_directory)
        return what + ", which does not exist: nothing is saved there until it does";
    if (link.why == std::errc::not_a_directory)
        return what + ", which is no folder: nothing is saved there until it leads to one";
    if (link.why == FileError::notOwned)
        return what + ", a folder of another user's: nothing is saved there";
    if (link.why == FileError::sharedFolder)
        return what + ", a folder that users share: nothing is saved there";
    if (link.why == std::errc::too_many_symbolic_link_levels)
        return what + ", which leads round in a loop: nothing is saved there";
    return what + ", which cannot be used (" + link.why.message() + "): nothing is saved there";
}

std::string describe(const FolderNote& note)
{
    return std::visit([](const auto& each) { return describe(each); }, note);
}

std::string describeRefused(const std::filesystem::path& folder, std::error_code why)
{
    const std::filesystem::path path = named(folder);
    struct stat found {};
    if (::lstat(path.c_str(), &found) == 0 && S_ISLNK(found.st_mode))
        return describe(
            LinkNotFollowed{path, leadsTo(path), why, found.st_uid != ::geteuid() && found.st_uid != 0});
    return path.string() + " cannot be used: " + why.message();
}

void setReport(std::function<void(const FolderNote&)> report)
{
    const std::lock_guard lock(reportLock);
    reportSlot() = std::move(report);
    // A new listener hears every link again.
    saidLinks().clear();
}

bool removalsEnded(std::chrono::milliseconds limit)
{
    return FolderRemover::ended(limit);
}

void holdRemovals(bool held)
{
    FolderRemover::hold(held);
}

} // namespace corvel::PrivateFiles

#include "CorvelCore/PrivateFiles.h"
#include "CorvelCore/UniqueFD.h"
#include "CorvelCore/WriteHold.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace corvel::PrivateFiles {

namespace {

constexpr int maxAsideNames = 100;

std::error_code lastError()
{
    return {errno, std::generic_category()};
}

// Drops group and other bits (and set-id bits with them) from what `status` describes.
std::error_code takeAwayOthers(const std::filesystem::path& path, const struct stat& status)
{
    if (status.st_uid != ::geteuid())
        return FileError::notOwned;
    if ((status.st_mode & 077) != 0 && ::chmod(path.c_str(), status.st_mode & 0700) != 0)
        return lastError();
    return {};
}

std::mutex reportLock;
std::function<void(const MovedAside&)>& reportSlot()
{
    static std::function<void(const MovedAside&)> report;
    return report;
}

void report(const MovedAside& moved)
{
    std::function<void(const MovedAside&)> call;
    {
        const std::lock_guard lock(reportLock);
        call = reportSlot();
    }
    if (call)
        call(moved);
    else
        std::fprintf(stderr, "%s\n", describe(moved).c_str());
}

// What stands at `path`, in words, without following it.
std::string whatIsAt(const std::filesystem::path& path)
{
    struct stat found {};
    if (::lstat(path.c_str(), &found) != 0)
        return "something that went away";
    if (S_ISLNK(found.st_mode)) {
        std::string target(4096, '\0');
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        target.resize(length > 0 ? std::size_t(length) : 0);
        struct stat led {};
        const bool leads = ::stat(path.c_str(), &led) == 0;
        return (leads ? "a link to " : "a dangling link to ") + target;
    }
    if (S_ISREG(found.st_mode))
        return "a file";
    return "something that is no folder";
}

// The folder at `folder`, opened without following a link, checked and
// tightened through its descriptor. ELOOP or ENOTDIR when something else
// stands there.
std::error_code tightenOpened(const std::filesystem::path& folder)
{
    const int noFollow = O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    UniqueFD fd(::open(folder.c_str(), O_RDONLY | noFollow));
    // A folder its owner may not read is still the owner's to change: through
    // the descriptor's own path, as fchmod refuses a descriptor opened for its path only.
    bool pathOnly = false;
    if (!fd && errno == EACCES) {
        fd.reset(::open(folder.c_str(), O_PATH | noFollow));
        pathOnly = true;
    }
    if (!fd)
        return lastError();
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0)
        return lastError();
    if (!S_ISDIR(status.st_mode))
        return std::make_error_code(std::errc::not_a_directory);
    // A sticky folder others may write to is meant for many users, like /tmp;
    // making it private would break theirs.
    if ((status.st_mode & S_ISVTX) != 0 && (status.st_mode & 022) != 0)
        return FileError::sharedFolder;
    if (status.st_uid != ::geteuid())
        return FileError::notOwned;
    if ((status.st_mode & 077) == 0)
        return {};
    // The folder opened is changed, whatever the path names by now.
    const mode_t mode = status.st_mode & 0700;
    const int changed = pathOnly ? ::chmod(("/proc/self/fd/" + std::to_string(fd.get())).c_str(), mode)
                                 : ::fchmod(fd.get(), mode);
    return changed == 0 ? std::error_code() : lastError();
}

} // namespace

std::error_code createMissing(const std::filesystem::path& folder)
{
    if (folder.empty())
        return {};
    if (WriteHold::held(folder))
        return std::make_error_code(std::errc::read_only_file_system);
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
        return std::make_error_code(std::errc::not_a_directory);
    return {};
}

std::error_code makeFolder(const std::filesystem::path& given)
{
    if (given.empty())
        return {};
    if (WriteHold::held(given))
        return std::make_error_code(std::errc::read_only_file_system);
    // "a/b/" names the folder b: the last component is the one looked at.
    const std::filesystem::path folder = given.has_filename() ? given : given.parent_path();
    if (folder.has_parent_path() && folder.parent_path() != folder)
        if (const std::error_code error = createMissing(folder.parent_path()))
            return error;
    bool movedOnce = false;
    for (;;) {
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return lastError();
        const std::error_code error = tightenOpened(folder);
        if (error != std::errc::too_many_symbolic_link_levels && error != std::errc::not_a_directory)
            return error;
        // A link or a file in the folder's place: following the link would
        // change and fill a folder of the user's (or anyone's); it goes aside
        // instead, once (something put back at once is refused).
        if (movedOnce)
            return std::make_error_code(std::errc::not_a_directory);
        MovedAside moved{folder, {}, whatIsAt(folder)};
        if (const std::error_code aside = moveAside(folder, &moved.to))
            return aside;
        movedOnce = true;
        report(moved);
    }
}

std::error_code tighten(const std::filesystem::path& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return lastError();
    // A link may lead anywhere, /dev/null included: only files and sockets are ours to change.
    if (!S_ISREG(status.st_mode) && !S_ISSOCK(status.st_mode))
        return FileError::notRegularFile;
    return takeAwayOthers(path, status);
}

int renameNoReplace(const char* from, const char* to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return -1;
    // A file system without RENAME_NOREPLACE: link(2) refuses an existing name too.
    if (::link(from, to) != 0)
        return -1;
    if (::unlink(from) != 0) {
        const int error = errno;
        ::unlink(to);
        errno = error;
        return -1;
    }
    return 0;
}

std::error_code moveAside(const std::filesystem::path& path, std::filesystem::path* movedTo)
{
    for (int n = 1; n <= maxAsideNames; ++n) {
        std::filesystem::path aside = path;
        aside += n == 1 ? std::string(".old") : ".old-" + std::to_string(n);
        if (renameNoReplace(path.c_str(), aside.c_str()) == 0) {
            if (movedTo)
                *movedTo = aside;
            return {};
        }
        if (errno != EEXIST)
            return lastError();
    }
    return std::make_error_code(std::errc::file_exists);
}

std::string describe(const MovedAside& moved)
{
    return moved.from.string() + " held " + moved.found + " instead of a folder; it was moved to " +
           moved.to.string() + " and a private folder made in its place";
}

void setMovedAsideReport(std::function<void(const MovedAside&)> report)
{
    const std::lock_guard lock(reportLock);
    reportSlot() = std::move(report);
}

} // namespace corvel::PrivateFiles

#include "CorvelCore/PrivateFiles.h"
#include "CorvelCore/WriteHold.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace corvel::PrivateFiles {

namespace {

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

std::error_code makeFolder(const std::filesystem::path& folder)
{
    if (folder.empty())
        return {};
    if (WriteHold::held(folder))
        return std::make_error_code(std::errc::read_only_file_system);
    if (const std::error_code error = createMissing(folder))
        return error;
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0)
        return lastError();
    // A sticky folder others may write to is meant for many users, like /tmp;
    // making it private would break theirs.
    if ((status.st_mode & S_ISVTX) != 0 && (status.st_mode & 022) != 0)
        return FileError::sharedFolder;
    return takeAwayOthers(folder, status);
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

} // namespace corvel::PrivateFiles

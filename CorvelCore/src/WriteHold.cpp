/*
 * Keeps a process-wide list of folders and answers whether a path lies under any of them. Folders
 * and queried paths are both made absolute and lexically normalised, so the match is purely
 * textual and does not follow links. One mutex guards the list, so holdUnder and held may run on
 * different threads.
 */
#include "CorvelCore/WriteHold.h"

#include <mutex>

namespace corvel::WriteHold {

namespace {

std::mutex& guard()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<std::filesystem::path>& folders()
{
    static std::vector<std::filesystem::path> list;
    return list;
}

// Compares whole components, so /home/me/p holds /home/me/p/x but not /home/me/pq. Empty
// components, such as a trailing slash leaves, are skipped.
bool inside(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty())
            continue;
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}

} // namespace

void holdUnder(const std::vector<std::filesystem::path>& added)
{
    const std::lock_guard lock(guard());
    for (const std::filesystem::path& folder : added)
        if (std::error_code error; !folder.empty()) {
            // A folder that cannot be made absolute is dropped silently, and the others are still
            // added.
            const std::filesystem::path absolute = std::filesystem::absolute(folder, error);
            if (!error)
                folders().push_back(absolute.lexically_normal());
        }
}

// With no folders registered, or a path that cannot be made absolute, nothing is held.
bool held(const std::filesystem::path& path)
{
    const std::lock_guard lock(guard());
    if (folders().empty())
        return false;
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error)
        return false;
    const std::filesystem::path normal = absolute.lexically_normal();
    for (const std::filesystem::path& folder : folders())
        if (inside(normal, folder))
            return true;
    return false;
}

} // namespace corvel::WriteHold

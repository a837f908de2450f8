/*
 * Remembers, under one mutex, each file whose last save failed and the error it failed with. A
 * warning is logged only when a file joins that list or fails with a different error. A save that
 * succeeds removes the file, so a later failure warns again.
 */
#include "Base/SaveLog.h"

#include "Base/Logging.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <utility>

namespace SaveLog {

namespace {

// The app keeps a few dozen files; more than this in trouble at once forgets the oldest.
constexpr std::size_t maxFiles = 128;

std::mutex lock;
std::deque<std::pair<std::filesystem::path, std::error_code>>& inTrouble()
{
    static std::deque<std::pair<std::filesystem::path, std::error_code>> files;
    return files;
}

} // namespace

void outcome(const std::filesystem::path& file, std::error_code error)
{
    {
        const std::lock_guard guard(lock);
        auto& files = inTrouble();
        const auto found =
            std::find_if(files.begin(), files.end(), [&](const auto& entry) { return entry.first == file; });
        if (!error) {
            if (found != files.end())
                files.erase(found);
            return;
        }
        if (found != files.end()) {
            if (found->second == error)
                return;
            found->second = error;
        } else {
            // Once 128 files are remembered, the one added earliest is dropped first.
            if (files.size() >= maxFiles)
                files.pop_front();
            files.emplace_back(file, error);
        }
    }
    qCWarning(lcStorage, "%s could not be saved: %s", file.c_str(), error.message().c_str());
}

} // namespace SaveLog

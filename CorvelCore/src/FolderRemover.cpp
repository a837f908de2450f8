#include "CorvelCore/FolderRemover.h"

#include <cerrno>
#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace corvel::FolderRemover {

namespace {

// Removes everything in the open folder `folder`, never following a link;
// `budget` is the count of entries still to be removed, at most.
bool emptyFolder(int folder, int depth, int maxDepth, std::size_t& budget);

bool removeEntry(int parent, const char* name, int depth, int maxDepth, std::size_t& budget)
{
    if (budget == 0) {
        errno = EFBIG;
        return false;
    }
    --budget;
    if (::unlinkat(parent, name, 0) == 0)
        return true;
    if (errno != EISDIR && errno != EPERM)
        return false;
    if (depth >= maxDepth) {
        errno = ELOOP;
        return false;
    }
    const UniqueFD held(::openat(parent, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!held)
        return false;
    // A folder of the user's that its owner may not read or write is still
    // the owner's to empty; it is going anyway.
    ::chmod(("/proc/self/fd/" + std::to_string(held.get())).c_str(), 0700);
    const UniqueFD opened(::openat(held.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!opened || !emptyFolder(opened.get(), depth + 1, maxDepth, budget))
        return false;
    return ::unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

bool emptyFolder(int folder, int depth, int maxDepth, std::size_t& budget)
{
    DIR* listing = ::fdopendir(::dup(folder));
    if (listing == nullptr)
        return false;
    bool emptied = true;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (!removeEntry(folder, entry->d_name, depth, maxDepth, budget)) {
            emptied = false;
            break;
        }
    }
    const int error = errno;
    ::closedir(listing);
    errno = error;
    return emptied;
}

// Takes the removals, one at a time on a thread of its own. Made once and
// never destroyed: a thread still at work as the process ends finds it there.
class Remover {
public:
    static Remover& shared()
    {
        static Remover* const remover = new Remover;
        return *remover;
    }

    bool add(Removal removal)
    {
        const std::lock_guard lock(m_lock);
        if (m_waiting.size() >= maxWaiting)
            return false;
        m_waiting.push_back(std::move(removal));
        if (m_running) {
            m_changed.notify_all();
            return true;
        }
        try {
            std::thread([this] { run(); }).detach();
            m_running = true;
            return true;
        } catch (const std::system_error&) {
            // No thread to be had now: nothing waits for one.
            m_waiting.pop_back();
            return false;
        }
    }

    bool waitEnded(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, limit, [this] { return !m_running; });
    }

    void hold(bool held)
    {
        const std::lock_guard lock(m_lock);
        m_held = held;
        m_changed.notify_all();
    }

private:
    void run()
    {
        for (;;) {
            Removal removal;
            {
                std::unique_lock lock(m_lock);
                m_changed.wait(lock, [this] { return !m_held; });
                if (m_waiting.empty()) {
                    m_running = false;
                    m_changed.notify_all();
                    return;
                }
                removal = std::move(m_waiting.front());
                m_waiting.pop_front();
            }
            for (const std::string& name : removal.names) {
                if (removal.foundOnly) {
                    // Only this user's: a name found in the folder may be anyone's.
                    struct stat found {};
                    if (::fstatat(removal.parent.get(), name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0 ||
                        found.st_uid != ::geteuid())
                        continue;
                }
                // What cannot go within the bounds stays where it is, out of the way.
                remove(removal.parent.get(), name.c_str(), removal.bounds);
            }
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Removal> m_waiting;
    bool m_running = false; // a thread takes what waits
    bool m_held = false;
};

} // namespace

bool remove(int parent, const char* name, Bounds bounds)
{
    std::size_t budget = bounds.entries;
    return removeEntry(parent, name, 0, bounds.depth, budget);
}

bool removeInBackground(Removal removal)
{
    return Remover::shared().add(std::move(removal));
}

bool ended(std::chrono::milliseconds limit)
{
    return Remover::shared().waitEnded(limit);
}

void hold(bool held)
{
    Remover::shared().hold(held);
}

} // namespace corvel::FolderRemover

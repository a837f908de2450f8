#pragma once

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace corvel::test {

// Makes a FIFO at `path` and keeps a reader that blocks on it from hanging the
// test run: when the guarded code has not finished within `limit`, the FIFO's
// writing end is opened and closed (waking a blocked open or read with an end
// of file) until it has, and fired() tells the test to fail.
class FifoWatchdog {
public:
    explicit FifoWatchdog(std::filesystem::path path,
                          std::chrono::milliseconds limit = std::chrono::seconds(5))
        : m_path(std::move(path))
    {
        m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
        m_thread = std::thread([this, limit] {
            std::unique_lock lock(m_mutex);
            if (m_changed.wait_for(lock, limit, [this] { return m_done; }))
                return;
            m_fired = true;
            while (!m_done) {
                lock.unlock();
                const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
                lock.lock();
                m_changed.wait_for(lock, std::chrono::milliseconds(10), [this] { return m_done; });
            }
        });
    }
    ~FifoWatchdog() { finish(); }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    // True when the FIFO was made.
    bool made() const { return m_made; }

    // Ends the watch; true when the guarded code had to be woken.
    bool finish()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    std::filesystem::path m_path;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    bool m_fired = false;
    bool m_made = false;
    std::thread m_thread;
};

} // namespace corvel::test

#pragma once

#include <CorvelCore/AtomicFile.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

namespace corvel::test {

// While it lives, every synced write the process makes through the file
// layer's own calls waits `delay` first, as it does on a disk busy with
// another program's writeback; it counts the syncs, and those made on the
// thread that made it (the GUI thread of a test). One at a time.
class SlowDisk {
public:
    explicit SlowDisk(std::chrono::milliseconds delay = std::chrono::milliseconds(300))
        : m_scope(slowed(delay))
    {}

    int syncs() const { return s_syncs.load(); }
    int syncsHere() const { return s_here.load(); }

private:
    static AtomicFile::SystemCalls slowed(std::chrono::milliseconds delay)
    {
        s_delay = delay;
        s_owner = std::this_thread::get_id();
        s_syncs = 0;
        s_here = 0;
        AtomicFile::SystemCalls calls = AtomicFile::systemCalls();
        calls.fsync = [](int fd) {
            ++s_syncs;
            if (std::this_thread::get_id() == s_owner)
                ++s_here;
            std::this_thread::sleep_for(s_delay);
            return ::fsync(fd);
        };
        return calls;
    }

    static inline std::chrono::milliseconds s_delay{0};
    static inline std::thread::id s_owner;
    static inline std::atomic<int> s_syncs{0};
    static inline std::atomic<int> s_here{0};
    AtomicFile::ScopedSystemCalls m_scope;
};

} // namespace corvel::test

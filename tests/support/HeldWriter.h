#pragma once

#include "Base/QueuedWrites.h"
#include "Patience.h"

#include <condition_variable>
#include <mutex>

namespace corvel::test {

// Holds the app's writer in a write of its own until released, as a disk
// that hangs does: every save asked for meanwhile waits behind it. Released
// at the latest after the test's patience, or when it goes.
class HeldWriter {
public:
    HeldWriter()
    {
        m_holder.submit([this] {
            std::unique_lock hold(m_lock);
            m_entered = true;
            m_changed.notify_all();
            m_changed.wait_for(hold, patience, [this] { return m_open; });
            return std::error_code();
        });
        std::unique_lock hold(m_lock);
        m_changed.wait(hold, [this] { return m_entered; });
    }
    ~HeldWriter() { release(); }
    HeldWriter(const HeldWriter&) = delete;
    HeldWriter& operator=(const HeldWriter&) = delete;

    void release()
    {
        const std::lock_guard hold(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
    QueuedWrites m_holder; // last: its destructor waits for the held write
};

} // namespace corvel::test

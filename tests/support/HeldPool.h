#pragma once

#include "Platform/BackgroundWork.h"

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

namespace corvel::test {

// Holds every thread of a BackgroundWork pool in a piece of work until
// released, so that what code under test queues there waits (and can be
// counted with `waiting()`), or with fill() is refused, as in a flood.
// Released on destruction.
class HeldPool {
public:
    explicit HeldPool(BackgroundWork& pool = BackgroundWork::shared()) : m_pool(pool)
    {
        for (int i = 0; i < pool.threads(); ++i) {
            if (!pool.start([this] { hold(); }))
                throw std::runtime_error("the pool refused a piece to hold");
        }
        if (!QTest::qWaitFor([&] { return m_inside == pool.threads(); }, 30000))
            throw std::runtime_error("the pool's threads did not take the held pieces");
    }
    ~HeldPool() { release(); }

    HeldPool(const HeldPool&) = delete;
    HeldPool& operator=(const HeldPool&) = delete;

    // Queues held pieces until the pool refuses one: the queue is full.
    void fill()
    {
        while (m_pool.start([this] { hold(); })) {
        }
    }

    // Lets every held piece end, waits for the pool to finish what it holds,
    // and delivers the results it handed to the GUI thread.
    void release()
    {
        {
            std::lock_guard held(m_lock);
            m_open = true;
        }
        m_opened.notify_all();
        settle(m_pool);
    }

    // Until the pool is idle and the results and retries it posted to the GUI
    // thread are delivered, including work those started in turn.
    static void settle(BackgroundWork& pool = BackgroundWork::shared())
    {
        for (int round = 0; round < 10; ++round) {
            pool.waitForDone();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

private:
    void hold()
    {
        ++m_inside;
        std::unique_lock held(m_lock);
        m_opened.wait(held, [this] { return m_open; });
    }

    BackgroundWork& m_pool;
    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_open = false;
    std::atomic<int> m_inside{0};
};

} // namespace corvel::test

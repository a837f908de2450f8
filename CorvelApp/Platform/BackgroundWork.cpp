#include "Platform/BackgroundWork.h"

BackgroundWork& BackgroundWork::shared()
{
    // Two threads: the work is short and rare, and more would only compete
    // with the render thread for a small machine's cores.
    static BackgroundWork pool(2, 64);
    return pool;
}

BackgroundWork::BackgroundWork(int threads, int maxQueued) : m_maxQueued(maxQueued)
{
    m_pool.setMaxThreadCount(threads);
    // Threads stay a while for the next piece instead of starting anew each time.
    m_pool.setExpiryTimeout(30'000);
}

BackgroundWork::~BackgroundWork()
{
    m_pool.waitForDone();
}

bool BackgroundWork::start(std::function<void()> work)
{
    // Counted before it is queued: a thread may take it at once.
    if (m_waiting.fetch_add(1) >= m_maxQueued) {
        m_waiting.fetch_sub(1);
        return false;
    }
    m_pool.start([this, work = std::move(work)] {
        m_waiting.fetch_sub(1);
        work();
    });
    return true;
}

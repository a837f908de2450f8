#include "Platform/BackgroundWork.h"

namespace {

void finishSharedWork()
{
    BackgroundWork::shared().waitForDone();
}

} // namespace

BackgroundWork& BackgroundWork::shared()
{
    // Two threads: the work is short and rare, and more would only compete
    // with the render thread for a small machine's cores.
    static BackgroundWork pool(2, 64);
    // The application object waits for Qt's global pool as it goes, not for
    // this one: a piece still running then would post its result to it while
    // it is destroyed. Its post routines run before that.
    static const bool waitedForAtExit = [] {
        qAddPostRoutine(finishSharedWork);
        return true;
    }();
    Q_UNUSED(waitedForAtExit);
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
        wakeRoomWaiters();
        work();
    });
    return true;
}

void BackgroundWork::whenRoom(QObject* context, std::function<void()> retry)
{
    {
        std::lock_guard held(m_roomLock);
        m_roomWaiters.push_back({context, std::move(retry)});
    }
    // The queue may have drained since the refusal, leaving no piece to start
    // and wake the waiters.
    if (m_waiting.load() < m_maxQueued)
        wakeRoomWaiters();
}

int BackgroundWork::waitingForRoom() const
{
    std::lock_guard held(m_roomLock);
    return int(m_roomWaiters.size());
}

void BackgroundWork::wakeRoomWaiters()
{
    std::vector<RoomWaiter> woken;
    {
        std::lock_guard held(m_roomLock);
        woken.swap(m_roomWaiters);
    }
    QObject* app = QCoreApplication::instance();
    if (woken.empty() || !app)
        return;
    QMetaObject::invokeMethod(
        app,
        [woken = std::move(woken)] {
            for (const RoomWaiter& waiter : woken) {
                if (waiter.context)
                    waiter.retry();
            }
        },
        Qt::QueuedConnection);
}

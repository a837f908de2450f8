#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

// Threads of the app's own for work too slow for the GUI thread: folder and
// /proc scans, decoding pictures, unpacking what another program sent. Never
// Qt's global pool: the raster paint engine hands its strokes and fills to
// that pool's threads and waits for them while it draws, so a backlog there
// freezes every window. The queue is bounded: work offered while `maxQueued`
// pieces wait is refused, and its caller drops it (it is a flood) or says
// so. Callers coalesce their own requests, so in use the queue stays short.
class BackgroundWork {
public:
    // The app's pool: made on first use; as the application object goes it
    // finishes what it holds, so no result is posted to an application half gone.
    static BackgroundWork& shared();

    BackgroundWork(int threads, int maxQueued);
    ~BackgroundWork();

    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    // Queues `work`; false, and `work` never runs, when the queue is full.
    bool start(std::function<void()> work);

    // Runs `work` here and hands its result to `done` on the GUI thread,
    // unless `context` is gone by then; false when refused (nothing runs).
    template <typename Work, typename Done> bool run(QObject* context, Work work, Done done);

    // The result of `work` run here; nothing when refused.
    template <typename Work>
    QCoro::Task<std::optional<std::invoke_result_t<Work>>> result(Work work);

    // The future result of `work` run here; none when refused.
    template <typename Work> std::optional<QFuture<std::invoke_result_t<Work>>> future(Work work);

    // Calls `retry` once on the GUI thread when the queue has room again (at
    // once, through the event loop, when it has room now), unless `context`
    // is gone by then: where refused work must not be lost, it is offered again there.
    void whenRoom(QObject* context, std::function<void()> retry);

    // Pieces queued and not started yet.
    int waiting() const { return m_waiting.load(); }
    // Retries waiting for room.
    int waitingForRoom() const;
    int threads() const { return m_pool.maxThreadCount(); }
    // Waits until everything queued has run (tests, and the end of the process).
    void waitForDone() { m_pool.waitForDone(); }

private:
    struct RoomWaiter {
        QPointer<QObject> context;
        std::function<void()> retry;
    };
    // Hands the waiters for room to the GUI thread.
    void wakeRoomWaiters();

    QThreadPool m_pool;
    const int m_maxQueued;
    std::atomic<int> m_waiting{0};
    mutable std::mutex m_roomLock;
    std::vector<RoomWaiter> m_roomWaiters;
};

template <typename Work, typename Done> bool BackgroundWork::run(QObject* context, Work work, Done done)
{
    QPointer<QObject> guard(context);
    return start([guard, work = std::move(work), done = std::move(done)]() mutable {
        auto outcome = work();
        QObject* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [guard, done = std::move(done), outcome = std::move(outcome)]() mutable {
                if (guard)
                    done(std::move(outcome));
            },
            Qt::QueuedConnection);
    });
}

template <typename Work> std::optional<QFuture<std::invoke_result_t<Work>>> BackgroundWork::future(Work work)
{
    using Result = std::invoke_result_t<Work>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    const bool queued = start([promise, work = std::move(work)]() mutable {
        promise->addResult(work());
        promise->finish();
    });
    if (!queued)
        return std::nullopt;
    return future;
}

template <typename Work>
QCoro::Task<std::optional<std::invoke_result_t<Work>>> BackgroundWork::result(Work work)
{
    using Result = std::invoke_result_t<Work>;
    std::optional<QFuture<Result>> queued = future(std::move(work));
    if (!queued)
        co_return std::nullopt;
    // Named here, not made inside the co_await: this compiler destroys such
    // temporaries twice.
    Result outcome = co_await *queued;
    co_return std::optional<Result>(std::move(outcome));
}

#include "Base/QueuedWrites.h"

#include <QMetaObject>
#include <QPromise>
#include <QThreadPool>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The app's writer: one queue of every store's writes and one thread that
// makes them in turn. It lives as long as the process: stores wait for their
// writes in their destructors, whenever those run.
class AppWriter {
public:
    static AppWriter& shared()
    {
        static AppWriter* writer = new AppWriter;
        return *writer;
    }

    QFuture<std::error_code> add(QueuedWrites* owner, int file, QueuedWrites::Job job)
    {
        auto promise = std::make_shared<QPromise<std::error_code>>();
        promise->start();
        QFuture<std::error_code> future = promise->future();
        const std::lock_guard hold(lock);
        // The store's last write still waiting, if nothing of the store was asked for after it.
        Entry* last = nullptr;
        for (auto it = queue.rbegin(); it != queue.rend(); ++it) {
            if (it->owner == owner) {
                last = &*it;
                break;
            }
        }
        if (last && last->file == file) {
            last->job = std::move(job);
            last->promises.push_back(std::move(promise));
        } else {
            queue.push_back(Entry{owner, file, std::move(job), {std::move(promise)}});
            ++owner->m_unfinished;
            ++unfinished;
        }
        if (!running) {
            running = true;
            pool.start([this] { drain(); });
        }
        return future;
    }

    void waitUntil(const std::function<bool()>& done)
    {
        std::unique_lock hold(lock);
        // The grace counts from this wait's start: a wait begun long after
        // the grace was set is not slow for that.
        if (slowWait && !changed.wait_for(hold, slowWaitGrace, done) && slowWait) {
            const auto say = std::exchange(slowWait, {});
            const int left = unfinished;
            hold.unlock();
            say(left);
            hold.lock();
        }
        changed.wait(hold, done);
    }

    bool idle() const { return queue.empty() && !running; }

    std::mutex lock;
    // Guarded by the lock.
    int unfinished = 0; // writes of every store waiting or under way
    std::function<void(int)> slowWait;
    std::chrono::milliseconds slowWaitGrace{0};

private:
    struct Entry {
        QueuedWrites* owner;
        int file;
        QueuedWrites::Job job;
        // Of this write and those it replaced.
        std::vector<std::shared_ptr<QPromise<std::error_code>>> promises;
    };

    AppWriter()
    {
        pool.setMaxThreadCount(1);
        // The thread stays a while for the next write instead of starting anew.
        pool.setExpiryTimeout(30'000);
    }

    void drain()
    {
        for (;;) {
            Entry entry;
            {
                const std::lock_guard hold(lock);
                if (queue.empty()) {
                    running = false;
                    changed.notify_all();
                    return;
                }
                entry = std::move(queue.front());
                queue.pop_front();
            }
            const std::error_code error = entry.job();
            for (const auto& promise : entry.promises) {
                promise->addResult(error);
                promise->finish();
            }
            const std::lock_guard hold(lock);
            QueuedWrites* owner = entry.owner;
            owner->m_outcomes.push_back(error);
            // Posted while the lock is held: the owner waits for it before it goes.
            if (!owner->m_deliveryQueued) {
                owner->m_deliveryQueued = true;
                QMetaObject::invokeMethod(owner, &QueuedWrites::deliver, Qt::QueuedConnection);
            }
            --owner->m_unfinished;
            --unfinished;
            changed.notify_all();
        }
    }

    std::condition_variable changed;
    std::deque<Entry> queue;
    bool running = false;
    QThreadPool pool;
};

QueuedWrites::QueuedWrites(QObject* parent) : QObject(parent) {}

QueuedWrites::~QueuedWrites()
{
    AppWriter::shared().waitUntil([this] { return m_unfinished == 0; });
}

QFuture<std::error_code> QueuedWrites::submit(int file, Job job)
{
    return AppWriter::shared().add(this, file, std::move(job));
}

void QueuedWrites::flush()
{
    AppWriter::shared().waitUntil([this] { return m_unfinished == 0; });
    deliver();
}

bool QueuedWrites::pending() const
{
    AppWriter& writer = AppWriter::shared();
    const std::lock_guard hold(writer.lock);
    return m_unfinished > 0;
}

void QueuedWrites::waitForAll()
{
    AppWriter& writer = AppWriter::shared();
    writer.waitUntil([&writer] { return writer.idle(); });
}

void QueuedWrites::sayWhenWaitsPast(std::chrono::milliseconds grace, std::function<void(int left)> say)
{
    AppWriter& writer = AppWriter::shared();
    const std::lock_guard hold(writer.lock);
    writer.slowWait = std::move(say);
    writer.slowWaitGrace = grace;
}

void QueuedWrites::deliver()
{
    std::deque<std::error_code> outcomes;
    {
        const std::lock_guard hold(AppWriter::shared().lock);
        outcomes.swap(m_outcomes);
        m_deliveryQueued = false;
    }
    for (const std::error_code& error : outcomes)
        Q_EMIT written(error);
}

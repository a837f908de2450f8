#include "Base/QueuedWrites.h"

#include <QMetaObject>
#include <QPromise>
#include <QThreadPool>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

// The app's writer: one queue of every store's writes and one thread that
// makes them in turn. It lives as long as the process: stores wait for their
// writes in their destructors, whenever those run.
class AppWriter {
public:
    // The last failed write of each file of a store, by store and file.
    using Failed = std::map<std::pair<QueuedWrites*, int>, QueuedWrites::Job>;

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
        Failed::node_type superseded; // let go of once the lock is
        const std::lock_guard hold(lock);
        // The store's last write still waiting, if nothing of the store was asked for after it.
        Entry* last = nullptr;
        for (auto it = queue.rbegin(); it != queue.rend(); ++it) {
            if (it->owner == owner) {
                last = &*it;
                break;
            }
        }
        // The newer content holds the failed write's change too.
        superseded = failed.extract({owner, file});
        if (last && last->file == file) {
            last->job = std::move(job);
            last->promises.push_back(std::move(promise));
        } else {
            enqueue(Entry{owner, file, std::move(job), {std::move(promise)}});
        }
        return future;
    }

    // Queues each failed write kept once more.
    void retryFailed()
    {
        Failed retried;
        const std::lock_guard hold(lock);
        retried.swap(failed);
        for (auto& [key, job] : retried)
            enqueue(Entry{key.first, key.second, std::move(job), {}});
    }

    // With the lock held: the failed writes of a store that goes, handed to
    // `gone` to be let go of once the lock is.
    void forget(const QueuedWrites* owner, Failed& gone)
    {
        for (auto it = failed.begin(); it != failed.end();) {
            if (it->first.first == owner)
                gone.insert(failed.extract(it++));
            else
                ++it;
        }
    }

    // Waits until `done`, then calls `then` (if any) before anyone else takes the lock.
    void waitUntil(const std::function<bool()>& done, const std::function<void()>& then = {})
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
        if (then)
            then();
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

    // With the lock held.
    void enqueue(Entry entry)
    {
        ++entry.owner->m_unfinished;
        ++unfinished;
        queue.push_back(std::move(entry));
        if (!running) {
            running = true;
            pool.start([this] { drain(); });
        }
    }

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
            if (owner->m_atQuit == QueuedWrites::AtQuit::retried) {
                // A file's writes end in the order asked for, so the last to
                // end has the last word: kept when it failed, forgotten when
                // it landed. Swapped in, so what it replaces goes once the lock is free.
                if (!error)
                    failed.erase({owner, entry.file});
                else
                    std::swap(failed[{owner, entry.file}], entry.job);
            }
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
    Failed failed;
    bool running = false;
    QThreadPool pool;
};

QueuedWrites::QueuedWrites(QObject* parent) : QueuedWrites(AtQuit::retried, parent) {}

QueuedWrites::QueuedWrites(AtQuit failed, QObject* parent) : QObject(parent), m_atQuit(failed) {}

QueuedWrites::~QueuedWrites()
{
    // Its kept writes go with it, in the same hold of the lock: nothing can
    // queue one of them between the wait and the store's end.
    AppWriter& writer = AppWriter::shared();
    AppWriter::Failed gone;
    writer.waitUntil([this] { return m_unfinished == 0; },
                     [this, &writer, &gone] { writer.forget(this, gone); });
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

void QueuedWrites::retryFailed()
{
    AppWriter& writer = AppWriter::shared();
    // The writes under way fail or land first: a failure known only later would be missed.
    writer.waitUntil([&writer] { return writer.idle(); });
    writer.retryFailed();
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

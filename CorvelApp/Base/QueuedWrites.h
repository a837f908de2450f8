#pragma once

#include <QFuture>
#include <QObject>

#include <chrono>
#include <deque>
#include <functional>
#include <system_error>

// The writes of one store, made off the GUI thread by the app's writer: one
// thread that makes every store's writes one at a time, in the order they
// were asked for app-wide, so a synced write on a busy disk never holds up
// the event loop, and a write asked for after others (an export, say) finds
// theirs done. A write of a file that is asked for while the store's last
// write still waiting is of the same file replaces that one in its place
// (only the newest content matters); a store's writes of different files are
// never reordered, so one that keeps several files in step (a book, and the
// running session marked before it) keeps them so on disk. Each outcome
// comes back to the thread the object lives on through `written`, and through
// the future submit() gave (a write replaced before it began reports the one
// that replaced it: each is its file's whole content, the newer holding the
// older change too). flush() and the destructor wait until every write of
// the store asked for is done, and waitForAll() does so for every store, so
// nothing asked for is lost at quit. The last write of each file that failed
// is kept, until a newer write of that file is asked for or the store goes,
// and made once more at quit (retryFailed): a save that failed while the
// disk was away is not lost for want of a later change.
class QueuedWrites : public QObject {
    Q_OBJECT
public:
    using Job = std::function<std::error_code()>;

    // What becomes of a failed write at quit.
    enum class AtQuit {
        retried, // made once more by retryFailed()
        dropped, // not made again: one the user asked for once (an export), or what is made anew when needed
    };

    explicit QueuedWrites(QObject* parent = nullptr);
    explicit QueuedWrites(AtQuit failed, QObject* parent = nullptr);
    ~QueuedWrites() override;

    // A write of the store's one file (or of `file`, a name of the store's own).
    QFuture<std::error_code> submit(Job job) { return submit(0, std::move(job)); }
    QFuture<std::error_code> submit(int file, Job job);
    // Waits for the store's writes asked for so far, then reports their outcomes here and now.
    void flush();
    // Whether a write of the store is under way or waiting.
    bool pending() const;

    // Waits until the app's writer has made every write asked for so far, of
    // every store (quit, and before the user's data is erased). Outcomes are
    // reported on later turns.
    static void waitForAll();
    // At quit, before waitForAll(): waits for the writes asked for so far,
    // then asks once more, for every store whose failed writes are retried,
    // the last failed write of each of its files that nothing asked for since.
    static void retryFailed();
    // From now on, the first wait for the writer (flush, a store's
    // destructor, waitForAll) still waiting `grace` after it began calls
    // `say` once, on the waiting thread, with how many writes are left; the
    // wait goes on. At quit, so a hanging disk does not hold the app up unexplained.
    static void sayWhenWaitsPast(std::chrono::milliseconds grace, std::function<void(int left)> say);

Q_SIGNALS:
    void written(std::error_code error);

private:
    friend class AppWriter;
    void deliver();

    const AtQuit m_atQuit;
    // Guarded by the writer's lock.
    int m_unfinished = 0; // writes waiting or under way
    bool m_deliveryQueued = false;
    std::deque<std::error_code> m_outcomes;
};

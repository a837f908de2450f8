// The app's writer: stores' writes off the GUI thread, in the order asked for
// app-wide, a newer write of a file taking the place of one still waiting,
// each outcome reported back on the GUI thread, and a failed write made once
// more at quit.
#include "Base/QueuedWrites.h"

#include "Patience.h"

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

// What the writer did, in order, from whichever thread.
struct Journal {
    std::mutex lock;
    std::vector<std::string> done;
    std::vector<bool> offGui;

    QueuedWrites::Job job(const std::string& name, std::error_code outcome = {})
    {
        return [this, name, outcome, gui = QThread::currentThread()] {
            const std::lock_guard held(lock);
            done.push_back(name);
            offGui.push_back(QThread::currentThread() != gui);
            return outcome;
        };
    }
    std::vector<std::string> entries()
    {
        const std::lock_guard held(lock);
        return done;
    }
};

// Holds the writer in a job of its own until released, so what is asked for
// meanwhile queues behind it.
struct Gate {
    std::atomic<bool> entered{false};
    std::atomic<bool> open{false};
    QueuedWrites holder;

    Gate()
    {
        holder.submit([this] {
            entered = true;
            for (int i = 0; i < 3000 && !open; ++i)
                std::this_thread::sleep_for(1ms);
            return std::error_code();
        });
        while (!entered)
            std::this_thread::sleep_for(1ms);
    }
    ~Gate() { release(); }
    void release() { open = true; }
};

} // namespace

TEST(QueuedWrites, WritesRunInTheOrderAskedAndTheNewestOfAFileWins)
{
    Journal journal;
    QueuedWrites book;
    QueuedWrites notes;
    std::vector<std::error_code> written;
    QObject::connect(&book, &QueuedWrites::written, &book,
                     [&](std::error_code error) { written.push_back(error); });
    Gate gate;
    const QFuture<std::error_code> first = book.submit(0, journal.job("book 1"));
    const QFuture<std::error_code> second = book.submit(0, journal.job("book 2")); // replaces book 1
    notes.submit(journal.job("notes 1"));
    book.submit(1, journal.job("running 1"));
    // Not of the same file as the store's last one waiting: queued behind it, never before.
    book.submit(0, journal.job("book 3", std::make_error_code(std::errc::no_space_on_device)));
    book.submit(0, journal.job("book 4"));
    EXPECT_TRUE(book.pending());
    gate.release();
    book.flush();
    notes.flush();

    EXPECT_EQ(journal.entries(), (std::vector<std::string>{"book 2", "notes 1", "running 1", "book 4"}));
    EXPECT_EQ(journal.offGui, std::vector<bool>(4, true));
    EXPECT_FALSE(book.pending());
    // The replaced write reports the one that took its place.
    EXPECT_EQ(first.result(), std::error_code());
    EXPECT_EQ(second.result(), std::error_code());
    EXPECT_EQ(written, std::vector<std::error_code>(3))
        << "one outcome per write made, here and now after flush()";
}

TEST(QueuedWrites, OutcomesComeBackOnTheGuiThreadAndFailuresAreSaid)
{
    Journal journal;
    QueuedWrites store;
    std::vector<std::error_code> outcomes;
    QObject::connect(&store, &QueuedWrites::written, &store, [&](std::error_code error) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        outcomes.push_back(error);
    });
    const QFuture<std::error_code> failed =
        store.submit(journal.job("full disk", std::make_error_code(std::errc::no_space_on_device)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !outcomes.empty(); }, corvel::test::patienceMs));
    EXPECT_EQ(outcomes, std::vector<std::error_code>{std::make_error_code(std::errc::no_space_on_device)});
    EXPECT_EQ(failed.result(), std::make_error_code(std::errc::no_space_on_device));
}

TEST(QueuedWrites, WaitingForAllFindsEveryStoresWritesDoneAndADestroyedStoreWaitsForItsOwn)
{
    Journal journal;
    auto early = std::make_unique<QueuedWrites>();
    QueuedWrites late;
    {
        Gate gate;
        early->submit(journal.job("early"));
        late.submit(journal.job("late"));
        gate.release();
        early.reset(); // waits for its write, which the writer still holds
        ASSERT_FALSE(journal.entries().empty());
        EXPECT_EQ(journal.entries().front(), "early");
    }
    QueuedWrites::waitForAll();
    EXPECT_EQ(journal.entries(), (std::vector<std::string>{"early", "late"}));
    EXPECT_FALSE(late.pending());
}

// At quit, a wait held up by a hanging disk says once how many writes it is
// waiting for, and still waits for all of them; a wait the disk keeps up with
// says nothing.
TEST(QueuedWrites, AWaitPastItsGraceSaysOnceWhatItWaitsForAndStillWaits)
{
    Journal journal;
    QueuedWrites store;
    std::vector<int> said;

    QueuedWrites::sayWhenWaitsPast(std::chrono::hours(1), [&](int left) { said.push_back(left); });
    store.submit(journal.job("quick"));
    QueuedWrites::waitForAll();
    EXPECT_TRUE(said.empty()) << "done within the grace";

    {
        Gate gate;
        store.submit(journal.job("held 1"));
        store.submit(1, journal.job("held 2"));
        // Past its grace at once: what it says comes while the writer is held,
        // and the gate opens only then.
        QueuedWrites::sayWhenWaitsPast(0ms, [&](int left) {
            said.push_back(left);
            gate.release();
        });
        QueuedWrites::waitForAll();
        EXPECT_EQ(said, std::vector<int>{3}) << "the held write and the two behind it";
        EXPECT_EQ(journal.entries(), (std::vector<std::string>{"quick", "held 1", "held 2"}));
    }
    // Past the grace still, and waiting on a slow write: nothing more is said.
    store.submit([] {
        std::this_thread::sleep_for(50ms);
        return std::error_code();
    });
    store.flush();
    EXPECT_FALSE(store.pending());
    EXPECT_EQ(said, std::vector<int>{3}) << "said once";

    // Regression: the grace counted from when it was set, so a wait begun
    // after it (a store's destructor late in the quit) said so on a healthy disk.
    QueuedWrites::sayWhenWaitsPast(300ms, [&](int left) { said.push_back(left); });
    std::this_thread::sleep_for(400ms);
    store.submit([] {
        std::this_thread::sleep_for(20ms);
        return std::error_code();
    });
    QueuedWrites::waitForAll();
    EXPECT_EQ(said, std::vector<int>{3}) << "a short wait, however late it began";
    QueuedWrites::sayWhenWaitsPast(0ms, {});
}

namespace {

// A disk away for a while: a write made meanwhile fails.
struct AwayDisk {
    std::atomic<bool> away{true};

    QueuedWrites::Job job(Journal& journal, const std::string& name)
    {
        return [this, &journal, name] {
            journal.job(name)();
            return away ? std::make_error_code(std::errc::io_error) : std::error_code();
        };
    }
};

} // namespace

// At quit the last failed write of each file is made once more, unless a
// newer write of that file was asked for since (it holds the change too), or
// the store's writes are not to be made again unasked.
TEST(QueuedWrites, AtQuitTheLastFailedWriteOfEachFileIsMadeOnceMore)
{
    struct Row {
        const char* name;
        QueuedWrites::AtQuit atQuit;
        // What the store asks for while the disk is away.
        std::function<void(QueuedWrites& store, Journal& journal, AwayDisk& disk)> story;
        std::vector<std::string> again; // made at quit
    };
    const auto settle = [] { QueuedWrites::waitForAll(); };
    const Row rows[] = {
        {"a failed write, nothing since",
         QueuedWrites::AtQuit::retried,
         [&](QueuedWrites& store, Journal& journal, AwayDisk& disk) { store.submit(disk.job(journal, "a")); },
         {"a"}},
        {"a failed write, then a newer one of the file that landed",
         QueuedWrites::AtQuit::retried,
         [&](QueuedWrites& store, Journal& journal, AwayDisk& disk) {
             store.submit(disk.job(journal, "a"));
             settle();
             disk.away = false;
             store.submit(journal.job("b"));
         },
         {}},
        {"two failed writes of the file: the newer only",
         QueuedWrites::AtQuit::retried,
         [&](QueuedWrites& store, Journal& journal, AwayDisk& disk) {
             store.submit(disk.job(journal, "a"));
             settle();
             store.submit(disk.job(journal, "b"));
         },
         {"b"}},
        {"a failed write, then one of another file",
         QueuedWrites::AtQuit::retried,
         [&](QueuedWrites& store, Journal& journal, AwayDisk& disk) {
             store.submit(0, disk.job(journal, "a"));
             settle();
             store.submit(1, journal.job("other file"));
         },
         {"a"}},
        // The newer write was asked for while the failed one was under way.
        {"a newer write asked for while it failed",
         QueuedWrites::AtQuit::retried,
         [&](QueuedWrites& store, Journal& journal, AwayDisk& disk) {
             const QueuedWrites::Job failing = disk.job(journal, "a");
             store.submit([&store, &journal, failing] {
                 store.submit(journal.job("b"));
                 return failing();
             });
         },
         {}},
        {"a store whose writes are not made again unasked",
         QueuedWrites::AtQuit::dropped,
         [&](QueuedWrites& store, Journal& journal, AwayDisk& disk) { store.submit(disk.job(journal, "a")); },
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Journal journal;
        AwayDisk disk;
        QueuedWrites store(row.atQuit);
        std::vector<std::error_code> outcomes;
        QObject::connect(&store, &QueuedWrites::written, &store, [&](std::error_code error) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            outcomes.push_back(error);
        });
        row.story(store, journal, disk);
        store.flush();
        const std::size_t before = journal.entries().size();
        outcomes.clear();

        disk.away = false; // back by the quit
        QueuedWrites::retryFailed();
        QueuedWrites::waitForAll();
        const std::vector<std::string> entries = journal.entries();
        EXPECT_EQ(std::vector<std::string>(entries.begin() + std::ptrdiff_t(before), entries.end()),
                  row.again);
        store.flush();
        EXPECT_EQ(outcomes, std::vector<std::error_code>(row.again.size())) << "each landed, said here";

        // Made once: a second quit finds nothing failed.
        QueuedWrites::retryFailed();
        QueuedWrites::waitForAll();
        EXPECT_EQ(journal.entries().size(), entries.size());
    }
}

// A store that goes takes its failed writes with it: the quit makes nothing
// that would reach into what it owned.
TEST(QueuedWrites, AStoreThatWentLeavesNoFailedWriteBehind)
{
    Journal journal;
    auto owned = std::make_shared<int>(1);
    auto store = std::make_unique<QueuedWrites>();
    store->submit([&journal, alive = std::weak_ptr<int>(owned)] {
        journal.job(alive.expired() ? "made after its store went" : "made")();
        return std::make_error_code(std::errc::io_error);
    });
    QueuedWrites::waitForAll();
    store.reset();
    owned.reset();
    QueuedWrites::retryFailed();
    QueuedWrites::waitForAll();
    EXPECT_EQ(journal.entries(), std::vector<std::string>{"made"});
}

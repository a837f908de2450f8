// The app's own worker threads: work runs off the GUI thread and never on
// Qt's global pool (which the raster engine paints with), results come back
// on the GUI thread to owners still alive, and the queue refuses work
// beyond its bound instead of growing.
#include "Platform/BackgroundWork.h"

#include <AwaitTask.h>

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// Holds every thread of a pool in its work until opened.
struct Gate {
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> inside{0};

    void pass()
    {
        ++inside;
        std::unique_lock held(lock);
        opened.wait(held, [this] { return open; });
    }
    void openAll()
    {
        {
            std::lock_guard held(lock);
            open = true;
        }
        opened.notify_all();
    }
};

} // namespace

TEST(BackgroundWork, RefusesWorkBeyondItsQueueAndRunsTheRest)
{
    BackgroundWork pool(1, 3);
    Gate gate;
    ASSERT_TRUE(pool.start([&] { gate.pass(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.inside == 1; }, 5000)) << "the one thread took the first piece";
    std::atomic<int> ran{0};
    int accepted = 0;
    for (int i = 0; i < 10; ++i)
        accepted += pool.start([&] { ++ran; }) ? 1 : 0;
    EXPECT_EQ(accepted, 3) << "three wait behind the running piece; the rest are refused";
    EXPECT_EQ(pool.waiting(), 3);
    gate.openAll();
    pool.waitForDone();
    EXPECT_EQ(ran, 3);
    EXPECT_EQ(pool.waiting(), 0);
    EXPECT_TRUE(pool.start([&] { ++ran; })) << "room again once the queue drained";
    pool.waitForDone();
    EXPECT_EQ(ran, 4);
}

TEST(BackgroundWork, WorksOffTheGuiThreadAndOffQtsGlobalPool)
{
    BackgroundWork pool(2, 8);
    Gate gate;
    QThread* worker = nullptr;
    ASSERT_TRUE(pool.start([&] {
        worker = QThread::currentThread();
        gate.pass();
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.inside == 1; }, 5000));
    EXPECT_NE(worker, QThread::currentThread());
    EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0)
        << "the work holds none of the threads the paint engine waits on";
    gate.openAll();
    pool.waitForDone();
}

TEST(BackgroundWork, HandsResultsToTheGuiThreadWhileTheirOwnerLives)
{
    BackgroundWork pool(2, 8);
    auto owner = std::make_unique<QObject>();
    QThread* doneOn = nullptr;
    int got = 0;
    ASSERT_TRUE(pool.run(owner.get(), [] { return 42; }, [&](int value) {
        doneOn = QThread::currentThread();
        got = value;
    }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return got != 0; }, 5000));
    EXPECT_EQ(got, 42);
    EXPECT_EQ(doneOn, QThread::currentThread());

    // An owner gone before the result arrives hears nothing.
    bool heard = false;
    ASSERT_TRUE(pool.run(owner.get(), [] { return 7; }, [&](int) { heard = true; }));
    owner.reset();
    pool.waitForDone();
    QTest::qWait(50);
    EXPECT_FALSE(heard);

    EXPECT_EQ(corvel::test::await(pool.result([] { return QStringLiteral("scanned"); })),
              std::optional<QString>(QStringLiteral("scanned")));
}

TEST(BackgroundWork, AnAwaitedPieceRefusedGivesNothing)
{
    BackgroundWork pool(1, 0);
    Gate gate;
    // With no room to queue, only a piece a thread takes at once could run;
    // the pool counts it as queued until then, so everything is refused.
    EXPECT_FALSE(pool.start([&] { gate.pass(); }));
    EXPECT_EQ(corvel::test::await(pool.result([] { return 1; })), std::nullopt);
}

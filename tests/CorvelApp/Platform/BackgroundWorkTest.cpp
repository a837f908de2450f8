// The app's own worker threads: work runs off the GUI thread and never on
// Qt's global pool (which the raster engine paints with), results come back
// on the GUI thread to owners still alive, and the queue refuses work
// beyond its bound instead of growing.
#include "Platform/BackgroundWork.h"
#include "Platform/SerialWork.h"

#include <AwaitTask.h>
#include <HeldPool.h>

#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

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

TEST(BackgroundWork, RefusedWorkIsOfferedAgainOnceThereIsRoom)
{
    BackgroundWork pool(1, 1);
    QObject owner;
    auto gone = std::make_unique<QObject>();
    int retried = 0;
    bool goneHeard = false;
    {
        corvel::test::HeldPool held(pool);
        held.fill();
        ASSERT_FALSE(pool.start([] {}));
        pool.whenRoom(&owner, [&] { ++retried; });
        pool.whenRoom(gone.get(), [&] { goneHeard = true; });
        gone.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(retried, 0) << "no room while the queue is full";
        held.release();
    }
    EXPECT_EQ(retried, 1) << "once, when a thread took the next piece";
    EXPECT_FALSE(goneHeard) << "an owner gone meanwhile hears nothing";

    // With room already there, the retry still comes through the event loop,
    // never inside the call that asked for it.
    pool.whenRoom(&owner, [&] { ++retried; });
    EXPECT_EQ(retried, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return retried == 2; }, 5000));
}

TEST(SerialWork, AFloodOfRequestsRunsTheWorkAtMostTwiceAndTheLastRequestAlways)
{
    BackgroundWork pool(1, 8);
    QObject owner;
    SerialWork serial(&owner, pool);
    std::atomic<int> ran{0};
    std::vector<int> heard;
    int dropped = 0;
    {
        corvel::test::HeldPool held(pool);
        for (int i = 1; i <= 100; ++i) {
            serial.request(
                [&ran, i] {
                    ++ran;
                    return i;
                },
                [&](int value) { heard.push_back(value); }, [&] { ++dropped; });
        }
        EXPECT_EQ(pool.waiting(), 1)
            << "one piece queued; the other requests wait in turn and replace each other";
        EXPECT_TRUE(serial.busy());
        held.release();
    }
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(heard, (std::vector<int>{1, 100})) << "the first, then the last asked for";
    EXPECT_EQ(dropped, 98) << "each replaced request is told so";
    EXPECT_FALSE(serial.busy());
}

TEST(SerialWork, ARefusedRequestWaitsForRoomInsteadOfBeingLost)
{
    BackgroundWork pool(1, 1);
    QObject owner;
    SerialWork serial(&owner, pool);
    int heard = 0;
    {
        corvel::test::HeldPool held(pool);
        held.fill();
        serial.request([] { return 7; }, [&](int value) { heard = value; });
        serial.request([] { return 8; }, [&](int value) { heard = value; });
        EXPECT_TRUE(serial.busy()) << "refused, and still asked for";
        EXPECT_EQ(heard, 0);
        held.release();
    }
    EXPECT_EQ(heard, 8);
    EXPECT_FALSE(serial.busy());
    serial.request([] { return 9; }, [&](int value) { heard = value; });
    corvel::test::HeldPool::settle(pool);
    EXPECT_EQ(heard, 9) << "free again for the next request";
}

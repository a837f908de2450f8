// Helper programs run to their end within a time limit: a chatty one never
// hangs on a full pipe, a slow one is killed at its limit, a missing one
// does not start; on the event loop and waiting alike.
#include "Platform/BoundedProcess.h"

#include <QCoroTask>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(BoundedProcess, ReadsBothStreamsToTheirEnd)
{
    // Two megabytes on each stream: far more than a pipe holds.
    const QStringList chatty{QStringLiteral("-c"),
                             QStringLiteral("head -c 2000000 /dev/zero; head -c 2000000 /dev/zero >&2; exit 3")};
    const BoundedProcess::Outcome later = QCoro::waitFor(BoundedProcess::run(QStringLiteral("sh"), chatty, 20s));
    EXPECT_TRUE(later.started);
    EXPECT_FALSE(later.timedOut);
    EXPECT_EQ(later.code, 3);
    EXPECT_EQ(later.out.size(), 2000000);
    EXPECT_EQ(later.err.size(), 2000000);

    const BoundedProcess::Outcome now = BoundedProcess::runNow(QStringLiteral("sh"), chatty, 20s);
    EXPECT_EQ(now.code, 3);
    EXPECT_EQ(now.out.size(), 2000000);
    EXPECT_EQ(now.err.size(), 2000000);
}

TEST(BoundedProcess, EndsAtItsLimit)
{
    const QStringList slow{QStringLiteral("30")};
    QElapsedTimer timer;
    timer.start();
    const BoundedProcess::Outcome later = QCoro::waitFor(BoundedProcess::run(QStringLiteral("sleep"), slow, 300ms));
    EXPECT_TRUE(later.started);
    EXPECT_TRUE(later.timedOut);
    EXPECT_EQ(later.code, -1);
    const BoundedProcess::Outcome now = BoundedProcess::runNow(QStringLiteral("sleep"), slow, 300ms);
    EXPECT_TRUE(now.timedOut);
    EXPECT_EQ(now.code, -1);
    EXPECT_LT(timer.elapsed(), 10000) << "nowhere near the helper's 30 seconds";
}

TEST(BoundedProcess, AMissingProgramDoesNotStart)
{
    const BoundedProcess::Outcome outcome =
        QCoro::waitFor(BoundedProcess::run(QStringLiteral("/nonexistent/helper"), {}, 2s));
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.code, -1);
    EXPECT_EQ(BoundedProcess::runNow(QStringLiteral("/nonexistent/helper"), {}, 2s).code, -1);
}

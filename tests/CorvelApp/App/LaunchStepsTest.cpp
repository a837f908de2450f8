/*
 * Tests LaunchSteps on a core event loop that each test drives by hand through passesUntil. Named
 * steps run only after start(), one per event loop pass and in the order they were added, and done
 * is emitted once. runAll() finishes the remaining steps in the same turn, even when called from
 * inside a step or without start(). A step slow enough is passed to the reporter callable as a
 * line with its time, while quick ones are not.
 */
#include "App/LaunchSteps.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the event loop one pass at a time until `done`, at most `passes` times;
// the passes it took.
int passesUntil(const std::function<bool()>& done, int passes = 50)
{
    for (int pass = 1; pass <= passes; ++pass) {
        // A pass handles only what is already queued, so the count says how many loop turns the
        // steps needed.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (done())
            return pass;
    }
    // -1 means done() never held within the budget, which the callers' checks against 0 and 1
    // reject.
    return -1;
}

} // namespace

TEST(LaunchSteps, RunInOrderOnePerTurnAndSayDoneOnce)
{
    std::vector<std::string> ran;
    std::vector<QString> marks;
    LaunchSteps steps([&](const QString& mark) { marks.push_back(mark); });
    QSignalSpy done(&steps, &LaunchSteps::done);
    steps.add(QStringLiteral("first"), [&] { ran.push_back("first"); });
    steps.add(QStringLiteral("second"), [&] { ran.push_back("second"); });
    steps.add(QStringLiteral("third"), [&] { ran.push_back("third"); });
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.empty()) << "nothing runs before start()";

    steps.start();
    EXPECT_TRUE(ran.empty()) << "start() leaves the first step to the event loop";
    // Something posted before a step is handled before it: the loop turns between steps.
    bool posted = false;
    // 99 is no size three steps can leave, so a lambda that never ran cannot pass the equality
    // check.
    std::size_t ranBeforePosted = 99;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] {
        posted = true;
        ranBeforePosted = ran.size();
    }, Qt::QueuedConnection);
    ASSERT_GT(passesUntil([&] { return steps.finished(); }), 0);
    EXPECT_TRUE(posted);
    EXPECT_EQ(ranBeforePosted, 0u);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(marks.empty()) << "quick steps are not reported";

    steps.start();
    // A pass after finishing shows that start() queues no step again.
    QCoreApplication::processEvents();
    EXPECT_EQ(done.count(), 1) << "starting again runs nothing again";
}

TEST(LaunchSteps, RunAllFinishesAtOnceEvenFromInsideAStep)
{
    std::vector<std::string> ran;
    LaunchSteps steps;
    QSignalSpy done(&steps, &LaunchSteps::done);
    steps.add(QStringLiteral("a"), [&] {
        ran.push_back("a");
        // Something needing the whole app while the launch goes on.
        steps.runAll();
        ran.push_back("a after runAll");
    });
    steps.add(QStringLiteral("b"), [&] { ran.push_back("b"); });
    steps.add(QStringLiteral("c"), [&] { ran.push_back("c"); });
    steps.start();
    // One pass runs the first step, which asks for the rest.
    ASSERT_EQ(passesUntil([&] { return !ran.empty(); }), 1);
    EXPECT_TRUE(steps.finished());
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "a after runAll", "b", "c"}));
    EXPECT_EQ(done.count(), 1);

    LaunchSteps unstarted;
    bool ranAtOnce = false;
    unstarted.add(QStringLiteral("only"), [&] { ranAtOnce = true; });
    unstarted.runAll();
    EXPECT_TRUE(ranAtOnce) << "runAll() needs no start() and no event loop";
    EXPECT_TRUE(unstarted.finished());
}

TEST(LaunchSteps, ASlowStepIsMarkedWithItsTime)
{
    std::vector<QString> marks;
    LaunchSteps steps([&](const QString& mark) { marks.push_back(mark); });
    steps.add(QStringLiteral("slow"), [] {
        QElapsedTimer timer;
        timer.start();
        // A busy wait rather than a sleep keeps the step itself on the clock for the measured
        // time.
        while (timer.elapsed() < 8) {
        }
    });
    steps.runAll();
    ASSERT_EQ(marks.size(), 1u);
    // The mark is the step's name indented by two spaces, then its duration.
    EXPECT_TRUE(marks.front().startsWith(QStringLiteral("  slow took "))) << marks.front().toStdString();
    EXPECT_TRUE(marks.front().endsWith(QStringLiteral(" ms")));
}

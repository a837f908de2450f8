/*
 * Checks two schedulers of delayed steps. TimerDelays runs its steps through the Qt event loop,
 * and ManualDelays runs them only when the test advances its clock. Both hand back a Pending
 * handle, and resetting that handle before the step falls due cancels the step.
 */
#include "Base/Delays.h"

#include "ManualDelays.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <limits>
#include <string>

TEST(TimerDelays, RunsOnTheEventLoopUnlessTheHandleIsDropped)
{
    TimerDelays delays;
    std::string ran;
    auto kept = delays.after(0, [&] { ran += "kept "; });
    auto dropped = delays.after(0, [&] { ran += "dropped "; });
    dropped.reset();
    auto odd = delays.after(std::numeric_limits<double>::quiet_NaN(), [&] { ran += "nan "; });
    auto self = std::make_shared<std::unique_ptr<Delays::Pending>>();
    *self = delays.after(-5, [&, self] {
        ran += "self ";
        self->reset(); // a step may drop its own handle
    });
    EXPECT_EQ(ran, "") << "nothing runs before the event loop turns";
    // The queue is drained twice, and the NaN and negative delays are expected to run alongside
    // the zero delay. A step is also expected to be able to reset its own handle while it runs.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_EQ(ran, "kept nan self ");
}

TEST(ManualDelays, RunsStepsInTheOrderTheyFallDue)
{
    corvel::test::ManualDelays delays;
    std::string ran;
    auto late = delays.after(3, [&] { ran += "3 "; });
    auto early = delays.after(1, [&] { ran += "1 "; });
    auto cancelled = delays.after(2, [&] { ran += "2 "; });
    cancelled.reset();
    std::unique_ptr<Delays::Pending> chained;
    auto first = delays.after(1, [&] { chained = delays.after(0.5, [&] { ran += "1.5 "; }); });
    delays.advance(0.99);
    EXPECT_EQ(ran, "");
    // The clock now stands at 3.0. The step chained at time 1 falls due at 1.5, so it runs between
    // the steps due at 1 and 3.
    delays.advance(2.01);
    EXPECT_EQ(ran, "1 1.5 3 ");
    EXPECT_EQ(delays.pending(), 0);
}

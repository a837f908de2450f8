// The countdown on a hand-driven clock: the end is a date, one delayed step
// fires at it, pauses (the user's and sleep's) keep the time left, and the
// finished alert lasts 8 seconds unless dismissed or restarted.
#include "Modules/Timer/TimerState.h"
#include "Platform/SessionEvents.h"

#include "ManualDelays.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono;

namespace {

// ManualDelays drives both the clock and the delayed steps. Advancing it moves now() and runs
// every step that falls due. The last Setup entry counts the finish cues.
class Timer : public ::testing::Test {
protected:
    corvel::test::ManualDelays delays;
    DemoSessionEvents session;
    // A fixed starting instant, so that at(s) gives exact dates s seconds later.
    const TimerState::TimePoint t0 = TimerState::TimePoint(seconds(1'700'000'000));
    int cues = 0;
    TimerState timer{TimerState::Setup{[this] { return now(); }, &delays, &session, [this] { ++cues; }}};

    TimerState::TimePoint now() const
    {
        // delays.now() is seconds as a double; at delays.now() == 59.9, now() is t0 + 59.9 s.
        return t0 + duration_cast<system_clock::duration>(duration<double>(delays.now()));
    }
    TimerState::TimePoint at(double s) const
    {
        return t0 + duration_cast<system_clock::duration>(duration<double>(s));
    }
};

// With start(300) the end is t0+300. At 100 s, 200 s remain and progress is 100/300 = 1/3; after
// the end, remaining clamps to 0 and progress to 1.
TEST_F(Timer, RunningCountdownKeepsItsEndAsADate)
{
    timer.start(300);
    EXPECT_EQ(timer.endDate(), at(300));
    EXPECT_DOUBLE_EQ(timer.remaining(at(100)), 200);
    EXPECT_DOUBLE_EQ(timer.progress(at(100)), 1.0 / 3);
    EXPECT_DOUBLE_EQ(timer.remaining(at(400)), 0) << "never negative";
    EXPECT_DOUBLE_EQ(timer.progress(at(400)), 1);
    EXPECT_TRUE(timer.isActive());
    EXPECT_TRUE(timer.scheduled());
    // The finish is one delayed step at the end date, not a repeating tick.
    EXPECT_EQ(delays.pending(), 1) << "one step at the end, no ticking";
}

TEST_F(Timer, FinishesAtTheEndAndAlertsForEightSeconds)
{
    QSignalSpy alerting(&timer, &TimerState::alertingChanged);
    timer.start(60);
    // At 59.9 s nothing fires; at 60 s the alert starts, one cue plays, and the timer goes idle
    // but keeps its 60 s duration.
    delays.advance(59.9);
    EXPECT_FALSE(timer.alerting());
    delays.advance(0.1);
    EXPECT_TRUE(timer.alerting());
    EXPECT_EQ(cues, 1);
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(timer.duration(), 60) << "kept for a restart";
    EXPECT_DOUBLE_EQ(timer.progress(at(61)), 1);
    // The alert ends exactly 8 s after the finish, so alertingChanged fires twice (on, then off)
    // and no step is left.
    delays.advance(7.9);
    EXPECT_TRUE(timer.alerting());
    delays.advance(0.1);
    EXPECT_FALSE(timer.alerting());
    EXPECT_EQ(alerting.count(), 2);
    EXPECT_EQ(delays.pending(), 0);
}

TEST_F(Timer, ZeroFinishesAtOnce)
{
    // A zero duration still finishes through a delayed step, which advance(0) runs.
    timer.start(0);
    delays.advance(0);
    EXPECT_TRUE(timer.alerting());
    EXPECT_EQ(cues, 1);
}

TEST_F(Timer, UserPauseKeepsTheTimeLeftAndResumesFromNow)
{
    timer.start(300);
    delays.advance(180);
    // Pausing at 180 s keeps 120 s left and drops the end date and the step; progress freezes at
    // 180/300 = 0.6.
    timer.togglePause();
    EXPECT_EQ(timer.pausedRemaining(), 120);
    EXPECT_FALSE(timer.endDate());
    EXPECT_FALSE(timer.scheduled());
    EXPECT_DOUBLE_EQ(timer.remaining(at(10'000)), 120) << "whatever date is asked";
    EXPECT_DOUBLE_EQ(timer.progress(at(10'000)), 0.6);
    delays.advance(1000);
    EXPECT_FALSE(timer.alerting());
    // Resuming at 1180 s sets the end to 1180 + 120 = 1300.
    timer.togglePause();
    EXPECT_EQ(timer.endDate(), at(1180 + 120));
    delays.advance(120);
    EXPECT_TRUE(timer.alerting());
}

TEST_F(Timer, SleepPausesAndTheWakeResumes)
{
    timer.start(300);
    delays.advance(200);
    // Sleep at 200 s keeps 100 s left; waking at 3800 s sets the end to 3900.
    session.setAsleep(true);
    EXPECT_EQ(timer.pausedRemaining(), 100);
    EXPECT_TRUE(timer.sleepPaused());
    delays.advance(3600); // an hour asleep: the step was dropped, nothing fires
    EXPECT_FALSE(timer.alerting());
    session.setAsleep(false);
    EXPECT_EQ(timer.endDate(), at(3800 + 100));
    delays.advance(100);
    EXPECT_TRUE(timer.alerting());
}

TEST_F(Timer, SleepLeavesAUserPauseAlone)
{
    struct Row {
        const char* name;
        bool pauseDuringSleep;
    };
    // Both orders must leave the user's pause in place after waking; cancel() resets the timer for
    // the next row.
    for (const Row row : {Row{"paused before sleep", false}, Row{"paused while asleep", true}}) {
        SCOPED_TRACE(row.name);
        timer.start(300);
        delays.advance(100);
        if (!row.pauseDuringSleep)
            timer.togglePause();
        session.setAsleep(true);
        if (row.pauseDuringSleep) {
            timer.togglePause(); // resumes the sleep pause ...
            timer.togglePause(); // ... and pauses again as the user
        }
        session.setAsleep(false);
        EXPECT_TRUE(timer.pausedRemaining()) << "waking does not resume the user's pause";
        EXPECT_FALSE(timer.endDate());
        timer.cancel();
    }
}

TEST_F(Timer, CancelLeavesAShowingAlertToRunOut)
{
    timer.start(10);
    delays.advance(10);
    ASSERT_TRUE(timer.alerting());
    // cancel() clears the duration but lets the alert already showing run out its 8 s.
    timer.cancel();
    EXPECT_EQ(timer.duration(), 0);
    EXPECT_TRUE(timer.alerting());
    delays.advance(8);
    EXPECT_FALSE(timer.alerting());
}

TEST_F(Timer, StartWhileAlertingEndsTheAlertAndASecondFinishRestartsIt)
{
    timer.start(10);
    delays.advance(10);
    // Starting during an alert ends that alert.
    timer.start(5);
    EXPECT_FALSE(timer.alerting());
    delays.advance(5);
    EXPECT_TRUE(timer.alerting());
    delays.advance(6);
    // At 6 s into the second alert, start(1) removes its step. The new finish leaves one fresh 8 s
    // step, so the alert lasts until 1 + 8 s after this call.
    timer.start(1); // the first alert's step goes with it; the new finish counts 8 seconds afresh
    delays.advance(1);
    EXPECT_EQ(delays.pending(), 1);
    delays.advance(7);
    EXPECT_TRUE(timer.alerting());
    delays.advance(1);
    EXPECT_FALSE(timer.alerting());
}

TEST_F(Timer, DismissingTheAlertEndsItsStep)
{
    timer.start(10);
    delays.advance(10);
    ASSERT_EQ(delays.pending(), 1);
    // Dismissing the alert also removes its pending step.
    timer.setAlerting(false); // the banner's "Dismiss"
    EXPECT_EQ(delays.pending(), 0);
    // An alert the launch option shows directly is not timed.
    timer.setAlerting(true);
    delays.advance(100);
    EXPECT_TRUE(timer.alerting());
}

TEST_F(Timer, IsActiveFollowsTheFields)
{
    QSignalSpy active(&timer, &TimerState::isActiveChanged);
    timer.start(30);
    timer.togglePause();
    timer.togglePause();
    // isActive changes only on start and cancel, so pausing and resuming emit no change.
    EXPECT_EQ(active.count(), 1) << "a pause never looks idle in between";
    timer.cancel();
    EXPECT_EQ(active.count(), 2);
    EXPECT_FALSE(timer.isActive());
    // After cancel, progress is 0 at any date.
    EXPECT_DOUBLE_EQ(timer.progress(at(0)), 0);
}

} // namespace

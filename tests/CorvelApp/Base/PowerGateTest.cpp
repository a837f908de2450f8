/*
 * Tests the gate that combines sleep, lock, session activity and display state from demo sources
 * into a set of away reasons, reporting awake only while that set is empty. The gate reads time
 * through an injected clock that returns the fixture's `now`, so each test moves time by assigning
 * `now` before driving a source. QSignalSpy counts `awakeChanged` and `lowPowerChanged`, which
 * show that a change is published only on a real transition. Low power is tracked apart from
 * awake.
 */
#include "Base/PowerGate.h"
#include "Platform/DisplayPower.h"
#include "Platform/PowerProfile.h"
#include "Platform/SessionEvents.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace std::chrono;
using corvel::SysTime;

namespace {

struct PowerGateTest : ::testing::Test {
    // Fixed start instant, in seconds since the clock's epoch; absences are measured against it.
    SysTime now = SysTime(seconds(1'700'000'000));
    DemoSessionEvents session;
    DemoDisplayPower display;
    DemoPowerProfile profile;
    // Declared after the three sources, so they are built before the gate takes references to
    // them. The lambda captures `this`, so each call reads the current `now`.
    PowerGate gate{[this] { return now; }, session, display, profile};
};

TEST_F(PowerGateTest, OverlappingReasonsKeepTheGateAwayUntilTheLastClears)
{
    // One scripted event: its offset in seconds from the start, and whether the gate should be
    // awake after it.
    struct Step {
        const char* name;
        std::function<void(PowerGateTest&)> act;
        int atSecond;
        bool awake;
    };
    // Trace: sleep at 0 opens the absence. Lock, a second sleep and display off pile on. Wake at
    // 100 still leaves lock and display. "unknown" evidently clears the display reason, because
    // unlock alone at 130 makes the gate awake. The absence therefore lasts 130 s.
    const std::vector<Step> steps = {
        {"sleep", [](PowerGateTest& t) { t.session.setAsleep(true); }, 0, false},
        {"lock while asleep", [](PowerGateTest& t) { t.session.setLocked(true); }, 5, false},
        {"repeated sleep", [](PowerGateTest& t) { t.session.setAsleep(true); }, 20, false},
        {"display off", [](PowerGateTest& t) { t.display.setState(DisplayPower::State::off); }, 30, false},
        {"wake", [](PowerGateTest& t) { t.session.setAsleep(false); }, 100, false},
        {"display unknown", [](PowerGateTest& t) { t.display.setState(DisplayPower::State::unknown); }, 110,
         false},
        {"unlock", [](PowerGateTest& t) { t.session.setLocked(false); }, 130, true},
        {"unlock again", [](PowerGateTest& t) { t.session.setLocked(false); }, 140, true},
    };
    QSignalSpy spy(&gate, &PowerGate::awakeChanged);
    const SysTime start = now;
    for (const Step& step : steps) {
        // Set the clock before acting, so the gate stamps the change at this step's second.
        now = start + seconds(step.atSecond);
        step.act(*this);
        EXPECT_EQ(gate.awake(), step.awake) << step.name;
        if (!step.awake) {
            ASSERT_TRUE(gate.awaySince().has_value()) << step.name;
            EXPECT_EQ(*gate.awaySince(), start) << step.name << ": the absence began at the first reason";
        }
    }
    // Two transitions: into away at 0 and back at 130; the repeated sleep and the second unlock
    // publish nothing.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(gate.wakeCount(), 1);
    EXPECT_DOUBLE_EQ(gate.lastAwaySeconds(), 130.0);
    EXPECT_FALSE(gate.awaySince().has_value());
    EXPECT_TRUE(gate.away().empty());
}

TEST_F(PowerGateTest, EachReasonAloneMakesTheGateAwayAndCountsOneReturn)
{
    struct Row {
        const char* name;
        std::function<void(PowerGateTest&, bool away)> set;
        PowerGate::Reason reason;
    };
    const Row rows[] = {
        {"sleep", [](PowerGateTest& t, bool away) { t.session.setAsleep(away); }, PowerGate::Reason::sleep},
        {"display",
         [](PowerGateTest& t, bool away) {
             // Display off counts as away and on as present.
             t.display.setState(away ? DisplayPower::State::off : DisplayPower::State::on);
         },
         PowerGate::Reason::display},
        {"session", [](PowerGateTest& t, bool away) { t.session.setActive(!away); },
         PowerGate::Reason::session},
        {"locked", [](PowerGateTest& t, bool away) { t.session.setLocked(away); }, PowerGate::Reason::locked},
    };
    int returns = 0;
    for (const Row& row : rows) {
        row.set(*this, true);
        EXPECT_FALSE(gate.awake()) << row.name;
        EXPECT_EQ(gate.away(), std::set<PowerGate::Reason>{row.reason}) << row.name;
        // Each row is away for 7 s, so `lastAwaySeconds` is 7.0 every time, measured from that
        // row's own start.
        now += seconds(7);
        row.set(*this, false);
        EXPECT_TRUE(gate.awake()) << row.name;
        // `wakeCount` goes up by one for each return, so after the fourth row it is 4.
        EXPECT_EQ(gate.wakeCount(), ++returns) << row.name;
        EXPECT_DOUBLE_EQ(gate.lastAwaySeconds(), 7.0) << row.name;
    }
}

TEST_F(PowerGateTest, ClearingAnAbsentReasonIsHarmless)
{
    QSignalSpy spy(&gate, &PowerGate::awakeChanged);
    // Clearing reasons that were never set must not count a wake or emit anything.
    session.setLocked(false);
    session.setAsleep(false);
    EXPECT_TRUE(gate.awake());
    EXPECT_EQ(gate.wakeCount(), 0);
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(PowerGateTest, LowPowerPublishesChangesOnlyAndLeavesAwakeAlone)
{
    QSignalSpy lowPower(&gate, &PowerGate::lowPowerChanged);
    QSignalSpy awake(&gate, &PowerGate::awakeChanged);
    profile.setLowPower(true);
    // A repeated true must not publish a second time.
    profile.setLowPower(true);
    profile.setLowPower(false);
    // Exactly two signals: true, then false.
    ASSERT_EQ(lowPower.count(), 2);
    EXPECT_TRUE(lowPower.at(0).at(0).toBool());
    EXPECT_FALSE(lowPower.at(1).at(0).toBool());
    EXPECT_EQ(awake.count(), 0);
    EXPECT_TRUE(gate.awake());
}

TEST(PowerGateStart, TakesTheSourcesCurrentValues)
{
    DemoSessionEvents session;
    DemoDisplayPower display;
    DemoPowerProfile profile;
    display.setState(DisplayPower::State::off);
    profile.setLowPower(true);
    // The clock returns a default SysTime; the source states are read at construction, so display
    // off already makes the gate away.
    PowerGate gate([] { return SysTime(); }, session, display, profile);
    EXPECT_TRUE(gate.lowPower());
    EXPECT_FALSE(gate.awake());
}

} // namespace

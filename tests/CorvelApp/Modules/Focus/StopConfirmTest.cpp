// The stop button that asks twice where stopping costs the tree.
#include "Modules/Focus/StopConfirm.h"

#include "FocusHarness.h"

#include <gtest/gtest.h>

using namespace corvel::test;

namespace {

// Plants a 25-minute oak session. Only the mode varies between cases, so every other argument is
// left empty or false.
void plant(FocusSession& s, FocusMode mode = FocusMode::timer)
{
    s.plant(25, mode, std::nullopt, TreeSpecies::oak, std::nullopt, false, false);
}

} // namespace

TEST(StopConfirm, ATimerPastItsWindowNeedsASecondTapWithinThreeSeconds)
{
    FocusHarness h;
    FocusSession& s = h.launch();
    StopConfirm button(h.delays);
    plant(s);
    // Thirty seconds is past the free-cancel window (five seconds into a timer still stops at one
    // tap), so the first tap only arms the button and the timer keeps running.
    h.wait(30);
    button.tap(s);
    EXPECT_TRUE(button.armed());
    EXPECT_TRUE(s.running());
    // Two seconds is inside the three-second arming, so the second tap gives up the session and
    // records it as gaveUp.
    h.wait(2);
    button.tap(s);
    EXPECT_FALSE(button.armed());
    EXPECT_FALSE(s.running());
    EXPECT_EQ(s.book().records.back().outcome, FocusOutcome::gaveUp);

    plant(s);
    h.wait(30);
    button.tap(s);
    // At 3.1 s the arming has lapsed, so the next tap arms again instead of stopping.
    h.wait(3.1); // the arming runs out
    EXPECT_FALSE(button.armed());
    button.tap(s);
    EXPECT_TRUE(button.armed());
    EXPECT_TRUE(s.running());
}

TEST(StopConfirm, OneTapWhereStoppingCostsNothing)
{
    struct Case {
        const char* name;
        std::function<void(FocusHarness&, FocusSession&)> setUp;
        FocusSession::Phase after;
        std::size_t records;
    };
    // A stopwatch stopped after 700 s leaves one record. The cancelled timer, the break and the
    // idle session leave none, and every case ends idle after a single tap.
    const Case cases[] = {
        {"inside the free-cancel window",
         [](FocusHarness& h, FocusSession& s) {
             plant(s);
             h.wait(5);
         },
         FocusSession::Phase::idle, 0},
        {"a break", [](FocusHarness&, FocusSession& s) { s.startBreak(); }, FocusSession::Phase::idle, 0},
        {"a stopwatch",
         [](FocusHarness& h, FocusSession& s) {
             plant(s, FocusMode::stopwatch);
             h.wait(700);
         },
         FocusSession::Phase::idle, 1},
        {"nothing running", [](FocusHarness&, FocusSession&) {}, FocusSession::Phase::idle, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusHarness h;
        FocusSession& s = h.launch();
        StopConfirm button(h.delays);
        c.setUp(h, s);
        button.tap(s);
        EXPECT_FALSE(button.armed());
        EXPECT_EQ(s.phase(), c.after);
        EXPECT_EQ(s.book().records.size(), c.records);
    }
}

TEST(StopConfirm, ASecondTapAfterTheSessionEndedActsOnWhatRunsNow)
{
    FocusHarness h;
    FocusSession& s = h.launch();
    s.updatePrefs([](FocusPrefs& p) { p.autoBreak = true; });
    StopConfirm button(h.delays);
    plant(s);
    // 1498 s of the 1500 s (25-minute) timer, so the tap arms with two seconds to go. autoBreak
    // makes the timer's own completion start a short break.
    h.wait(1498);
    button.tap(s);
    ASSERT_TRUE(button.armed());
    h.wait(2); // completes by itself and a break starts
    ASSERT_EQ(s.phase(), FocusSession::Phase::shortBreak);
    // The armed tap from before the completion does not give up the finished tree: it stops the
    // break in one tap, and the last record stays completed.
    button.tap(s);
    EXPECT_EQ(s.phase(), FocusSession::Phase::idle);
    EXPECT_EQ(s.book().records.back().outcome, FocusOutcome::completed);
}

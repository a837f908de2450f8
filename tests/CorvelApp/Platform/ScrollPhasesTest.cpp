// Phases derived from the pauses between a touchpad's scroll steps.
#include "Platform/ScrollPhases.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Phase = GlobalInput::Phase;
using std::chrono::milliseconds;

// One thing done to the rule at a time in milliseconds, with what it answers.
struct Action {
    // The kind picks which of the three expectation fields below is checked; the other two keep
    // their defaults and are ignored.
    enum Kind { step, end, endsAt } kind;
    // Milliseconds from the case's start, turned into a time point by at().
    int at;
    Phase phase = Phase::none;        // for step
    bool ended = false;               // for end
    // An empty value means endsAt() must report that no end is pending.
    std::optional<int> endsAtMs = {}; // for endsAt
};

struct Case {
    const char* name;
    std::vector<Action> actions;
};

// Every time is offset 1000 ms from the clock's zero, so at(150) minus at(0) is exactly 150 ms and
// the pauses in the tables are plain differences.
ScrollPhases::Time at(int ms)
{
    return ScrollPhases::Time{} + milliseconds(1000 + ms);
}

} // namespace

TEST(ScrollPhases, FollowsThePausesBetweenSteps)
{
    // The cases probe the 150 ms pause on both sides: a step 150 ms after the last begins a new
    // gesture, while one at 149 ms changes it and moves the end to 149 + 150 = 299 ms.
    const Case cases[] = {
        {"the first step begins, close ones change",
         {{Action::step, 0, Phase::began}, {Action::step, 12, Phase::changed}, {Action::step, 161, Phase::changed}}},
        {"the gesture ends 150 ms after its last step, once",
         {{Action::step, 0, Phase::began},
          {Action::step, 20, Phase::changed},
          {Action::endsAt, 20, {}, false, 170},
          {Action::end, 169, {}, false},
          {Action::end, 170, {}, true},
          {Action::end, 400, {}, false},
          {Action::endsAt, 400, {}, false, std::nullopt},
          {Action::step, 410, Phase::began}}},
        {"a step after a pause begins even when the end was not taken",
         {{Action::step, 0, Phase::began}, {Action::step, 151, Phase::began}, {Action::step, 200, Phase::changed}}},
        {"a step exactly a pause later begins, as the end was due then",
         {{Action::step, 0, Phase::began}, {Action::step, 150, Phase::began}}},
        {"a step just inside the pause keeps the gesture going and moves its end",
         {{Action::step, 0, Phase::began},
          {Action::step, 149, Phase::changed},
          {Action::end, 150, {}, false},
          {Action::endsAt, 150, {}, false, 299},
          {Action::end, 299, {}, true}}},
        {"nothing to end before any step",
         {{Action::endsAt, 0, {}, false, std::nullopt}, {Action::end, 500, {}, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh rule for each case, so no gesture or pending end carries over from the case
        // before.
        ScrollPhases phases;
        for (const Action& a : c.actions) {
            // Together with the case's trace, a failure names both the case and the time of the
            // failing action.
            SCOPED_TRACE("at " + std::to_string(a.at) + " ms");
            switch (a.kind) {
            case Action::step:
                EXPECT_EQ(phases.step(at(a.at)), a.phase);
                break;
            case Action::end:
                EXPECT_EQ(phases.end(at(a.at)), a.ended);
                break;
            case Action::endsAt: {
                const std::optional<ScrollPhases::Time> when = phases.endsAt();
                // On a mismatch this returns from the whole test, so the cases after it do not
                // run.
                ASSERT_EQ(when.has_value(), a.endsAtMs.has_value());
                if (when) {
                    EXPECT_EQ(*when, at(*a.endsAtMs));
                }
                break;
            }
            }
        }
    }
}

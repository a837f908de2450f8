#pragma once

#include <CorvelCore/Calendar.h>
#include <CorvelCore/Json.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The garden's data: one rollup of the user's activity per calendar day, the
// daily goals, and the rule that turns a day and the goals into points.
// Plain values; GardenState owns the live ledger.

enum class GardenGoalKind { focus, tasks, time, agents };

namespace GardenGoalKinds {

inline constexpr std::array<GardenGoalKind, 4> all{GardenGoalKind::focus, GardenGoalKind::tasks,
                                                   GardenGoalKind::time, GardenGoalKind::agents};

std::string_view rawValue(GardenGoalKind kind);
std::optional<GardenGoalKind> fromRaw(std::string_view raw);
std::int64_t defaultTarget(GardenGoalKind kind);
std::int64_t minimum(GardenGoalKind kind);
std::int64_t maximum(GardenGoalKind kind);
// The goal editor's step.
int step(GardenGoalKind kind);

} // namespace GardenGoalKinds

struct GardenGoals {
    std::map<std::string, bool> enabled;         // kind raw value to on/off
    std::map<std::string, std::int64_t> targets; // kind raw value to target

    // Without an entry every goal is on except agents.
    bool isOn(GardenGoalKind kind) const;
    std::int64_t target(GardenGoalKind kind) const;
    // Stores the target clamped to the kind's range.
    void set(GardenGoalKind kind, std::int64_t target);
    void setOn(GardenGoalKind kind, bool on);
    // The kinds that are on, in kind order.
    std::vector<GardenGoalKind> active() const;

    bool operator==(const GardenGoals&) const = default;
};

struct GoalProgress {
    GardenGoalKind kind = GardenGoalKind::focus;
    double value = 0;
    std::int64_t target = 0;
    bool operator==(const GoalProgress&) const = default;
};

struct DayProgress {
    std::vector<GoalProgress> goals; // one per active goal, in kind order
    double points = 0;
    bool operator==(const DayProgress&) const = default;
};

struct DayRollup {
    double active = 0;                             // seconds active at the machine
    std::int64_t focusMinutes = 0;                 // whole minutes of recorded focus sessions
    std::int64_t tasks = 0;                        // the highest count of finished tasks reported
    std::map<std::string, std::int64_t> agentRuns; // by agent kind raw value
    std::map<std::string, std::int64_t> apps;      // by the app the agent ran in
    std::array<double, 24> hours{};                // active seconds per local hour
    double points = 0;                             // as last scored

    std::int64_t runs() const;
    bool operator==(const DayRollup&) const = default;
};

namespace GardenRules {

// One goal met exactly gives 100 points and at most 150; with two goals or
// more each gives at most 75, so meeting two exactly reaches 100.
DayProgress progress(const DayRollup& rollup, const GardenGoals& goals);

// Finished agent runs are reported by whatever sends hook events, and any
// program of the user's can send a flood of made-up ones; what they are
// credited is bounded, so the garden and its file hold only what a person's
// agents could do: a day credits at most maxRunsPerDay runs (five times the
// highest agents goal) and keeps at most maxAppsPerDay apps, each name cut to
// maxAppBytes (a run from a further app counts without its app); and runs are
// credited at most `burst` at once, then one every `refill` (RunCredit).
inline constexpr std::int64_t maxRunsPerDay = 100;
inline constexpr std::size_t maxAppsPerDay = 16;
inline constexpr std::size_t maxAppBytes = 255;

struct RunCredit {
    static constexpr double burst = 10;
    static constexpr std::chrono::seconds refill{6};

    double available = burst;
    std::optional<corvel::SysTime> filledAt;

    // Takes one run's credit at `now`; false when none is left. A clock set
    // back adds nothing.
    bool take(corvel::SysTime now);
};

} // namespace GardenRules

struct GardenLedger {
    std::map<std::string, DayRollup> days; // by day key
    GardenGoals goals;

    DayRollup rollup(corvel::SysTime on, const corvel::Calendar& calendar) const;
    std::map<std::string, double> points() const;
    // Some day holds activity (points alone do not count).
    bool hasHistory() const;

    // Each changes only the days named and rescores them under the ledger's goals.
    // Spreads an interval of activity over the days and hours it touches.
    void addActive(corvel::SysTime from, corvel::SysTime to, const corvel::Calendar& calendar);
    void addFocus(std::int64_t minutes, corvel::SysTime on, const corvel::Calendar& calendar);
    // The count never goes down.
    void setTasks(std::int64_t count, corvel::SysTime on, const corvel::Calendar& calendar);
    // Counts a run unless its day holds GardenRules::maxRunsPerDay already;
    // whether it counted.
    bool addRun(std::string_view kind, const std::optional<std::string>& origin, corvel::SysTime on,
                const corvel::Calendar& calendar);
    void rescore(corvel::SysTime on, const corvel::Calendar& calendar);
    // Keeps today and the 399 days before it.
    void prune(corvel::SysTime now, const corvel::Calendar& calendar);

    // The same made-up 75 days at every launch, for "--garden-demo".
    static GardenLedger demo(corvel::SysTime now, const corvel::Calendar& calendar);

    bool operator==(const GardenLedger&) const = default;
};

namespace GardenCopy {

// The one-line hint under today's tree.
std::string nudge(const DayProgress& progress, std::int64_t streak, int hour, bool hasGoals, bool hasHistory);

} // namespace GardenCopy

// "garden.json": plain JSON, keys sorted, every key written. Reading is
// tolerant: a missing or unreadable "goals" gives the default goals, a day or
// field that cannot be read takes its default; only a text that is no object
// or has no "days" object fails as a whole.
void to_json(corvel::Json& json, const GardenLedger& ledger);
void from_json(const corvel::Json& json, GardenLedger& ledger);
void to_json(corvel::Json& json, const DayRollup& rollup);
void from_json(const corvel::Json& json, DayRollup& rollup);
void to_json(corvel::Json& json, const GardenGoals& goals);
void from_json(const corvel::Json& json, GardenGoals& goals);

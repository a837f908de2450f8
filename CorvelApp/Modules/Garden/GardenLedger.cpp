/*
 * Implements the garden's day ledger: goal kinds and their ranges, goal settings, scoring, the
 * per-day changes, the demo ledger, the hint line and the JSON form. Each add or set method finds
 * its day with DayKey::of, creating the entry if it is absent. It then updates the counts and
 * recomputes that day's points through GardenRules::progress under the ledger's current goals. So
 * a day's stored points reflect the goals in force when it was last touched. The readers build a
 * fresh value and assign it only at the end, so a throw leaves the target unchanged.
 */
#include "Modules/Garden/GardenLedger.h"

#include "Modules/Focus/LenientJson.h"
#include "Modules/Garden/DayKey.h"
#include "Modules/Garden/Trees.h"

#include <CorvelCore/Text.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using corvel::Json;
using namespace std::chrono;
namespace L = LenientJson;

// MARK: goals

namespace GardenGoalKinds {

std::string_view rawValue(GardenGoalKind kind)
{
    switch (kind) {
    case GardenGoalKind::focus:
        return "focus";
    case GardenGoalKind::tasks:
        return "tasks";
    case GardenGoalKind::time:
        return "time";
    case GardenGoalKind::agents:
        return "agents";
    }
    return {};
}

std::optional<GardenGoalKind> fromRaw(std::string_view raw)
{
    // A linear scan over the four kinds; an unknown or differently cased string gives nullopt.
    for (const GardenGoalKind kind : all)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

std::int64_t defaultTarget(GardenGoalKind kind)
{
    switch (kind) {
    case GardenGoalKind::focus:
        return 60;
    case GardenGoalKind::tasks:
        return 3;
    case GardenGoalKind::time:
        return 30;
    case GardenGoalKind::agents:
        return 3;
    }
    return 1;
}

std::int64_t minimum(GardenGoalKind kind)
{
    return kind == GardenGoalKind::focus || kind == GardenGoalKind::time ? 15 : 1;
}

std::int64_t maximum(GardenGoalKind kind)
{
    switch (kind) {
    case GardenGoalKind::focus:
        return 240;
    case GardenGoalKind::time:
        return 480;
    case GardenGoalKind::tasks:
    case GardenGoalKind::agents:
        return 20;
    }
    return 20;
}

int step(GardenGoalKind kind)
{
    return kind == GardenGoalKind::focus || kind == GardenGoalKind::time ? 15 : 1;
}

} // namespace GardenGoalKinds

bool GardenGoals::isOn(GardenGoalKind kind) const
{
    const auto it = enabled.find(std::string(GardenGoalKinds::rawValue(kind)));
    return it != enabled.end() ? it->second : kind != GardenGoalKind::agents;
}

std::int64_t GardenGoals::target(GardenGoalKind kind) const
{
    const auto it = targets.find(std::string(GardenGoalKinds::rawValue(kind)));
    return it != targets.end() ? it->second : GardenGoalKinds::defaultTarget(kind);
}

void GardenGoals::set(GardenGoalKind kind, std::int64_t target)
{
    // Example: set(focus, 5) stores 15 and set(tasks, 50) stores 20. Only targets set here are
    // clamped; targets read from JSON are kept as written.
    targets[std::string(GardenGoalKinds::rawValue(kind))] =
        std::clamp(target, GardenGoalKinds::minimum(kind), GardenGoalKinds::maximum(kind));
}

void GardenGoals::setOn(GardenGoalKind kind, bool on)
{
    enabled[std::string(GardenGoalKinds::rawValue(kind))] = on;
}

std::vector<GardenGoalKind> GardenGoals::active() const
{
    std::vector<GardenGoalKind> out;
    for (const GardenGoalKind kind : GardenGoalKinds::all)
        if (isOn(kind))
            out.push_back(kind);
    return out;
}

// MARK: points

std::int64_t DayRollup::runs() const
{
    std::int64_t total = 0;
    for (const auto& [kind, count] : agentRuns)
        total += count;
    return total;
}

namespace GardenRules {

bool RunCredit::take(corvel::SysTime now)
{
    // Credit grows by elapsed time divided by refill: 30 s after filledAt adds 5, capped at burst
    // (10). Only a clock that moved forward adds credit.
    if (filledAt && now > *filledAt) {
        const double earned = std::chrono::duration<double>(now - *filledAt) / refill;
        available = std::min(burst, available + earned);
    }
    // filledAt only moves forward, so after the clock is set back, no credit accrues until time
    // passes the old mark again.
    if (!filledAt || now > *filledAt)
        filledAt = now;
    // A fresh RunCredit starts full, so ten calls at the same instant succeed and the eleventh
    // returns false.
    if (available < 1)
        return false;
    available -= 1;
    return true;
}

namespace {

double measure(const DayRollup& rollup, GardenGoalKind kind)
{
    switch (kind) {
    case GardenGoalKind::focus:
        return double(rollup.focusMinutes);
    case GardenGoalKind::tasks:
        return double(rollup.tasks);
    case GardenGoalKind::time:
        // active is in seconds, so the time goal compares minutes: 1800 s gives 30, the default
        // target.
        return rollup.active / 60;
    case GardenGoalKind::agents:
        return double(rollup.runs());
    }
    return 0;
}

} // namespace

DayProgress progress(const DayRollup& rollup, const GardenGoals& goals)
{
    DayProgress out;
    for (const GardenGoalKind kind : goals.active())
        out.goals.push_back({kind, measure(rollup, kind), goals.target(kind)});
    // With no goal on, the result is zero points and an empty list.
    if (out.goals.empty())
        return out;
    // A single goal counts in full; with two or more, each is halved. Three goals met exactly give
    // 150.
    const double divisor = out.goals.size() == 1 ? 1 : 2;
    // Each ratio is capped at 1.5, and max with 1 keeps a zero or negative target read from JSON
    // from being a divisor. Example: 45 focus minutes against 60, alone, gives 75 points.
    for (const GoalProgress& goal : out.goals)
        out.points +=
            std::min(goal.value / double(std::max<std::int64_t>(goal.target, 1)), 1.5) * 100 / divisor;
    return out;
}

} // namespace GardenRules

// MARK: the ledger

DayRollup GardenLedger::rollup(corvel::SysTime on, const corvel::Calendar& calendar) const
{
    // A day with no entry reads as an empty rollup and none is added.
    const auto it = days.find(DayKey::of(on, calendar));
    return it != days.end() ? it->second : DayRollup{};
}

std::map<std::string, double> GardenLedger::points() const
{
    std::map<std::string, double> out;
    for (const auto& [key, day] : days)
        out.emplace(key, day.points);
    return out;
}

bool GardenLedger::hasHistory() const
{
    return std::any_of(days.begin(), days.end(), [](const auto& entry) {
        const DayRollup& d = entry.second;
        return d.active > 0 || d.focusMinutes > 0 || d.tasks > 0 || d.runs() > 0;
    });
}

void GardenLedger::addActive(corvel::SysTime from, corvel::SysTime to, const corvel::Calendar& calendar)
{
    // An empty or reversed interval changes nothing and creates no entry.
    if (!(to > from))
        return;
    std::vector<std::string> touched;
    corvel::SysTime cursor = from;
    while (cursor < to) {
        // The local hour holding the cursor ends where the wall clock next shows minute 0.
        const corvel::DateComponents c = calendar.components(cursor);
        // intoHour is how far the cursor is past the wall clock's last minute 0, sub-second part
        // included. Example: 14:25:10.5 gives 25 min 10.5 s, so hourEnd is 15:00.
        const auto intoHour = minutes(c.minute) + seconds(c.second) + (cursor - floor<seconds>(cursor));
        const corvel::SysTime hourEnd = cursor - intoHour + hours(1);
        // If hourEnd were not after the cursor, the cursor would never advance; the rest of the
        // interval is then booked to the current hour instead.
        const corvel::SysTime stop = hourEnd > cursor ? hourEnd : to;
        const corvel::SysTime segmentEnd = std::min(stop, to);

        // Each segment lies within one local hour and so within one day. Example: 23:30 to 00:30
        // adds 1800 s to hour 23 of one day and 1800 s to hour 0 of the next.
        const std::string key = DayKey::of(cursor, calendar);
        DayRollup& day = days[key];
        const double length = duration<double>(segmentEnd - cursor).count();
        // The clamp keeps an out-of-range hour from indexing past the array.
        day.hours[std::size_t(std::clamp(c.hour, 0, 23))] += length;
        day.active += length;
        // touched holds each day once, so each is rescored once.
        if (std::find(touched.begin(), touched.end(), key) == touched.end())
            touched.push_back(key);
        cursor = segmentEnd;
    }
    // Rescoring happens after the loop, so it sees each day's final totals.
    for (const std::string& key : touched)
        days[key].points = GardenRules::progress(days[key], goals).points;
}

void GardenLedger::addFocus(std::int64_t minutes, corvel::SysTime on, const corvel::Calendar& calendar)
{
    if (minutes <= 0)
        return;
    DayRollup& day = days[DayKey::of(on, calendar)];
    day.focusMinutes += minutes;
    // A zero or negative count returned early above, so no empty entry is made for it.
    day.points = GardenRules::progress(day, goals).points;
}

void GardenLedger::setTasks(std::int64_t count, corvel::SysTime on, const corvel::Calendar& calendar)
{
    DayRollup& day = days[DayKey::of(on, calendar)];
    // Keeps the larger count, so a lower report later that day changes nothing. Unlike addFocus,
    // this creates the day's entry even for 0.
    day.tasks = std::max(day.tasks, count);
    day.points = GardenRules::progress(day, goals).points;
}

bool GardenLedger::addRun(std::string_view kind, const std::optional<std::string>& origin, corvel::SysTime on,
                          const corvel::Calendar& calendar)
{
    DayRollup& day = days[DayKey::of(on, calendar)];
    // The cap counts all agent kinds together: once 100 are held, the run is refused and no count
    // changes, though the day's entry exists.
    if (day.runs() >= GardenRules::maxRunsPerDay)
        return false;
    day.agentRuns[std::string(kind)] += 1;
    // An empty app name is treated like a missing one.
    if (origin && !origin->empty()) {
        // Cutting before the lookup makes names that share their first 255 bytes count as one app.
        std::string app = corvel::Text::utf8Prefix(*origin, GardenRules::maxAppBytes);
        // A known app always counts. A new one is added only while fewer than 16 are held;
        // otherwise the run counts without its app.
        if (const auto known = day.apps.find(app); known != day.apps.end())
            known->second += 1;
        else if (day.apps.size() < GardenRules::maxAppsPerDay)
            day.apps.emplace(std::move(app), 1);
    }
    day.points = GardenRules::progress(day, goals).points;
    return true;
}

void GardenLedger::rescore(corvel::SysTime on, const corvel::Calendar& calendar)
{
    // Never creates an entry.
    const auto it = days.find(DayKey::of(on, calendar));
    if (it != days.end())
        it->second.points = GardenRules::progress(it->second, goals).points;
}

void GardenLedger::prune(corvel::SysTime now, const corvel::Calendar& calendar)
{
    const auto oldest = calendar.adding(corvel::CalendarUnit::day, -399, now);
    // If the calendar cannot compute the date, nothing is removed.
    if (!oldest)
        return;
    const std::string cutoff = DayKey::of(*oldest, calendar);
    // Removes every key that sorts before the cutoff key, so that day and later ones remain.
    std::erase_if(days, [&cutoff](const auto& entry) { return entry.first < cutoff; });
}

// MARK: the demonstration garden

namespace {

// A 64-bit linear congruential generator; its top 31 bits make a uniform value.
class DemoRandom {
public:
    double next()
    {
        // Each call advances the state once. The top 31 bits divided by 2^31 give a value in [0,
        // 1).
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return double(m_state >> 33) / 2147483648.0;
    }

private:
    // A fixed seed, so demo() draws the same sequence for the same now and calendar.
    std::uint64_t m_state = 0x5EEDC0FFEE123457ull;
};

bool inRanges(int daysAgo, std::initializer_list<std::pair<int, int>> ranges)
{
    for (const auto& [low, high] : ranges)
        if (daysAgo >= low && daysAgo <= high)
            return true;
    return false;
}

double weekdayFactor(int weekday)
{
    static constexpr std::array<double, 7> factors{0.55, 1.0, 1.15, 1.2, 1.1, 0.9, 0.6}; // Sunday first
    // The clamp maps a weekday outside 1..7 to the nearest end; calendar weekday 2 reads 1.0.
    return factors[std::size_t(std::clamp(weekday, 1, 7) - 1)];
}

// Spreads `activeMinutes` over the hours 0..lastHour by the day's usual shape.
void spreadHours(DayRollup& day, double activeMinutes, int lastHour, DemoRandom& random)
{
    static constexpr std::array<double, 24> weights{0.3, 0.2, 0.4, 0.5, 0.9, 1.0, 1.0, 0.6,
                                                    0.2, 0.2, 0.5, 0.8, 0.9, 0.6, 0.5, 0.6,
                                                    0.9, 1.0, 0.8, 0.4, 0.3, 0.6, 0.7, 0.3};
    std::array<double, 24> share{};
    double sum = 0;
    for (int h = 0; h <= lastHour; ++h) {
        // Each hour's weight is jittered by a factor in [0.7, 1.3) and then normalised, so the
        // hours sum to activeMinutes * 60 seconds whatever the draws.
        share[std::size_t(h)] = weights[std::size_t(h)] * (0.7 + 0.6 * random.next());
        sum += share[std::size_t(h)];
    }
    // The floor keeps the division defined. With lastHour below 0, no hour is filled and active
    // ends at 0.
    sum = std::max(sum, 0.001);
    day.hours.fill(0);
    for (int h = 0; h <= lastHour; ++h)
        day.hours[std::size_t(h)] = share[std::size_t(h)] / sum * activeMinutes * 60;
    // active is the sum of the hours, so the two agree in seconds.
    day.active = std::accumulate(day.hours.begin(), day.hours.end(), 0.0);
}

void addDemoRuns(DayRollup& day, int weekday, DemoRandom& random)
{
    // 2 to 7 runs, plus two on weekdays 2 to 6.
    int count = int(2 + 6 * random.next());
    if (weekday >= 2 && weekday <= 6)
        count += 2;
    // Each run takes one or two draws, so changing the draws here shifts every later day of the
    // demo.
    for (int i = 0; i < count; ++i) {
        const double agent = random.next();
        // The thresholds split draws about 55, 23, 14 and 8 percent across the four kinds.
        const char* kind = agent < 0.55   ? "claude"
                           : agent < 0.78 ? "codex"
                           : agent < 0.92 ? "cursor"
                                          : "gemini";
        day.agentRuns[kind] += 1;
        std::string app;
        // This kind always gets one fixed app; the others draw among three.
        if (std::string_view(kind) == "cursor") {
            app = "com.todesktop.230313mzl4w4u92";
        } else {
            const double where = random.next();
            app = where < 0.5    ? "org.gnome.Terminal"
                  : where < 0.78 ? "com.microsoft.VSCode"
                                 : "com.googlecode.iterm2";
        }
        day.apps[app] += 1;
    }
}

} // namespace

GardenLedger GardenLedger::demo(corvel::SysTime now, const corvel::Calendar& calendar)
{
    GardenLedger ledger;
    DemoRandom random;
    const corvel::SysTime today = calendar.startOfDay(now);
    // Walks from 74 days ago up to today, 75 dates, drawing in that order.
    for (int daysAgo = 74; daysAgo >= 0; --daysAgo) {
        const auto date = calendar.adding(corvel::CalendarUnit::day, -daysAgo, today);
        // A date the calendar cannot produce is skipped.
        if (!date)
            continue;
        const int weekday = calendar.weekday(*date);
        const bool grown = inRanges(
            daysAgo, {{1, 5}, {7, 13}, {17, 37}, {39, 40}, {42, 48}, {50, 52}, {55, 60}, {63, 66}, {68, 74}});
        const bool light =
            inRanges(daysAgo, {{6, 6}, {14, 16}, {38, 38}, {41, 41}, {49, 49}, {53, 54}, {61, 61}, {67, 67}});
        DayRollup day;
        // Today's activity is spread only over the hours up to the current one.
        if (daysAgo == 0) {
            day.focusMinutes = 30;
            day.tasks = 1;
            spreadHours(day, 14, calendar.components(now).hour, random);
            addDemoRuns(day, weekday, random);
        } else if (grown) {
            day.focusMinutes = std::int64_t(60 + 70 * random.next());
            day.tasks = 3 + std::int64_t(4 * random.next());
            spreadHours(day, (95 + 120 * random.next()) * weekdayFactor(weekday), 23, random);
            addDemoRuns(day, weekday, random);
        } else if (light) {
            day.focusMinutes = std::int64_t(35 * random.next());
            day.tasks = std::int64_t(2 * random.next());
            spreadHours(day, 5 + 15 * random.next(), 23, random);
        } else {
            continue; // 62 days ago has no entry
        }
        // Scored under the default goals (focus, tasks and time on). Every grown day meets all
        // three, since focus is at least 60, tasks at least 3 and time at least 52 minutes, so it
        // scores 150 or more.
        day.points = GardenRules::progress(day, ledger.goals).points;
        ledger.days[DayKey::of(*date, calendar)] = std::move(day);
    }
    return ledger;
}

// MARK: the hint

namespace GardenCopy {

namespace {

std::string capitalised(std::string text)
{
    // Only an ASCII lowercase first byte is changed.
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = char(text[0] - 'a' + 'A');
    return text;
}

double ratio(const GoalProgress& goal)
{
    return std::min(goal.value / double(std::max<std::int64_t>(goal.target, 1)), 1.5);
}

std::string phrase(const DayProgress& progress)
{
    std::vector<GoalProgress> unmet;
    // A goal is unmet while below its target. When all are met, the generic phrase is returned.
    for (const GoalProgress& goal : progress.goals)
        if (goal.value < double(goal.target))
            unmet.push_back(goal);
    if (unmet.empty())
        return "a little more";
    // The unmet goal nearest completion comes first, and ties keep kind order. Example: focus
    // 45/60 (0.75) comes before tasks 1/3 (0.33).
    std::stable_sort(unmet.begin(), unmet.end(),
                     [](const GoalProgress& a, const GoalProgress& b) { return ratio(a) > ratio(b); });
    const GoalProgress& goal = unmet.front();
    // The remainder is rounded up: 45.2 of 60 minutes needs 15.
    const auto n = std::max<std::int64_t>(0, std::int64_t(std::ceil(double(goal.target) - goal.value)));
    std::string unit;
    std::string tail;
    switch (goal.kind) {
    case GardenGoalKind::focus:
        unit = "minutes";
        tail = " of focus";
        break;
    case GardenGoalKind::time:
        unit = "minutes";
        tail = " of time with the app";
        break;
    case GardenGoalKind::tasks:
        unit = "tasks";
        break;
    case GardenGoalKind::agents:
        unit = "runs";
        break;
    }
    // Drops the plural s, as in "1 more task".
    if (n == 1)
        unit.pop_back();
    return std::to_string(n) + " more " + unit + tail;
}

} // namespace

std::string nudge(const DayProgress& progress, std::int64_t streak, int hour, bool hasGoals, bool hasHistory)
{
    // The checks run in order. So blossom wins over the streak warning, and the first-seed line
    // needs both no history and zero points.
    if (!hasGoals)
        return "Turn on a goal and your tree starts to grow.";
    if (PlantStages::forPoints(progress.points) == PlantStage::blossom)
        return "In full blossom. Rest, or keep going for the fun of it.";
    if (progress.points >= 100)
        return "Today's tree is planted. Anything more makes it blossom.";
    if (!hasHistory && progress.points == 0)
        return "Plant your first seed: do one thing on your list and it sprouts.";
    const std::string more = phrase(progress);
    // From 18:00 on, with a streak of one or more, the warning comes before the progress lines.
    if (streak >= 1 && hour >= 18)
        return "Your " + std::to_string(streak) + " day streak ends tonight. " + capitalised(more) +
               " keeps it growing.";
    if (progress.points > 0)
        return "Keep growing: " + more + " plants today's tree.";
    return "A new day, a new seed. " + capitalised(more) + " gets it going.";
}

} // namespace GardenCopy

// MARK: stored form

void to_json(Json& json, const GardenGoals& goals)
{
    json = Json{{"enabled", goals.enabled}, {"targets", goals.targets}};
}

void from_json(const Json& json, GardenGoals& goals)
{
    GardenGoals out;
    // Entries of the wrong type are skipped one by one. Keys are kept whatever they are, known
    // kind or not.
    if (const Json* enabled = L::member(json, "enabled"); enabled && enabled->is_object()) {
        for (auto it = enabled->begin(); it != enabled->end(); ++it)
            if (const auto on = L::boolean(&it.value()))
                out.enabled[it.key()] = *on;
    }
    if (const Json* targets = L::member(json, "targets"); targets && targets->is_object()) {
        for (auto it = targets->begin(); it != targets->end(); ++it)
            if (const auto target = L::integer(&it.value()))
                out.targets[it.key()] = *target;
    }
    // Replaces everything, so a missing "enabled" returns every switch to its default.
    goals = std::move(out);
}

namespace {

std::map<std::string, std::int64_t> counts(const Json* value)
{
    std::map<std::string, std::int64_t> out;
    // Anything but an object gives an empty map; non-integer values are dropped.
    if (!value || !value->is_object())
        return out;
    for (auto it = value->begin(); it != value->end(); ++it)
        if (const auto n = L::integer(&it.value()))
            out[it.key()] = *n;
    return out;
}

// A day's apps as they are kept: each name cut to its length, and only the
// most counted ones (a file written before the bound may hold thousands).
std::map<std::string, std::int64_t> boundedApps(const std::map<std::string, std::int64_t>& apps)
{
    std::map<std::string, std::int64_t> cut;
    // Names that become equal after cutting merge their counts.
    for (const auto& [name, count] : apps)
        cut[corvel::Text::utf8Prefix(name, GardenRules::maxAppBytes)] += count;
    if (cut.size() <= GardenRules::maxAppsPerDay)
        return cut;
    std::vector<std::pair<std::string, std::int64_t>> order(cut.begin(), cut.end());
    // Most counted first. Among equal counts the map's key order stays, so ties go to the names
    // that sort first.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    order.resize(GardenRules::maxAppsPerDay);
    return {order.begin(), order.end()};
}

double finiteOr(std::optional<double> value, double fallback)
{
    return value && std::isfinite(*value) ? *value : fallback;
}

} // namespace

void to_json(Json& json, const DayRollup& rollup)
{
    json = Json{
        {"active", rollup.active}, {"focusMinutes", rollup.focusMinutes},
        {"tasks", rollup.tasks},   {"agentRuns", rollup.agentRuns},
        {"apps", rollup.apps},     {"hours", rollup.hours},
        {"points", rollup.points},
    };
}

void from_json(const Json& json, DayRollup& rollup)
{
    // The ledger's reader catches this throw and drops just this day.
    if (!json.is_object())
        throw Json::type_error::create(302, "a day must be an object", &json);
    DayRollup out;
    out.active = finiteOr(L::number(L::member(json, "active")), 0);
    out.focusMinutes = L::integer(L::member(json, "focusMinutes")).value_or(0);
    out.tasks = L::integer(L::member(json, "tasks")).value_or(0);
    out.agentRuns = counts(L::member(json, "agentRuns"));
    // Apps read from the file get the same bounds that addRun applies.
    out.apps = boundedApps(counts(L::member(json, "apps")));
    // All or nothing: an array of another length, or one with a non-finite entry, leaves all 24
    // hours at 0.
    if (const Json* hours = L::member(json, "hours"); hours && hours->is_array() && hours->size() == 24) {
        std::array<double, 24> values{};
        bool readable = true;
        for (std::size_t h = 0; h < 24 && readable; ++h) {
            const auto v = L::number(&(*hours)[h]);
            readable = v && std::isfinite(*v);
            values[h] = readable ? *v : 0;
        }
        if (readable)
            out.hours = values;
    }
    out.points = finiteOr(L::number(L::member(json, "points")), 0);
    rollup = std::move(out);
}

void to_json(Json& json, const GardenLedger& ledger)
{
    Json days = Json::object();
    // Each day is written through the DayRollup to_json above.
    for (const auto& [key, day] : ledger.days)
        days[key] = day;
    json = Json{{"days", std::move(days)}, {"goals", ledger.goals}};
}

void from_json(const Json& json, GardenLedger& ledger)
{
    const Json* days = L::member(json, "days");
    if (!days || !days->is_object())
        throw Json::type_error::create(302, "the garden must be an object with \"days\"", &json);
    GardenLedger out;
    for (auto it = days->begin(); it != days->end(); ++it) {
        try {
            // Any day whose read throws is skipped without affecting the others.
            out.days[it.key()] = it.value().get<DayRollup>();
        } catch (const std::exception&) {
            // One unreadable day is dropped; the rest of the garden stays.
        }
    }
    // A "goals" member that is not an object leaves the default goals.
    if (const Json* goals = L::member(json, "goals"); goals && goals->is_object())
        out.goals = goals->get<GardenGoals>();
    ledger = std::move(out);
}

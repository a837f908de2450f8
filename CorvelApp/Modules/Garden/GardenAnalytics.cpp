/*
 * Builds a garden summary over the `range` days ending today, from the ledger's day rollups and
 * the streak's statuses. It produces per-day stats oldest first, hourly minutes, and weekday
 * averages counted only from the first recorded day. It also gives totals, the best day, weekday
 * and hour, and agent and app counts sorted by count.
 */
#include "Modules/Garden/GardenAnalytics.h"

#include "Modules/Garden/DayKey.h"

#include <algorithm>
#include <map>

namespace GardenAnalytics {

namespace {

// Sorts by count, highest first, with equal counts by id ascending.
std::vector<CountItem> sorted(const std::map<std::string, std::int64_t>& counts)
{
    std::vector<CountItem> out;
    for (const auto& [id, count] : counts)
        out.push_back({id, count});
    std::sort(out.begin(), out.end(), [](const CountItem& a, const CountItem& b) {
        return a.count != b.count ? a.count > b.count : a.id < b.id;
    });
    return out;
}

} // namespace

// Returns the index of the first largest value. It gives nothing when the list is empty or the
// largest is not above 0. For example, {0, 3, 3} gives 1.
std::optional<int> peak(const std::vector<double>& values)
{
    if (values.empty())
        return std::nullopt;
    const auto best = std::max_element(values.begin(), values.end());
    if (!(*best > 0))
        return std::nullopt;
    return int(std::find(values.begin(), values.end(), *best) - values.begin());
}

GardenSummary summary(const GardenLedger& ledger, const StreakResult& streak, int range, corvel::SysTime now,
                      const corvel::Calendar& calendar)
{
    GardenSummary out;
    out.range = range;
    out.hourMinutes.assign(24, 0);
    const corvel::SysTime today = calendar.startOfDay(now);
    std::optional<std::size_t> firstRecorded;
    std::map<std::string, std::int64_t> agents;
    std::map<std::string, std::int64_t> apps;

    // Offsets run from range-1 down to 0, so days come oldest first. A date the calendar cannot
    // compute is skipped, and range ≤ 0 gives no days.
    for (int offset = range - 1; offset >= 0; --offset) {
        const auto date = calendar.adding(corvel::CalendarUnit::day, -offset, today);
        if (!date)
            continue;
        DayStat stat;
        stat.key = DayKey::of(*date, calendar);
        stat.date = calendar.startOfDay(*date);
        const auto entry = ledger.days.find(stat.key);
        const DayRollup rollup = entry != ledger.days.end() ? entry->second : DayRollup{};
        // The rollup keeps active time and hours in seconds; each becomes whole minutes here.
        stat.activeMinutes = rollup.active / 60;
        stat.focusMinutes = rollup.focusMinutes;
        stat.tasks = rollup.tasks;
        stat.runs = rollup.runs();
        stat.points = rollup.points;
        const auto status = streak.statuses.find(stat.key);
        stat.status = status != streak.statuses.end() ? status->second : DayStatus::empty;
        if (!firstRecorded && entry != ledger.days.end())
            firstRecorded = out.days.size();
        for (const auto& [kind, count] : rollup.agentRuns)
            agents[kind] += count;
        for (const auto& [app, count] : rollup.apps)
            apps[app] += count;
        for (std::size_t h = 0; h < 24; ++h)
            out.hourMinutes[h] += rollup.hours[h] / 60;
        out.days.push_back(std::move(stat));
    }

    // This counts from the first day present in the ledger through today. For example, with range
    // 7 and the first entry at index 4, countedDays is 3.
    out.countedDays = firstRecorded ? int(out.days.size() - *firstRecorded) : 0;

    std::map<int, double> weekdayTotals;
    std::map<int, int> weekdayCounts;
    for (std::size_t i = out.days.size() - std::size_t(out.countedDays); i < out.days.size(); ++i) {
        const int weekday = calendar.weekday(out.days[i].date);
        weekdayTotals[weekday] += out.days[i].activeMinutes;
        weekdayCounts[weekday] += 1;
    }
    for (int j = 0; j < 7; ++j) {
        // Lists weekdays 1–7 starting at firstWeekday; for example, 2 gives 2, 3, 4, 5, 6, 7, 1.
        const int weekday = ((calendar.firstWeekday() + j - 1) % 7) + 1;
        out.weekdayOrder.push_back(weekday);
        const auto count = weekdayCounts.find(weekday);
        // A weekday with no counted days divides a 0 total by 1, so its average is 0.
        out.weekdayAverages.push_back(weekdayTotals[weekday] /
                                      double(count != weekdayCounts.end() ? count->second : 1));
    }

    for (const DayStat& day : out.days) {
        out.totalActiveMinutes += day.activeMinutes;
        out.totalFocusMinutes += day.focusMinutes;
        out.totalTasks += day.tasks;
        out.totalRuns += day.runs;
        out.grownDays += day.status == DayStatus::grown;
        // Strictly greater keeps the earliest of equal days, and a day with 0 active minutes is
        // never best.
        if (day.activeMinutes > 0 && (!out.bestDay || day.activeMinutes > out.bestDay->activeMinutes))
            out.bestDay = day;
    }
    if (const auto best = peak(out.weekdayAverages))
        out.bestWeekday = out.weekdayOrder[std::size_t(*best)];
    out.bestHour = peak(out.hourMinutes);
    out.agents = sorted(agents);
    out.apps = sorted(apps);
    // Integer division, so the average is in whole minutes.
    out.averageActiveMinutes = out.countedDays >= 1 ? out.totalActiveMinutes / out.countedDays : 0;
    return out;
}

} // namespace GardenAnalytics

#pragma once

// Garden ledgers for the home page's cards and the analytics page, on a fixed
// calendar: nothing at all, a few named days, and a full year of records.
#include "Modules/Garden/DayKey.h"
#include "Modules/Garden/GardenLedger.h"
#include "Modules/Garden/GardenState.h"

#include "TestCalendars.h"

#include <memory>

namespace corvel::test {

inline std::string dayKey(int ago, corvel::SysTime now, const corvel::Calendar& calendar = newYork())
{
    return DayKey::of(*calendar.adding(corvel::CalendarUnit::day, -ago, calendar.startOfDay(now)), calendar);
}

// A day that grew its tree (points 120) or not (30), with some activity.
inline DayRollup day(double points, double activeMinutes = 45, std::int64_t focus = 25,
                     std::int64_t tasks = 2)
{
    DayRollup r;
    r.points = points;
    r.active = activeMinutes * 60;
    r.focusMinutes = focus;
    r.tasks = tasks;
    r.hours[10] = r.active * 0.6;
    r.hours[15] = r.active * 0.4;
    return r;
}

// 365 days ending today: most days grow a tree, every ninth misses; agent
// runs in three agents and three apps, activity spread over the day.
inline GardenLedger yearLedger(corvel::SysTime now, const corvel::Calendar& calendar = newYork())
{
    GardenLedger ledger;
    for (int i = 0; i < 365; ++i) {
        const bool missed = i % 9 == 4 || i == 20 || i == 21; // two in a row: one stays missed
        DayRollup r = day(missed ? 30 : 120, 20 + (i * 37) % 160, (i * 13) % 90, i % 6);
        r.hours = {};
        for (int h = 8; h < 20; ++h)
            r.hours[std::size_t(h)] = r.active / 12 * (h == 14 ? 2 : 1) * 12 / 13;
        r.agentRuns = {{"claude", i % 4}, {"codex", i % 3 == 0 ? 1 : 0}, {"cursor", i % 7 == 0 ? 2 : 0}};
        r.apps = {{"com.microsoft.VSCode", i % 4},
                  {"org.gnome.Terminal", i % 3 == 0 ? 1 : 0},
                  {"dev.warp.Warp-Stable", i % 7 == 0 ? 2 : 0}};
        ledger.days[dayKey(i, now, calendar)] = r;
    }
    return ledger;
}

// A garden that keeps nothing, on the test's clock and calendar.
inline std::unique_ptr<GardenState> gardenOf(GardenLedger ledger, corvel::SysTime now,
                                             const corvel::Calendar& calendar = newYork())
{
    return std::make_unique<GardenState>(
        nullptr, calendar, [now] { return now; }, std::move(ledger));
}

} // namespace corvel::test

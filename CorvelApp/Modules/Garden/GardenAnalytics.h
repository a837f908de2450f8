#pragma once

#include "Modules/Garden/GardenLedger.h"
#include "Modules/Garden/GardenStreak.h"

#include <optional>
#include <string>
#include <vector>

struct DayStat {
    std::string key;
    corvel::SysTime date; // the day's start
    double activeMinutes = 0;
    std::int64_t focusMinutes = 0;
    std::int64_t tasks = 0;
    std::int64_t runs = 0;
    double points = 0;
    DayStatus status = DayStatus::empty;
    bool operator==(const DayStat&) const = default;
};

struct CountItem {
    std::string id; // an agent kind raw value or an app id
    std::int64_t count = 0;
    bool operator==(const CountItem&) const = default;
};

struct GardenSummary {
    int range = 0;
    std::vector<DayStat> days; // oldest first, today last
    double totalActiveMinutes = 0;
    double averageActiveMinutes = 0;
    int countedDays = 0; // from the first day of the range the ledger holds through today
    std::optional<DayStat> bestDay;
    std::int64_t totalFocusMinutes = 0;
    std::int64_t totalTasks = 0;
    std::int64_t totalRuns = 0;
    int grownDays = 0;
    std::vector<int> weekdayOrder;       // 1 = Sunday ... 7, from the calendar's first weekday
    std::vector<double> weekdayAverages; // in weekdayOrder
    std::optional<int> bestWeekday;
    std::vector<double> hourMinutes; // 24 values
    std::optional<int> bestHour;
    std::vector<CountItem> agents; // most first
    std::vector<CountItem> apps;
};

// What the ledger says about the last `range` days; pure.
namespace GardenAnalytics {

GardenSummary summary(const GardenLedger& ledger, const StreakResult& streak, int range, corvel::SysTime now,
                      const corvel::Calendar& calendar);

// The first index of the greatest value when that value is above 0.
std::optional<int> peak(const std::vector<double>& values);

} // namespace GardenAnalytics

#pragma once

#include <CorvelCore/Calendar.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

enum class DayStatus { grown, rain, missed, pending, empty };

struct StreakRun {
    corvel::SysTime start;   // the first day of the run, at the day's start
    corvel::SysTime end;     // the last grown or rain day
    std::int64_t length = 0; // grown days; rain days do not count
    bool ongoing = false;

    bool operator==(const StreakRun&) const = default;
};

struct StreakResult {
    std::int64_t current = 0;
    std::int64_t longest = 0;
    std::map<std::string, DayStatus> statuses;    // every day from the oldest ledger day to today
    std::map<std::string, std::int64_t> lengthOn; // run length on each grown day
    std::vector<StreakRun> runs;
    std::int64_t rainReadyIn = 0; // days until a rain day can be granted again
    bool todayGrown = false;

    bool operator==(const StreakResult&) const = default;
};

// Consecutive grown days (points at or above a threshold). One missed day
// right after a grown day is forgiven as a rain day, at most once in seven
// days; a day still pending today does not break the run.
namespace GardenStreak {

StreakResult compute(const std::map<std::string, double>& points, corvel::SysTime today,
                     const corvel::Calendar& calendar, double threshold);

} // namespace GardenStreak

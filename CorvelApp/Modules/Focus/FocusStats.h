#pragma once

#include "Modules/Focus/FocusBook.h"

#include <CorvelCore/Calendar.h>

#include <optional>
#include <string_view>
#include <vector>

enum class StatsPeriod { day, week, month, year };

std::string_view rawValue(StatsPeriod period);

// The numbers behind the focus statistics: a period's records, its bar chart,
// a summary and the minutes per tag. Minutes are always whole minutes of
// summed seconds, never sums of per-record minutes.
namespace FocusStats {

struct Bar {
    QString label;
    std::int64_t minutes = 0;
    bool operator==(const Bar&) const = default;
};

struct TagTotal {
    std::optional<QString> tagID; // none for records without a tag
    std::int64_t minutes = 0;
    bool operator==(const TagTotal&) const = default;
};

struct Summary {
    std::int64_t minutes = 0;
    std::int64_t trees = 0;    // completed sessions
    std::int64_t withered = 0; // given-up sessions
    std::int64_t coins = 0;
    bool operator==(const Summary&) const = default;
};

// The first instant of the period that ends now: today; the last 7 or 30 days
// including today; or the current month and the eleven before it.
FocusTime start(StatsPeriod period, FocusTime now, const corvel::Calendar& calendar);

// Records that ended from the period's start to a minute past now, by end, stable.
std::vector<FocusRecord> records(const std::vector<FocusRecord>& records, StatsPeriod period, FocusTime now,
                                 const corvel::Calendar& calendar);

// 24 hourly bars, 7 or 30 daily bars, or 12 monthly bars, oldest first. Labels
// are formatted in the calendar's locale (abbreviated weekday, day of month,
// abbreviated month).
std::vector<Bar> bars(const std::vector<FocusRecord>& records, StatsPeriod period, FocusTime now,
                      const corvel::Calendar& calendar);

Summary summary(const std::vector<FocusRecord>& records);

// Largest first; ties by tag id, records without a tag counting as "".
std::vector<TagTotal> byTag(const std::vector<FocusRecord>& records);

} // namespace FocusStats

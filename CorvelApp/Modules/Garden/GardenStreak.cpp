/*
 * Walks every calendar day from the earliest date-named key of the points map up to today. Each
 * day is classed as grown, rain, missed or pending, and the walk records run lengths, finished and
 * ongoing runs, the longest run, and how long until another rain day can be granted. dayOf turns
 * keys into day starts, and DayKey::of turns each walked day back into a key for lookup.
 */
#include "Modules/Garden/GardenStreak.h"

#include "Modules/Garden/DayKey.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

namespace GardenStreak {

namespace {

// "yyyy-MM-dd" as the calendar's first moment of that day: the pieces between
// dashes that read as decimal numbers must be exactly three.
std::optional<corvel::SysTime> dayOf(std::string_view key, const corvel::Calendar& calendar)
{
    std::vector<int> numbers;
    // The loop runs while from <= size so the piece after the last dash is read, and each piece
    // ends at the next dash or at the end of the key.
    for (std::size_t from = 0; from <= key.size();) {
        const std::size_t dash = std::min(key.find('-', from), key.size());
        int value = 0;
        const char* first = key.data() + from;
        const char* last = key.data() + dash;
        const auto [stop, error] = std::from_chars(first, last, value);
        // Only pieces that are wholly decimal count; empty or partly numeric pieces are skipped
        // rather than rejected, so "1--2-3" and "x-1-2-3" both give 1, 2, 3.
        if (first != last && error == std::errc() && stop == last)
            numbers.push_back(value);
        from = dash + 1;
    }
    if (numbers.size() != 3)
        return std::nullopt;
    // The calendar decides whether the three numbers form a real date; if they do not, the key
    // names no day.
    const auto date = calendar.date({numbers[0], numbers[1], numbers[2], 0, 0, 0});
    if (!date)
        return std::nullopt;
    return calendar.startOfDay(*date);
}

} // namespace

StreakResult compute(const std::map<std::string, double>& points, corvel::SysTime today,
                     const corvel::Calendar& calendar, double threshold)
{
    StreakResult result;
    const corvel::SysTime todayStart = calendar.startOfDay(today);
    // The lowest key that names a date; keys are always well formed in files the app writes.
    std::optional<corvel::SysTime> first;
    // The map is ordered by string, so this takes the lowest key that parses; with zero-padded
    // keys that is the earliest day.
    for (const auto& [key, value] : points) {
        if ((first = dayOf(key, calendar)))
            break;
    }
    // With no dated key, or only days after today, the result stays empty: no statuses, runs or
    // streak.
    if (!first || *first > todayStart)
        return result;

    std::int64_t length = 0;
    std::int64_t grownCount = 0;
    bool previousGrown = false;
    bool noRainYet = true;
    std::int64_t lastRain = 0;
    // The open run's first and last day; they mean something while grownCount > 0.
    corvel::SysTime runStart{};
    corvel::SysTime runEnd{};
    std::int64_t n = 0;

    corvel::SysTime day = *first;
    for (;;) {
        const std::string key = DayKey::of(day, calendar);
        const bool isToday = day == todayStart;
        const auto entry = points.find(key);
        // A day without an entry counts as grown only when the threshold is zero or less.
        const bool grown = entry != points.end() ? threshold <= entry->second : threshold <= 0;
        if (grown) {
            if (grownCount == 0)
                runStart = day;
            ++length;
            ++grownCount;
            runEnd = day;
            result.statuses[key] = DayStatus::grown;
            result.lengthOn[key] = length;
            result.longest = std::max(result.longest, length);
            result.todayGrown = result.todayGrown || isToday;
            previousGrown = true;
        } else if (isToday) {
            result.statuses[key] = DayStatus::pending;
        } else if (previousGrown && length > 0 && (noRainYet || n - lastRain >= 7)) {
            result.statuses[key] = DayStatus::rain;
            // The rain day extends the run's end but not grownCount or length.
            runEnd = day;
            noRainYet = false;
            previousGrown = false;
            lastRain = n;
        } else {
            // A run is recorded as finished only if it held at least one grown day, and the missed
            // day resets the current length.
            if (length >= 1 && grownCount >= 1)
                result.runs.push_back({runStart, runEnd, grownCount, false});
            grownCount = 0;
            result.statuses[key] = DayStatus::missed;
            length = 0;
            previousGrown = false;
        }
        ++n;
        // The walk stops on today; the >= also stops it if stepping ever passes today's start
        // without landing on it.
        if (isToday || day >= todayStart)
            break;
        // From a moment inside the next day back to its start: days are not all 24 hours.
        const auto next = calendar.adding(corvel::CalendarUnit::day, 1, day);
        if (!next)
            break;
        // Adding one day and then taking the start of that day keeps every walked day at its
        // start, even across days that are not 24 hours long.
        day = calendar.startOfDay(*next);
    }

    if (length >= 1 && grownCount >= 1)
        result.runs.push_back({runStart, runEnd, grownCount, true});
    result.current = length;
    // n - 1 is today's index; with the last rain at index 3 and today at 5, rain is ready again in
    // 7 - 2 = 5 days.
    result.rainReadyIn = noRainYet ? 0 : std::max<std::int64_t>(0, 7 - ((n - 1) - lastRain));
    return result;
}

} // namespace GardenStreak

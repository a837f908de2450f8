#pragma once

#include "CorvelCore/Calendar.h"
#include "CorvelCore/Json.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvel {

// How a task repeats; ticking off a repeating task moves its due date on.
enum class Recurrence { daily, weekdays, weekly, monthly };

inline constexpr std::array<Recurrence, 4> allRecurrences{Recurrence::daily, Recurrence::weekdays,
                                                          Recurrence::weekly, Recurrence::monthly};

std::string_view rawValue(Recurrence recurrence);
// Exact, case-sensitive match of a raw value ("Daily" is none).
std::optional<Recurrence> recurrenceFromRaw(std::string_view raw);
// "Every day", "Every weekday", "Every week", "Every month".
std::string_view title(Recurrence recurrence);

// The next occurrence after `after`, at the same time of day; `weekdays` skips
// the calendar's own weekend. A step the calendar cannot take keeps the date
// reached so far.
SysTime next(Recurrence recurrence, SysTime after, const Calendar& calendar);

// Stored as its raw value, a JSON string.
void to_json(Json& json, Recurrence recurrence);
// None unless `json` is a string holding a raw value.
std::optional<Recurrence> recurrenceFromJson(const Json& json);

// A task as one line of plain words describes it.
struct QuickTask {
    std::string title;
    std::optional<SysTime> due;
    bool hasTime = false; // `due` carries a time of day; otherwise it is the start of a day
    int priority = 0;     // 0 none, 1 low, 2 medium, 3 high, 4 urgent
    std::vector<std::string> tags;
    std::optional<Recurrence> recurrence;

    friend bool operator==(const QuickTask&, const QuickTask&) = default;
};

namespace QuickAdd {

// Reads due date, time, priority, tags and repetition out of a typed or spoken
// line ("buy milk tomorrow 5pm !! #home"); the rest is the title. Never fails:
// words no rule understands stay in the title.
QuickTask parse(std::string_view text, SysTime now, const Calendar& calendar);

} // namespace QuickAdd
} // namespace corvel

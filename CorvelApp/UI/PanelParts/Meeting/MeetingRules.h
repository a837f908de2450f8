#pragma once

#include "Modules/Integrations/CalendarNext.h"

#include <QLocale>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

// What the meeting activity shows of the calendar at one moment.
namespace MeetingRules {

using Event = CalendarNext::Event;
using TimePoint = CalendarNext::TimePoint;

// The activity's meeting: the one that is soon, else the first that has not
// started yet, else `next` (the calendar's next meeting as last found).
std::optional<Event> pick(const CalendarNext& calendar, const std::optional<Event>& next, TimePoint now);
// The first of `events`, in their order, that starts after `now`.
std::optional<Event> upcoming(const QList<Event>& events, TimePoint now);

// Whole minutes to `start`, rounded up: 1 to 60 seconds give 1, a start
// that has come gives 0 or less.
long long minutesUntil(TimePoint start, TimePoint now);
// "Now" from the start on (under one minute), else "in 5m", the number in
// `locale`'s integer format.
QString countdown(long long minutes, const QLocale& locale = QLocale());
// The last minute and "Now" are urgent (drawn red).
bool urgent(long long minutes);

// "9:30 to 10:00": the start and end times in `locale`'s short time format
// (its 12- or 24-hour clock) and the local time zone, never a date.
QString range(const Event& event, const QLocale& locale = QLocale());

} // namespace MeetingRules

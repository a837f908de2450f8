#pragma once

#include <CorvelCore/Calendar.h>

#include <QLocale>
#include <QString>

#include <optional>

// The time-of-day field's rules over minutes since local midnight.
namespace MinuteClock {

// Today (now's day) at minutes / 60 hours and minutes % 60 minutes: in a
// daylight-saving gap the next existing time, in a repeated hour the first.
// `now` when the calendar names no such time (24:00 and beyond, negatives).
corvel::SysTime date(int minutes, corvel::SysTime now, const corvel::Calendar& calendar);

// hour × 60 + minute of the moment's wall-clock time.
int minutes(corvel::SysTime date, const corvel::Calendar& calendar);

// The field's text: the time `date` gives, in the locale's short time format
// (12- or 24-hour as the locale writes it).
QString text(int minutes, corvel::SysTime now, const corvel::Calendar& calendar, const QLocale& locale);

// The minutes of a typed time: the locale's short format, else "H:mm",
// "h:mm AP" or "Hmm"; surrounding blanks ignored. None for anything else.
std::optional<int> parse(const QString& typed, const QLocale& locale);

} // namespace MinuteClock

#pragma once

#include <CorvelCore/Calendar.h>

#include <QColor>
#include <QString>

// The plan page's date words and colours, shared by its rows, the task
// editor and the mail list. Each takes the clock and the calendar; texts are
// in the calendar's locale.
namespace PlanDates {

// "Today", "Tomorrow", "Yesterday", else the short weekday, day and month in
// the locale's order ("Fri, Dec 19" in US English).
QString day(corvel::SysTime date, corvel::SysTime now, const corvel::Calendar& calendar);

// The hour and minute in the locale's short form ("5:00 PM", "17:00").
QString time(corvel::SysTime date, const corvel::Calendar& calendar);

// A priority's colour: 1 accent, 2 yellow, 3 orange, 4 red, anything else gray.
QColor color(int priority);

// The start of tomorrow; now when the calendar cannot say.
corvel::SysTime tomorrow(corvel::SysTime now, const corvel::Calendar& calendar);

// The start of the first Monday after now (a week ahead on a Monday);
// tomorrow when the calendar finds none.
corvel::SysTime nextWeek(corvel::SysTime now, const corvel::Calendar& calendar);

// Whether two moments fall on the same day of the calendar.
bool sameDay(corvel::SysTime a, corvel::SysTime b, const corvel::Calendar& calendar);

// The width a panel page frames itself to: max(notch + 192, 408) − 32.
double pageWidth(double notchWidth);

} // namespace PlanDates

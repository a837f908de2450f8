#pragma once

#include <CorvelCore/Calendar.h>

#include <QColor>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reading and editing iCalendar text (RFC 5545) with libical: the to-dos and
// the event occurrences of one file, and marking one to-do completed or moving
// it to another day in place.
// Pure functions of the bytes, usable from any thread. Times with a TZID are
// read in their own zone (the file's VTIMEZONE, else the system's zone data);
// floating times and dates are read in the calendar passed in.
namespace IcsCalendar {

// One VTODO.
struct ToDo {
    QString uid;
    QString title;                     // SUMMARY; empty when it has none
    std::optional<corvel::SysTime> due; // the moment DUE names; the start of its day for a date
    bool hasTime = false;              // DUE is a date-time (not a date)
    int priority = 0;                  // PRIORITY: 0 none, 1 highest ... 9 lowest
    bool completed = false;            // STATUS:COMPLETED or a COMPLETED date
    bool cancelled = false;            // STATUS:CANCELLED
    std::optional<corvel::SysTime> completedAt;
    bool operator==(const ToDo&) const = default;
};

// One occurrence of a VEVENT (a repeating event gives one per occurrence).
struct Occurrence {
    QString uid;
    QString title; // SUMMARY; empty when it has none
    corvel::SysTime start;
    corvel::SysTime end;
    bool allDay = false; // DTSTART is a date
    QString url;
    QString location;
    QString notes; // DESCRIPTION
    bool operator==(const Occurrence&) const = default;
};

// What a file says about itself: X-WR-CALNAME, and COLOR (RFC 7986) or
// X-APPLE-CALENDAR-COLOR (invalid when neither reads as a colour).
struct Header {
    QString name;
    QColor color;
};

// The to-dos of the text in file order, those without a UID left out; none
// when the text is not iCalendar or not whole (it must end with END:VCALENDAR).
std::optional<std::vector<ToDo>> toDos(std::string_view bytes, const corvel::Calendar& calendar,
                                       Header* header = nullptr);

// The event occurrences that overlap [from, to), sorted by start: repeat rules,
// extra and excluded dates and moved occurrences applied. None when the text
// is not iCalendar.
std::optional<std::vector<Occurrence>> occurrences(std::string_view bytes, corvel::SysTime from,
                                                   corvel::SysTime to, const corvel::Calendar& calendar,
                                                   Header* header = nullptr);

enum class EditResult { edited, notFound, unreadable };

// Marks the to-do with this UID completed at `at` (STATUS, COMPLETED,
// PERCENT-COMPLETE and LAST-MODIFIED): those lines are replaced where they are
// or added before the to-do's alarms, everything else of the text stays byte
// for byte, line ends included. `edited` receives the new text. A repeated
// to-do's own occurrence (RECURRENCE-ID) is taken only when the UID has no
// master. `unreadable` when the text is not iCalendar or the edit would not be.
EditResult complete(std::string_view bytes, std::string_view uid, corvel::SysTime at, std::string& edited);

// Moves the to-do with this UID to the day of `day` (DUE and LAST-MODIFIED,
// stamped `at`), edited in place as complete() does: a due date stays a date;
// a due time keeps the time of day it has in `calendar`, written in the zone
// its line names (TZID, UTC or floating); a to-do without a due date gets
// the day as a date (and loses a DURATION, which may not stand beside it).
EditResult moveDue(std::string_view bytes, std::string_view uid, corvel::SysTime day, corvel::SysTime at,
                   const corvel::Calendar& calendar, std::string& edited);

// "20250307T101500Z" of a moment, the UTC form of an iCalendar date-time.
std::string utcText(corvel::SysTime at);

} // namespace IcsCalendar

#pragma once

#include <CorvelCore/Calendar.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

namespace corvel::test {

// Calendars with daylight saving, pinned here rather than through the process environment.
inline const Calendar& newYork()
{
    static const Calendar calendar = *Calendar::make("America/New_York", "en_US");
    return calendar;
}

inline const Calendar& berlin()
{
    static const Calendar calendar = *Calendar::make("Europe/Berlin", "de_DE");
    return calendar;
}

// Brazil's clocks jumped from 00:00 to 01:00 on 2018-11-04: that day had no midnight.
inline const Calendar& saoPaulo()
{
    static const Calendar calendar = *Calendar::make("America/Sao_Paulo", "pt_BR");
    return calendar;
}

// Half-hour daylight saving: on 2024-04-07 the clocks went back from 02:00
// (UTC+11) to 01:30 (UTC+10:30).
inline const Calendar& lordHowe()
{
    static const Calendar calendar = *Calendar::make("Australia/Lord_Howe", "en_AU");
    return calendar;
}

// Friday and Saturday are the weekend.
inline const Calendar& jerusalem()
{
    static const Calendar calendar = *Calendar::make("Asia/Jerusalem", "he_IL");
    return calendar;
}

// A wall-clock time at a known UTC offset, worked out without the calendar under test.
inline SysTime wall(int y, unsigned m, unsigned d, int hour, int minute, int utcOffsetHours)
{
    using namespace std::chrono;
    return sys_days{year{y} / month{m} / day{d}} + hours{hour} + minutes{minute} - hours{utcOffsetHours};
}

// New York in winter (UTC-5) and in summer (UTC-4); 2024's switches were March 10 and November 3.
inline SysTime est(int y, unsigned m, unsigned d, int hour = 0, int minute = 0)
{
    return wall(y, m, d, hour, minute, -5);
}

inline SysTime edt(int y, unsigned m, unsigned d, int hour = 0, int minute = 0)
{
    return wall(y, m, d, hour, minute, -4);
}

// Readable form for failure messages.
inline std::string utcText(std::optional<SysTime> moment)
{
    using namespace std::chrono;
    if (!moment)
        return "none";
    const auto day = floor<days>(*moment);
    const year_month_day ymd{day};
    const hh_mm_ss time{floor<seconds>(*moment - day)};
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02ld:%02ld:%02ld UTC", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), long(time.hours().count()),
                  long(time.minutes().count()), long(time.seconds().count()));
    return text;
}

} // namespace corvel::test

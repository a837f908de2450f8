/*
 * Formats the moment's calendar date as zero-padded year-month-day; 48 bytes hold any int fields.
 */
#include "Modules/Garden/DayKey.h"

#include <cstdio>

namespace DayKey {

std::string of(corvel::SysTime moment, const corvel::Calendar& calendar)
{
    const corvel::DateComponents c = calendar.components(moment);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", c.year, c.month, c.day);
    return text;
}

} // namespace DayKey

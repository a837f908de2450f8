/*
 * Turns system-clock times into whole-second UTC date-time text and back, and wraps that pair for
 * JSON values. format() floors to seconds and splits the result into a calendar date and a time of
 * day; parse() checks fixed character positions, reads each field through digits(), validates the
 * calendar date, applies any zone offset and rejects moments the clock cannot hold.
 */
#include "Base/DocumentDate.h"

#include <cstdio>
#include <limits>

using corvel::Json;

namespace DocumentDate {

namespace {

// Reads exactly `count` decimal digits from `position`, or nothing if any character is not 0-9, so
// "09" gives 9; callers pass positions already inside the text after checking its length.
std::optional<int> digits(std::string_view text, std::size_t position, std::size_t count)
{
    int value = 0;
    for (std::size_t i = position; i < position + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

} // namespace

std::string format(Time time)
{
    using namespace std::chrono;
    const auto whole = floor<seconds>(time);
    // Flooring to days rather than truncating keeps the time of day between 00:00:00 and 23:59:59
    // for moments before the clock's epoch as well.
    const auto day = floor<days>(whole);
    const year_month_day date{day};
    const hh_mm_ss clock{whole - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

std::optional<Time> parse(std::string_view text)
{
    using namespace std::chrono;
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    const auto yearValue = digits(text, 0, 4), monthValue = digits(text, 5, 2), dayValue = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (!yearValue || !monthValue || !dayValue || !hour || !minute || !second || *hour > 23 || *minute > 59 ||
        *second > 59)
        return std::nullopt;
    const year_month_day date{year{*yearValue}, month{static_cast<unsigned>(*monthValue)},
                              day{static_cast<unsigned>(*dayValue)}};
    if (!date.ok())
        return std::nullopt;

    const std::string_view zone = text.substr(19);
    seconds offset{0};
    // Anything after the seconds other than "Z" must be exactly six characters, "+HH:MM" or
    // "-HH:MM", so fractional seconds such as ".5Z" are refused.
    if (zone != "Z") {
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':')
            return std::nullopt;
        const auto zoneHours = digits(zone, 1, 2), zoneMinutes = digits(zone, 4, 2);
        if (!zoneHours || !zoneMinutes || *zoneHours > 23 || *zoneMinutes > 59)
            return std::nullopt;
        offset = hours{*zoneHours} + minutes{*zoneMinutes};
        if (zone[0] == '-')
            offset = -offset;
    }
    // The offset is the local time's lead over UTC, so "14:05:00+02:00" becomes 12:05:00 UTC and a
    // "-02:00" zone adds two hours instead.
    const sys_seconds moment = sys_days{date} + hours{*hour} + minutes{*minute} + seconds{*second} - offset;
    // The clock's own range is narrower than four-digit years.
    if (moment < floor<seconds>(Time::min()) + seconds{1} || moment > floor<seconds>(Time::max()))
        return std::nullopt;
    return time_point_cast<Time::duration>(moment);
}

Json toJson(Time time)
{
    return format(time);
}

Time fromJson(const Json& value)
{
    // Raises the same kinds of error the JSON library raises for a wrong type or a bad value, so a
    // bad date fails like any other wrong field.
    if (!value.is_string())
        throw Json::type_error::create(302, "type must be string, but is " + std::string(value.type_name()),
                                       &value);
    if (auto time = parse(value.get_ref<const std::string&>()))
        return *time;
    throw Json::other_error::create(501, "Expected date string to be ISO8601-formatted.", &value);
}

} // namespace DocumentDate

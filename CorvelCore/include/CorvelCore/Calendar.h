#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace corvel {

using SysTime = std::chrono::system_clock::time_point;

// Wall-clock fields of a moment: month 1-12, day 1-31, hour 0-23, minute and second 0-59.
struct DateComponents {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend bool operator==(const DateComponents&, const DateComponents&) = default;
};

// Calendar steps that keep the time of day; a day is not always 24 hours.
enum class CalendarUnit { day, week, month, year };

// A Gregorian calendar in one time zone: the locale gives the weekend and the
// default first day of the week. An immutable value, cheap to copy, usable from
// any thread. Every rule that reads dates takes one, together with its clock.
class Calendar {
public:
    // `timeZoneID` is an IANA zone ("Europe/Berlin"), `localeID` an ICU locale
    // ("en_US"), `firstWeekday` 1 (Sunday) to 7 (Saturday) or the locale's own.
    // None for an unknown zone or a first weekday outside 1-7.
    static std::optional<Calendar> make(std::string_view timeZoneID, std::string_view localeID,
                                        std::optional<int> firstWeekday = std::nullopt);
    // The session's own zone and locale.
    static Calendar current();

    const std::string& timeZoneID() const;
    const std::string& localeID() const;
    int firstWeekday() const;

    // The first existing moment of the moment's day (midnight, or the end of a
    // daylight-saving gap that swallows midnight). The moment itself in the one
    // day at either end of SysTime's range whose start it cannot hold.
    SysTime startOfDay(SysTime moment) const;

    // The moment these wall-clock fields name. In a daylight-saving gap the next
    // existing time, in a repeated hour the first. None when the fields name no
    // date ("February 30", hour 24) or one outside SysTime's range.
    std::optional<SysTime> date(const DateComponents& components) const;

    // `amount` steps of `unit` later (earlier when negative), keeping the time of
    // day; months and years clamp the day to the month's last ("Jan 31" plus one
    // month is the end of February). None when the result is out of range.
    std::optional<SysTime> adding(CalendarUnit unit, std::int64_t amount, SysTime moment) const;

    // The moment's day at this time, by the rules of `date`.
    std::optional<SysTime> settingTime(int hour, int minute, int second, SysTime moment) const;

    DateComponents components(SysTime moment) const;

    // 1 = Sunday ... 7 = Saturday.
    int weekday(SysTime moment) const;

    // By the locale's own weekend days.
    bool isDateInWeekend(SysTime moment) const;

    // Reads machine-written wall-clock text in an ICU `pattern` ("yyyy-MM-dd") in
    // this calendar's zone. The pattern is read in the POSIX locale so the text
    // means the same everywhere; all of the text must match and name a real date.
    std::optional<SysTime> parse(std::string_view text, std::string_view pattern) const;

    friend bool operator==(const Calendar& a, const Calendar& b);

private:
    struct Impl;
    explicit Calendar(std::shared_ptr<const Impl> impl);

    std::shared_ptr<const Impl> m_impl;
};

} // namespace corvel

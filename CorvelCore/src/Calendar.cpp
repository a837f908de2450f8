#include "CorvelCore/Calendar.h"

#include "IcuText.h"

#include <unicode/basictz.h>
#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/parsepos.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/tzrule.h>
#include <unicode/tztrans.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>

namespace corvel {

namespace {

using Millis = std::chrono::milliseconds;

// SysTime's range (about 292 years either side of 1970 for nanosecond clocks),
// in whole milliseconds strictly inside it.
constexpr std::int64_t minMillis = std::chrono::duration_cast<Millis>(SysTime::duration::min()).count();
constexpr std::int64_t maxMillis = std::chrono::duration_cast<Millis>(SysTime::duration::max()).count();

// The largest step counts that can still land inside SysTime's range, by the
// shortest length of each unit. Refusing larger ones early also keeps ICU's
// 32-bit field arithmetic from overflowing.
constexpr std::int64_t spanDays =
    std::chrono::duration_cast<std::chrono::days>(SysTime::duration::max()).count() * 2 + 2;
// Far beyond any clock's range, well inside ICU's own (millions of years).
constexpr std::int64_t maxYear = 1'000'000;

std::int64_t maxSteps(CalendarUnit unit)
{
    switch (unit) {
    case CalendarUnit::day:
        return spanDays;
    case CalendarUnit::week:
        return spanDays / 7 + 1;
    case CalendarUnit::month:
        return spanDays / 28 + 1;
    case CalendarUnit::year:
        return spanDays / 365 + 1;
    }
    return 0;
}

UCalendarDateFields icuField(CalendarUnit unit)
{
    switch (unit) {
    case CalendarUnit::day:
        return UCAL_DATE;
    case CalendarUnit::week:
        return UCAL_WEEK_OF_YEAR;
    case CalendarUnit::month:
        return UCAL_MONTH;
    case CalendarUnit::year:
        return UCAL_YEAR;
    }
    return UCAL_DATE;
}

using IcuText::toUnicode;
using IcuText::toUtf8;

UDate toUDate(SysTime moment)
{
    return static_cast<UDate>(std::chrono::floor<Millis>(moment.time_since_epoch()).count());
}

std::optional<SysTime> fromUDate(UDate millis)
{
    // Strictly inside, so adding back a sub-millisecond part cannot overflow.
    if (!std::isfinite(millis) || millis < static_cast<UDate>(minMillis) ||
        millis >= static_cast<UDate>(maxMillis))
        return std::nullopt;
    return SysTime(
        std::chrono::duration_cast<SysTime::duration>(Millis(static_cast<std::int64_t>(std::floor(millis)))));
}

bool validComponents(const DateComponents& c)
{
    return c.year >= 1 && c.year <= maxYear && c.month >= 1 && c.month <= 12 && c.day >= 1 && c.day <= 31 &&
           c.hour >= 0 && c.hour <= 23 && c.minute >= 0 && c.minute <= 59 && c.second >= 0 && c.second <= 59;
}

const icu::Locale& posixLocale()
{
    static const icu::Locale locale("en_US_POSIX");
    return locale;
}

constexpr std::int64_t millisPerDay = 86'400'000;

std::int64_t floorDivide(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Wall-clock days and fields by plain Gregorian arithmetic, for the years a
// Span may cover: from well after the switch from the Julian calendar (the
// calendar counts Julian days before 1582) to past SysTime's range.
constexpr int firstArithmeticYear = 1600;
constexpr int lastArithmeticYear = 2400;

bool arithmeticYear(std::int64_t year)
{
    return year >= firstArithmeticYear && year <= lastArithmeticYear;
}

std::int64_t dayNumber(int y, int m, int d)
{
    using namespace std::chrono;
    const year_month_day date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    return sys_days{date}.time_since_epoch().count();
}

int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : days[month - 1];
}

// A stretch of moments with one UTC offset, in whole milliseconds: there a
// wall-clock time and the moment it names differ by the offset alone, so the
// calendar's answers are plain arithmetic. It leaves out a repeated hour at
// its start (the calendar takes the first, earlier moment for those wall
// times) and ends at the next change of offset, so a wall time in a gap or a
// repeated hour never lands inside it.
struct Span {
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::int64_t offset = 0;
    bool known = false;

    bool holds(std::int64_t millis) const { return known && millis >= from && millis < to; }

    // The moment of a wall-clock time given as a day number and the
    // milliseconds into that day, when it falls inside.
    std::optional<std::int64_t> moment(std::int64_t day, std::int64_t millisInDay) const
    {
        const std::int64_t millis = day * millisPerDay + millisInDay - offset;
        return holds(millis) ? std::optional(millis) : std::nullopt;
    }

    static Span around(const icu::TimeZone& zone, std::int64_t millis);
};

Span Span::around(const icu::TimeZone& zone, std::int64_t millis)
{
    const auto* rules = dynamic_cast<const icu::BasicTimeZone*>(&zone);
    if (!rules)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const auto at = static_cast<UDate>(millis);
    int32_t raw = 0;
    int32_t saving = 0;
    rules->getOffset(at, false, raw, saving, status);
    if (U_FAILURE(status))
        return {};
    Span span;
    span.offset = std::int64_t{raw} + saving;
    span.from = dayNumber(firstArithmeticYear, 1, 2) * millisPerDay;
    span.to = dayNumber(lastArithmeticYear, 12, 30) * millisPerDay;
    icu::TimeZoneTransition transition;
    if (rules->getPreviousTransition(at, true, transition)) {
        const icu::TimeZoneRule* before = transition.getFrom();
        const std::int64_t earlier =
            before ? std::int64_t{before->getRawOffset()} + before->getDSTSavings() : span.offset;
        const auto start = static_cast<std::int64_t>(transition.getTime()) +
                           std::max<std::int64_t>(0, earlier - span.offset);
        span.from = std::max(span.from, start);
    }
    if (rules->getNextTransition(at, false, transition))
        span.to = std::min(span.to, static_cast<std::int64_t>(transition.getTime()));
    span.from = std::max(span.from, minMillis);
    span.to = std::min(span.to, maxMillis);
    span.known = span.from <= millis && millis < span.to;
    return span;
}

// The wall-clock fields of milliseconds counted in wall-clock time.
DateComponents wallFields(std::int64_t wallMillis)
{
    using namespace std::chrono;
    const std::int64_t day = floorDivide(wallMillis, millisPerDay);
    const std::int64_t inDay = wallMillis - day * millisPerDay;
    const year_month_day date{sys_days{days{day}}};
    return {
        .year = static_cast<int>(date.year()),
        .month = static_cast<int>(static_cast<unsigned>(date.month())),
        .day = static_cast<int>(static_cast<unsigned>(date.day())),
        .hour = static_cast<int>(inDay / 3'600'000),
        .minute = static_cast<int>(inDay / 60'000 % 60),
        .second = static_cast<int>(inDay / 1000 % 60),
    };
}

// `adding` by arithmetic when both the moment and the result fall inside the
// span: days and weeks keep the wall time, months and years keep it too and
// clamp the day to the month's last.
std::optional<std::int64_t> stepInSpan(const Span& span, CalendarUnit unit, std::int64_t amount,
                                       SysTime moment)
{
    const std::int64_t millis = std::chrono::floor<Millis>(moment.time_since_epoch()).count();
    if (!span.holds(millis))
        return std::nullopt;
    const std::int64_t wall = millis + span.offset;
    const std::int64_t day = floorDivide(wall, millisPerDay);
    const std::int64_t inDay = wall - day * millisPerDay;
    switch (unit) {
    case CalendarUnit::day:
        return span.moment(day + amount, inDay);
    case CalendarUnit::week:
        return span.moment(day + amount * 7, inDay);
    case CalendarUnit::month:
    case CalendarUnit::year: {
        const DateComponents c = wallFields(wall);
        const std::int64_t months =
            std::int64_t{c.year} * 12 + (c.month - 1) + (unit == CalendarUnit::year ? amount * 12 : amount);
        const std::int64_t year = floorDivide(months, 12);
        if (!arithmeticYear(year))
            return std::nullopt;
        const int month = static_cast<int>(months - year * 12) + 1;
        const int dayOfMonth = std::min(c.day, daysInMonth(static_cast<int>(year), month));
        return span.moment(dayNumber(static_cast<int>(year), month, dayOfMonth), inDay);
    }
    }
    return std::nullopt;
}

} // namespace

struct Calendar::Impl {
    std::string timeZoneID;
    std::string localeID;
    int firstWeekday = 1;
    // Never used directly: icu::Calendar keeps working state even in its
    // readers, so operations work on a copy of their thread's own.
    std::unique_ptr<const icu::Calendar> prototype;
    // Tells this calendar's copies from those of a calendar made before at the same address.
    std::uint64_t serial = 0;

    // The day a moment falls in, as this calendar reads it: from its first
    // moment up to the next day's, with its weekday and the first moment's
    // fields. Parsers ask for the start of today and its weekday on every
    // line, so each thread's copy remembers the last day it worked out; a
    // moment outside it (the day changed) works out the new one, and a
    // calendar of another zone is another calendar with its own copies.
    struct Day {
        // A step from the day's start, as `adding` worked it out: parsers
        // step from today by the same few amounts ("tomorrow", "friday") line
        // after line.
        struct Step {
            CalendarUnit unit = CalendarUnit::day;
            std::int64_t amount = 0;
            SysTime result;
        };

        SysTime start;
        SysTime end;
        int weekday = 0;
        DateComponents fields;
        bool known = false;
        std::array<Step, 8> steps{};
        std::size_t stepCount = 0; // how many of `steps` hold one, the oldest replaced first once full

        bool holds(SysTime moment) const { return known && moment >= start && moment < end; }
    };

    struct Slot {
        std::uint64_t serial = 0;
        std::unique_ptr<icu::Calendar> calendar;
        Day day;
        // The stretch of one UTC offset around the remembered day, worked
        // out again when a day outside it is remembered: parsers ask about
        // today and the weeks around it, mostly inside it.
        Span span;
    };

    // This thread's copy of the prototype. A clone costs about as much as the
    // operation itself, so each thread keeps copies of the last few calendars
    // it used. Every operation sets the time or clears the fields first and
    // changes no setting, so what a copy held before never shows.
    Slot& slot() const
    {
        thread_local std::array<Slot, 4> slots;
        thread_local std::size_t next = 0;
        for (Slot& slot : slots) {
            if (slot.serial == serial && slot.calendar)
                return slot;
        }
        Slot& slot = slots[next++ % slots.size()];
        slot.serial = serial;
        slot.calendar.reset(prototype->clone());
        slot.day = {};
        slot.span = {};
        return slot;
    }

    icu::Calendar& working() const { return *slot().calendar; }

    // The remembered day that holds the moment, worked out when it is not the
    // one remembered; none where the day's bounds cannot be worked out.
    const Day* dayOf(const Calendar& calendar, SysTime moment) const;

    static std::shared_ptr<const Impl> build(std::unique_ptr<icu::TimeZone> zone, const icu::Locale& locale,
                                             std::optional<int> firstWeekday);
};

// Lenient, because a strict calendar refuses wall times in a daylight-saving
// gap instead of moving on to the next existing one; `date` checks that the day
// exists before it hands the fields over.
std::shared_ptr<const Calendar::Impl> Calendar::Impl::build(std::unique_ptr<icu::TimeZone> zone,
                                                            const icu::Locale& locale,
                                                            std::optional<int> firstWeekday)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString zoneID;
    zone->getID(zoneID);
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone.release(), locale, status);
    if (U_FAILURE(status))
        return nullptr;
    calendar->setLenient(true);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    if (firstWeekday)
        calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(*firstWeekday));

    static std::atomic<std::uint64_t> serials{0};
    auto impl = std::make_shared<Impl>();
    impl->serial = ++serials;
    impl->timeZoneID = toUtf8(zoneID);
    impl->localeID = locale.getName();
    impl->firstWeekday = calendar->getFirstDayOfWeek(status);
    impl->prototype = std::move(calendar);
    return U_SUCCESS(status) ? impl : nullptr;
}

Calendar::Calendar(std::shared_ptr<const Impl> impl) : m_impl(std::move(impl)) {}

std::optional<Calendar> Calendar::make(std::string_view timeZoneID, std::string_view localeID,
                                       std::optional<int> firstWeekday)
{
    if (firstWeekday && (*firstWeekday < 1 || *firstWeekday > 7))
        return std::nullopt;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(toUnicode(timeZoneID)));
    icu::UnicodeString unknownID;
    icu::TimeZone::getUnknown().getID(unknownID);
    icu::UnicodeString zoneID;
    if (!zone || zone->getID(zoneID) == unknownID)
        return std::nullopt;
    const icu::Locale locale(std::string(localeID).c_str());
    if (locale.isBogus())
        return std::nullopt;
    auto impl = Impl::build(std::move(zone), locale, firstWeekday);
    if (!impl)
        return std::nullopt;
    return Calendar(std::move(impl));
}

Calendar Calendar::current()
{
    // Building a calendar reads the locale's week data, which costs several
    // times a whole quick-add parse, and callers ask for the session's
    // calendar on every parse: each thread keeps the last one it built and
    // builds anew only once the default zone (the app adopts the system's new
    // zone when it changes) or the default locale is another.
    thread_local std::shared_ptr<const Impl> last;
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    const icu::Locale& locale = icu::Locale::getDefault();
    if (last && zone && *zone == last->prototype->getTimeZone() && last->localeID == locale.getName())
        return Calendar(last);
    if (auto impl = Impl::build(std::move(zone), locale, std::nullopt)) {
        last = impl;
        return Calendar(std::move(impl));
    }
    // Only without ICU's locale data; UTC in the root locale still works.
    return Calendar(Impl::build(std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone()),
                                icu::Locale::getRoot(), 1));
}

const std::string& Calendar::timeZoneID() const
{
    return m_impl->timeZoneID;
}

const std::string& Calendar::localeID() const
{
    return m_impl->localeID;
}

int Calendar::firstWeekday() const
{
    return m_impl->firstWeekday;
}

const Calendar::Impl::Day* Calendar::Impl::dayOf(const Calendar& self, SysTime moment) const
{
    Slot& slot = this->slot();
    if (slot.day.holds(moment))
        return &slot.day;
    const DateComponents c = self.components(moment);
    const auto start = self.date({.year = c.year, .month = c.month, .day = c.day});
    if (!start)
        return nullptr;
    // The next day's first moment, by the same rules: the lenient calendar
    // carries day 32 into the next month.
    UErrorCode status = U_ZERO_ERROR;
    icu::Calendar& calendar = *slot.calendar;
    calendar.clear();
    calendar.set(c.year, c.month - 1, c.day + 1);
    const auto end = fromUDate(calendar.getTime(status));
    if (U_FAILURE(status) || !end || !(*start <= moment && moment < *end))
        return nullptr;
    Day day;
    day.start = *start;
    day.end = *end;
    calendar.setTime(toUDate(*start), status);
    day.weekday = calendar.get(UCAL_DAY_OF_WEEK, status);
    day.fields = {
        .year = calendar.get(UCAL_EXTENDED_YEAR, status),
        .month = calendar.get(UCAL_MONTH, status) + 1,
        .day = calendar.get(UCAL_DATE, status),
        .hour = calendar.get(UCAL_HOUR_OF_DAY, status),
        .minute = calendar.get(UCAL_MINUTE, status),
        .second = calendar.get(UCAL_SECOND, status),
    };
    if (U_FAILURE(status))
        return nullptr;
    day.known = true;
    slot.day = day;
    const std::int64_t startMillis = std::chrono::floor<Millis>(day.start.time_since_epoch()).count();
    if (!slot.span.holds(startMillis))
        slot.span = Span::around(calendar.getTimeZone(), startMillis);
    return &slot.day;
}

SysTime Calendar::startOfDay(SysTime moment) const
{
    if (const Impl::Day* day = m_impl->dayOf(*this, moment))
        return day->start;
    const DateComponents c = components(moment);
    return date({.year = c.year, .month = c.month, .day = c.day}).value_or(moment);
}

std::optional<SysTime> Calendar::date(const DateComponents& c) const
{
    if (!validComponents(c))
        return std::nullopt;
    Impl::Slot& slot = m_impl->slot();
    if (slot.span.known && arithmeticYear(c.year)) {
        if (c.day > 28 && c.day > daysInMonth(c.year, c.month))
            return std::nullopt;
        const std::int64_t millisInDay = ((std::int64_t{c.hour} * 60 + c.minute) * 60 + c.second) * 1000;
        if (const auto millis = slot.span.moment(dayNumber(c.year, c.month, c.day), millisInDay))
            return SysTime(std::chrono::duration_cast<SysTime::duration>(Millis(*millis)));
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Calendar* calendar = slot.calendar.get();
    calendar->clear();
    calendar->set(c.year, c.month - 1, 1);
    // The lenient calendar would read February 30 as March 1. Every month has
    // 28 days, and asking for the month's length costs as much as the rest.
    if (c.day > 28 && (c.day > calendar->getActualMaximum(UCAL_DATE, status) || U_FAILURE(status)))
        return std::nullopt;
    calendar->set(UCAL_DATE, c.day);
    calendar->set(UCAL_HOUR_OF_DAY, c.hour);
    calendar->set(UCAL_MINUTE, c.minute);
    calendar->set(UCAL_SECOND, c.second);
    const UDate millis = calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromUDate(millis);
}

std::optional<SysTime> Calendar::adding(CalendarUnit unit, std::int64_t amount, SysTime moment) const
{
    if (amount > maxSteps(unit) || amount < -maxSteps(unit))
        return std::nullopt;
    Impl::Slot& slot = m_impl->slot();
    Impl::Day& day = slot.day;
    const bool fromDayStart = day.known && moment == day.start;
    if (fromDayStart) {
        const auto remembered = std::min(day.stepCount, day.steps.size());
        for (std::size_t k = 0; k < remembered; ++k) {
            if (day.steps[k].unit == unit && day.steps[k].amount == amount)
                return day.steps[k].result;
        }
    }
    const auto result = [&]() -> std::optional<SysTime> {
        if (const auto millis = slot.span.known ? stepInSpan(slot.span, unit, amount, moment) : std::nullopt)
            return SysTime(std::chrono::duration_cast<SysTime::duration>(Millis(*millis)));
        UErrorCode status = U_ZERO_ERROR;
        icu::Calendar* calendar = slot.calendar.get();
        calendar->setTime(toUDate(moment), status);
        calendar->add(icuField(unit), static_cast<int32_t>(amount), status);
        const UDate millis = calendar->getTime(status);
        if (U_FAILURE(status))
            return std::nullopt;
        return fromUDate(millis);
    }();
    if (!result)
        return std::nullopt;
    const SysTime stepped = *result + (moment - std::chrono::floor<Millis>(moment));
    if (fromDayStart)
        day.steps[day.stepCount++ % day.steps.size()] = {unit, amount, stepped};
    return stepped;
}

std::optional<SysTime> Calendar::settingTime(int hour, int minute, int second, SysTime moment) const
{
    DateComponents c = components(moment);
    c.hour = hour;
    c.minute = minute;
    c.second = second;
    return date(c);
}

DateComponents Calendar::components(SysTime moment) const
{
    Impl::Slot& slot = m_impl->slot();
    if (slot.day.known && moment == slot.day.start)
        return slot.day.fields;
    const std::int64_t millis = std::chrono::floor<Millis>(moment.time_since_epoch()).count();
    if (slot.span.holds(millis))
        return wallFields(millis + slot.span.offset);
    UErrorCode status = U_ZERO_ERROR;
    icu::Calendar* calendar = slot.calendar.get();
    calendar->setTime(toUDate(moment), status);
    return {
        .year = calendar->get(UCAL_EXTENDED_YEAR, status),
        .month = calendar->get(UCAL_MONTH, status) + 1,
        .day = calendar->get(UCAL_DATE, status),
        .hour = calendar->get(UCAL_HOUR_OF_DAY, status),
        .minute = calendar->get(UCAL_MINUTE, status),
        .second = calendar->get(UCAL_SECOND, status),
    };
}

int Calendar::weekday(SysTime moment) const
{
    Impl::Slot& slot = m_impl->slot();
    if (slot.day.holds(moment))
        return slot.day.weekday;
    const std::int64_t millis = std::chrono::floor<Millis>(moment.time_since_epoch()).count();
    if (slot.span.holds(millis)) {
        // Day 0 of the count, January 1 1970, was a Thursday (5).
        const std::int64_t day = floorDivide(millis + slot.span.offset, millisPerDay);
        return static_cast<int>(((day + 4) % 7 + 7) % 7) + 1;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Calendar* calendar = slot.calendar.get();
    calendar->setTime(toUDate(moment), status);
    return calendar->get(UCAL_DAY_OF_WEEK, status);
}

bool Calendar::isDateInWeekend(SysTime moment) const
{
    UErrorCode status = U_ZERO_ERROR;
    const bool weekend = m_impl->working().isWeekend(toUDate(moment), status);
    return U_SUCCESS(status) && weekend;
}

std::optional<SysTime> Calendar::parse(std::string_view text, std::string_view pattern) const
{
    if (text.empty())
        return std::nullopt;
    // Read in UTC, where every wall-clock time exists, then place the fields in
    // this calendar's zone: a day whose midnight falls in a daylight-saving gap
    // still reads, as its first existing moment.
    UErrorCode status = U_ZERO_ERROR;
    // Making a date format costs many times what reading a date does, and
    // parsers read the same pattern over and over: each thread keeps the
    // format of the last pattern it read with (a format keeps state while it reads).
    struct Reader {
        std::string pattern;
        std::unique_ptr<icu::SimpleDateFormat> format;
        std::unique_ptr<icu::GregorianCalendar> fields;
    };
    thread_local Reader reader;
    if (!reader.format || reader.pattern != pattern) {
        reader = Reader{};
        auto format = std::make_unique<icu::SimpleDateFormat>(toUnicode(pattern), posixLocale(), status);
        auto utc =
            std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), posixLocale(), status);
        auto fields =
            std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), posixLocale(), status);
        if (U_FAILURE(status))
            return std::nullopt;
        format->adoptCalendar(utc.release());
        format->setLenient(false);
        reader = Reader{std::string(pattern), std::move(format), std::move(fields)};
    }
    icu::SimpleDateFormat& format = *reader.format;

    const icu::UnicodeString input = toUnicode(text);
    icu::ParsePosition position(0);
    const UDate millis = format.parse(input, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length())
        return std::nullopt;

    icu::GregorianCalendar& fields = *reader.fields;
    fields.setTime(millis, status);
    const DateComponents c{
        .year = fields.get(UCAL_EXTENDED_YEAR, status),
        .month = fields.get(UCAL_MONTH, status) + 1,
        .day = fields.get(UCAL_DATE, status),
        .hour = fields.get(UCAL_HOUR_OF_DAY, status),
        .minute = fields.get(UCAL_MINUTE, status),
        .second = fields.get(UCAL_SECOND, status),
    };
    if (U_FAILURE(status))
        return std::nullopt;
    return date(c);
}

bool operator==(const Calendar& a, const Calendar& b)
{
    return a.timeZoneID() == b.timeZoneID() && a.localeID() == b.localeID() &&
           a.firstWeekday() == b.firstWeekday();
}

} // namespace corvel

/*
 * Exercises corvel::Calendar with GoogleTest: making calendars from a zone ID, a locale and an
 * optional first weekday; turning wall-clock components and text into moments and back; finding
 * the start of a day, weekdays and weekends; and adding calendar units with clamping and overflow
 * checks. Most tests are tables of cases run in a loop, with results and expected moments both
 * passed through utcText before comparing. Later tests make calls in a chosen order, because the
 * calendar keeps per-thread working copies and a remembered day between calls, and they check that
 * answers given with that state match a calendar that holds none. One test changes the ICU default
 * zone and locale, and a scoped helper puts them back when the test ends.
 */
#include "TestCalendars.h"

#include <CorvelCore/Calendar.h>

#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace corvel;
using namespace corvel::test;

TEST(Calendar, MakeChecksZoneAndFirstWeekday)
{
    // make() returns an empty result for a zone ID that does not resolve, for an empty ID, and for
    // a first weekday outside 1 to 7; with no first weekday given, the locale's own is used.
    EXPECT_FALSE(Calendar::make("Mars/Olympus_Mons", "en_US"));
    EXPECT_FALSE(Calendar::make("", "en_US"));
    EXPECT_FALSE(Calendar::make("Europe/Berlin", "en_US", 0));
    EXPECT_FALSE(Calendar::make("Europe/Berlin", "en_US", 8));

    EXPECT_EQ(newYork().timeZoneID(), "America/New_York");
    EXPECT_EQ(newYork().localeID(), "en_US");
    // Weekdays are numbered 1 for Sunday through 7 for Saturday, as the weekday test's cases
    // confirm.
    EXPECT_EQ(newYork().firstWeekday(), 1) << "the locale's own: Sunday in the US";
    EXPECT_EQ(berlin().firstWeekday(), 2) << "Monday in Germany";
    const auto mondayFirst = Calendar::make("America/New_York", "en_US", 2);
    ASSERT_TRUE(mondayFirst);
    EXPECT_EQ(mondayFirst->firstWeekday(), 2);

    // Equality covers the first weekday and the zone: the same zone and locale with no first
    // weekday equals newYork(), while changing either of those two makes the calendars differ.
    EXPECT_EQ(*Calendar::make("America/New_York", "en_US"), newYork());
    EXPECT_NE(*mondayFirst, newYork());
    EXPECT_NE(*Calendar::make("Europe/Berlin", "en_US"), newYork());

    // current() takes the session's zone and locale from the process defaults, so only bounds can
    // be checked. The start of today must lie at or before now and less than 26 hours back, which
    // leaves room for days lengthened by an offset change.
    const Calendar session = Calendar::current();
    const SysTime now = std::chrono::system_clock::now();
    EXPECT_LE(session.startOfDay(now), now);
    EXPECT_GT(session.startOfDay(now), now - std::chrono::hours(26));
}

TEST(Calendar, DateFromComponents)
{
    // Each case carries a name, streamed into the EXPECT so that a failure reports which row
    // broke.
    struct Case {
        const char* name;
        DateComponents components;
        std::optional<SysTime> expected;
    };
    // As the case names pair them, est builds moments under New York's winter offset and edt under
    // its summer one. Impossible dates and out-of-range fields give an empty result instead of
    // rolling over. A wall time in the spring-forward gap moves to the first existing time, so
    // 2:30 becomes 3:00 summer time, and a repeated wall time picks the earlier of its two
    // moments, still under summer time.
    const Case cases[] = {
        {"winter offset",
         {.year = 2024, .month = 1, .day = 15, .hour = 9, .minute = 30},
         est(2024, 1, 15, 9, 30)},
        {"summer offset", {.year = 2024, .month = 7, .day = 1, .hour = 12}, edt(2024, 7, 1, 12)},
        {"seconds",
         {.year = 2024, .month = 7, .day = 1, .second = 59},
         edt(2024, 7, 1) + std::chrono::seconds(59)},
        {"leap day", {.year = 2024, .month = 2, .day = 29}, est(2024, 2, 29)},
        {"february 30 does not exist", {.year = 2024, .month = 2, .day = 30}, std::nullopt},
        {"february 29 outside a leap year", {.year = 2023, .month = 2, .day = 29}, std::nullopt},
        {"april 31", {.year = 2024, .month = 4, .day = 31}, std::nullopt},
        {"day 0", {.year = 2024, .month = 4, .day = 0}, std::nullopt},
        {"month 13", {.year = 2024, .month = 13, .day = 1}, std::nullopt},
        {"hour 24", {.year = 2024, .month = 1, .day = 1, .hour = 24}, std::nullopt},
        {"minute 60", {.year = 2024, .month = 1, .day = 1, .minute = 60}, std::nullopt},
        {"gap: the next existing time",
         {.year = 2024, .month = 3, .day = 10, .hour = 2, .minute = 30},
         edt(2024, 3, 10, 3, 0)},
        {"repeated hour: the first",
         {.year = 2024, .month = 11, .day = 3, .hour = 1, .minute = 30},
         edt(2024, 11, 3, 1, 30)},
        {"beyond any clock's range", {.year = 999'999, .month = 1, .day = 1}, std::nullopt},
        {"huge year", {.year = std::numeric_limits<int>::max(), .month = 1, .day = 1}, std::nullopt},
        {"year 0", {.year = 0, .month = 1, .day = 1}, std::nullopt},
    };
    // utcText takes both the optional result and the expected value, so an empty result and a
    // moment are compared in the same form.
    for (const Case& c : cases)
        EXPECT_EQ(utcText(newYork().date(c.components)), utcText(c.expected)) << c.name;
}

TEST(Calendar, StartOfDay)
{
    struct Case {
        const char* name;
        const Calendar& calendar;
        SysTime moment;
        SysTime expected;
    };
    // startOfDay works on the wall-clock day in the calendar's own zone. At 23:30 winter time on
    // March 6 it is already past midnight UTC, yet the day still starts on March 6. The
    // spring-forward day starts at midnight winter time because the jump comes later that night.
    // In São Paulo, where that day has no midnight, the day starts at 1:00, the end of the gap.
    const Case cases[] = {
        {"ordinary day", newYork(), est(2024, 3, 6, 15, 45), est(2024, 3, 6)},
        {"late evening, already the next day in UTC", newYork(), est(2024, 3, 6, 23, 30), est(2024, 3, 6)},
        {"spring-forward day starts in winter time", newYork(), edt(2024, 3, 10, 12), est(2024, 3, 10)},
        {"a day without midnight starts at the gap's end", saoPaulo(), wall(2018, 11, 4, 12, 0, -2),
         wall(2018, 11, 4, 1, 0, -2)},
        {"another zone", berlin(), wall(2024, 7, 1, 0, 15, 2), wall(2024, 7, 1, 0, 0, 2)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utcText(c.calendar.startOfDay(c.moment)), utcText(c.expected)) << c.name;
}

TEST(Calendar, AddingKeepsTheTimeOfDayAndClamps)
{
    using Limits = std::numeric_limits<std::int64_t>;
    struct Case {
        const char* name;
        CalendarUnit unit;
        std::int64_t amount;
        SysTime from;
        std::optional<SysTime> expected;
    };
    // Units are added in wall-clock terms and keep the time of day, so one day from 9:00 on March
    // 9 to 9:00 on March 10 spans only 23 hours of real time. Month and year steps that land past
    // a month's end clamp to its last day: January 31 plus one month gives February 29 in 2024 but
    // February 28 in 2023, and February 29 plus a year gives February 28. Amounts whose result
    // cannot be represented, including the extreme 64-bit counts and a month count just past 32
    // bits, give an empty result.
    const Case cases[] = {
        {"day across spring-forward is 23 hours", CalendarUnit::day, 1, est(2024, 3, 9, 9),
         edt(2024, 3, 10, 9)},
        {"week across fall-back", CalendarUnit::week, 1, edt(2024, 10, 30, 9), est(2024, 11, 6, 9)},
        {"day into the gap gives the next existing time", CalendarUnit::day, 1, est(2024, 3, 9, 2, 30),
         edt(2024, 3, 10, 3, 0)},
        {"day carries into the next year", CalendarUnit::day, 1, est(2024, 12, 31, 8), est(2025, 1, 1, 8)},
        {"negative days", CalendarUnit::day, -6, est(2024, 3, 6), est(2024, 2, 29)},
        {"month end clamps to a leap day", CalendarUnit::month, 1, est(2024, 1, 31), est(2024, 2, 29)},
        {"month end clamps outside a leap year", CalendarUnit::month, 1, est(2023, 1, 31), est(2023, 2, 28)},
        {"month backwards clamps", CalendarUnit::month, -1, edt(2024, 3, 31), est(2024, 2, 29)},
        {"month carries into the next year", CalendarUnit::month, 2, est(2024, 12, 15), est(2025, 2, 15)},
        {"year from a leap day", CalendarUnit::year, 1, est(2024, 2, 29), est(2025, 2, 28)},
        {"beyond the clock's range", CalendarUnit::year, 400'000, est(2024, 1, 1), std::nullopt},
        {"largest day count", CalendarUnit::day, Limits::max(), est(2024, 1, 1), std::nullopt},
        {"smallest day count", CalendarUnit::day, Limits::min(), est(2024, 1, 1), std::nullopt},
        {"largest week count", CalendarUnit::week, Limits::max(), est(2024, 1, 1), std::nullopt},
        {"largest month count", CalendarUnit::month, Limits::max(), est(2024, 1, 1), std::nullopt},
        {"month count past 32 bits", CalendarUnit::month, (std::int64_t{1} << 32) + 1, est(2024, 1, 1),
         std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utcText(newYork().adding(c.unit, c.amount, c.from)), utcText(c.expected)) << c.name;

    // 123,456 nanoseconds is a fraction of a millisecond, so this check requires the part below a
    // millisecond to come through the day step unchanged, compared directly rather than as text.
    const SysTime precise = est(2024, 3, 9, 9) + std::chrono::nanoseconds(123'456);
    EXPECT_EQ(newYork().adding(CalendarUnit::day, 1, precise),
              edt(2024, 3, 10, 9) + std::chrono::nanoseconds(123'456))
        << "parts of a millisecond survive";
    // An hour before the largest representable moment, one more day cannot fit, so the result must
    // be empty rather than wrapping around.
    EXPECT_FALSE(newYork().adding(CalendarUnit::day, 1, SysTime::max() - std::chrono::hours(1)));
}

TEST(Calendar, WeekdaysAndWeekends)
{
    struct Case {
        const char* name;
        const Calendar& calendar;
        SysTime moment;
        int weekday;
        bool weekend;
    };
    // weekday() and isDateInWeekend() read the day in the calendar's zone: 23:30 on Saturday in
    // New York is already Sunday in UTC, yet it still counts as Saturday, 7. In Jerusalem, Friday
    // and Saturday form the weekend and Sunday does not, so the weekend depends on the calendar's
    // locale and zone and is not a fixed pair of days.
    const Case cases[] = {
        {"Wednesday", newYork(), est(2024, 3, 6, 12), 4, false},
        {"Friday", newYork(), est(2024, 3, 8, 12), 6, false},
        {"Saturday late, Sunday in UTC", newYork(), est(2024, 3, 9, 23, 30), 7, true},
        {"Sunday", newYork(), est(2024, 3, 10, 0, 0), 1, true},
        {"Monday just after midnight", newYork(), edt(2024, 3, 11, 0, 1), 2, false},
        {"Friday in Israel", jerusalem(), wall(2024, 3, 8, 12, 0, 2), 6, true},
        {"Saturday in Israel", jerusalem(), wall(2024, 3, 9, 12, 0, 2), 7, true},
        {"Sunday in Israel is a working day", jerusalem(), wall(2024, 3, 10, 12, 0, 2), 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.calendar.weekday(c.moment), c.weekday) << c.name;
        EXPECT_EQ(c.calendar.isDateInWeekend(c.moment), c.weekend) << c.name;
    }
}

TEST(Calendar, ComponentsAreWallClockInTheZone)
{
    // One moment read in two zones: Berlin sees 00:15 on July 1, while New York, six hours behind
    // it in summer, sees 18:15 on June 30.
    const SysTime moment = wall(2024, 7, 1, 0, 15, 2);
    EXPECT_EQ(berlin().components(moment),
              (DateComponents{.year = 2024, .month = 7, .day = 1, .hour = 0, .minute = 15, .second = 0}));
    EXPECT_EQ(newYork().components(moment),
              (DateComponents{.year = 2024, .month = 6, .day = 30, .hour = 18, .minute = 15, .second = 0}));
    // An hour after the first 1:30 on the fall-back day is the second 1:30, so components gives
    // the same wall time for two different moments.
    EXPECT_EQ(newYork().components(edt(2024, 11, 3, 1, 30) + std::chrono::hours(1)),
              (DateComponents{.year = 2024, .month = 11, .day = 3, .hour = 1, .minute = 30, .second = 0}))
        << "the second 1:30 of the repeated hour";
}

TEST(Calendar, SettingTimeUsesTheDayOfTheMoment)
{
    // settingTime takes the day from the moment as seen in the zone: 23:30 on March 6 is already
    // March 7 in UTC, yet the result is 17:00 on March 6 local time.
    EXPECT_EQ(utcText(newYork().settingTime(17, 0, 0, est(2024, 3, 6, 23, 30))),
              utcText(est(2024, 3, 6, 17)));
    // Setting 2:30 on the spring-forward day falls in the gap and moves to 3:00 summer time, just
    // as date() does.
    EXPECT_EQ(utcText(newYork().settingTime(2, 30, 0, edt(2024, 3, 10, 12))), utcText(edt(2024, 3, 10, 3)));
    // An hour of 25 is out of range and gives an empty result.
    EXPECT_FALSE(newYork().settingTime(25, 0, 0, est(2024, 3, 6)));
}

TEST(Calendar, ParseReadsWallClockTextInItsOwnZone)
{
    struct Case {
        const char* name;
        const Calendar& calendar;
        const char* text;
        std::optional<SysTime> expected;
    };
    // parse reads the text as a wall-clock time in the calendar's zone, so one date string gives
    // different moments in Berlin and New York, and in Berlin's winter and summer. On a day with
    // no midnight, the date starts at the end of the gap. The text must match the pattern in full:
    // trailing characters, another layout or an empty string give an empty result, as do
    // out-of-range fields.
    const Case cases[] = {
        {"winter date in Berlin", berlin(), "2024-03-05", wall(2024, 3, 5, 0, 0, 1)},
        {"summer date in Berlin", berlin(), "2024-07-05", wall(2024, 7, 5, 0, 0, 2)},
        {"the same text in New York", newYork(), "2024-07-05", edt(2024, 7, 5)},
        {"a day without midnight", saoPaulo(), "2018-11-04", wall(2018, 11, 4, 1, 0, -2)},
        {"february 30", berlin(), "2024-02-30", std::nullopt},
        {"month 13", berlin(), "2024-13-01", std::nullopt},
        {"trailing text", berlin(), "2024-03-05x", std::nullopt},
        {"other layout", berlin(), "05.03.2024", std::nullopt},
        {"empty", berlin(), "", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utcText(c.calendar.parse(c.text, "yyyy-MM-dd")), utcText(c.expected)) << c.name;
}

TEST(Calendar, KeptWorkingCopiesNeverMixCalendars)
{
    // Operations reuse a per-thread copy of each calendar; calendars used in
    // turn, more of them than copies are kept, and made anew at addresses just
    // freed, must each still answer in their own zone and with their own weeks.
    const SysTime moment = *newYork().date({.year = 2026, .month = 3, .day = 10, .hour = 20});
    // Three rounds over six zones make 18 calendars one after another, more than the working
    // copies that are kept.
    for (int round = 0; round < 3; ++round) {
        for (const char* zone : {"America/New_York", "Europe/Berlin", "Asia/Tokyo", "Pacific/Auckland",
                                 "America/Sao_Paulo", "Asia/Jerusalem"}) {
            SCOPED_TRACE(zone);
            // The first weekday switches between 1 and 2 from round to round, so each zone returns
            // with other week settings and must not reuse a copy built for the earlier ones.
            const Calendar calendar = *Calendar::make(zone, "en_US", round % 2 == 0 ? 1 : 2);
            const DateComponents c = calendar.components(moment);
            const std::string expected = std::string(zone) == "America/New_York" || std::string(zone) == "America/Sao_Paulo"
                                             ? "10"
                                             : "11";
            EXPECT_EQ(std::to_string(c.day), expected);
            EXPECT_EQ(calendar.firstWeekday(), round % 2 == 0 ? 1 : 2);
            // Two patterns are parsed in turn for every calendar, and each result must agree with
            // date() for midnight on March 14 in that calendar's zone.
            EXPECT_EQ(calendar.parse("2026-03-14", "yyyy-MM-dd"), calendar.date({.year = 2026, .month = 3, .day = 14}));
            EXPECT_EQ(calendar.parse("14.03.2026", "dd.MM.yyyy"), calendar.date({.year = 2026, .month = 3, .day = 14}))
                << "a second pattern in turn with the first";
        }
    }
}

TEST(Calendar, RememberedDayFollowsTheMoment)
{
    // Each thread remembers the last day it worked out: moments in turn across
    // midnights, back to an earlier day, through days of 23 hours and without a
    // midnight, and in other calendars in between, must each get their own day.
    using std::chrono::milliseconds;
    struct Case {
        const char* name;
        const Calendar& calendar;
        SysTime moment;
        SysTime start;
        int weekday;
        int startHour;
    };
    // The rows move the remembered day forward over a midnight, back a day, to Berlin and back,
    // then through São Paulo's day that starts at 1:00; startHour checks that this start reads as
    // hour 1 in components.
    const Case cases[] = {
        {"last millisecond of a Saturday", newYork(), est(2024, 3, 9, 23, 59) + milliseconds(59'999),
         est(2024, 3, 9), 7, 0},
        {"the next midnight", newYork(), est(2024, 3, 10), est(2024, 3, 10), 1, 0},
        {"late on the 23-hour day", newYork(), edt(2024, 3, 10, 23, 59), est(2024, 3, 10), 1, 0},
        {"back to the day before", newYork(), est(2024, 3, 9, 12), est(2024, 3, 9), 7, 0},
        {"another zone between", berlin(), wall(2024, 3, 11, 0, 30, 1), wall(2024, 3, 11, 0, 0, 1), 2, 0},
        {"the Monday after", newYork(), edt(2024, 3, 11), edt(2024, 3, 11), 2, 0},
        {"the eve of a day without midnight", saoPaulo(), wall(2018, 11, 3, 23, 59, -3),
         wall(2018, 11, 3, 0, 0, -3), 7, 0},
        {"the day without midnight", saoPaulo(), wall(2018, 11, 4, 1, 0, -2), wall(2018, 11, 4, 1, 0, -2), 1, 1},
        {"noon of that day", saoPaulo(), wall(2018, 11, 4, 12, 0, -2), wall(2018, 11, 4, 1, 0, -2), 1, 1},
    };
    // The second round repeats every row with whatever the first round left remembered, so the
    // early rows now meet state they did not meet the first time.
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(utcText(c.calendar.startOfDay(c.moment)), utcText(c.start));
            EXPECT_EQ(c.calendar.weekday(c.moment), c.weekday);
            EXPECT_EQ(c.calendar.components(c.start).hour, c.startHour);
        }
    }
}

TEST(Calendar, StepsFromTheRememberedDayAgreeWithAFreshCalendar)
{
    // Steps from the start of the remembered day are remembered too (a few at
    // a time, the oldest forgotten first): more units and amounts than are
    // kept, asked twice in a row of calls on one calendar, must match what a
    // calendar that has remembered nothing works out.
    const SysTime moments[] = {est(2024, 3, 9, 15), edt(2024, 3, 10, 12), est(2024, 1, 31, 9),
                               est(2024, 2, 29, 9)};
    const CalendarUnit units[] = {CalendarUnit::day, CalendarUnit::week, CalendarUnit::month, CalendarUnit::year};
    const std::int64_t amounts[] = {-1, 1, 2, 13, 31};
    for (const SysTime moment : moments) {
        SCOPED_TRACE(utcText(moment));
        // Asking for the start of the day makes newYork() remember it. The check after the
        // expected list confirms it still gives the same start, even though other calendars were
        // made and used in between.
        const SysTime start = newYork().startOfDay(moment);
        std::vector<std::string> expected;
        // Each calendar from make() is used for a single call, so the expected answers are worked
        // out with nothing remembered.
        for (const CalendarUnit unit : units) {
            for (const std::int64_t amount : amounts)
                expected.push_back(utcText(Calendar::make("America/New_York", "en_US")->adding(unit, amount, start)));
        }
        ASSERT_EQ(utcText(newYork().startOfDay(moment)), utcText(start));
        // Each pass makes 20 steps, 4 units times 5 amounts, in the order the expected list was
        // filled, so k lines up with it. The second pass repeats every step after all the others
        // have been through whatever is stored.
        for (int pass = 0; pass < 2; ++pass) {
            std::size_t k = 0;
            for (const CalendarUnit unit : units) {
                for (const std::int64_t amount : amounts) {
                    EXPECT_EQ(utcText(newYork().adding(unit, amount, start)), expected[k++])
                        << "unit " << int(unit) << ", amount " << amount << ", pass " << pass;
                }
            }
        }
    }
}

namespace {

// The process's default zone and locale, put back when the test ends.
class DefaultZoneAndLocale {
public:
    // createDefault gives a copy of the current default zone owned by this object, and the locale
    // is copied, so both outlive whatever set() installs later.
    DefaultZoneAndLocale() : m_zone(icu::TimeZone::createDefault()), m_locale(icu::Locale::getDefault()) {}
    ~DefaultZoneAndLocale()
    {
        // adoptDefault takes ownership of the saved zone, so release() hands it over and the
        // unique_ptr no longer deletes it. Because this runs in the destructor, the defaults come
        // back however the test ends, including after a failed assertion returns early.
        icu::TimeZone::adoptDefault(m_zone.release());
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(m_locale, status);
    }
    DefaultZoneAndLocale(const DefaultZoneAndLocale&) = delete;
    DefaultZoneAndLocale& operator=(const DefaultZoneAndLocale&) = delete;

    // Static, so steps can change the defaults without an instance; the instance made at the start
    // of the test is the one that puts them back.
    static void set(const char* zone, const char* locale)
    {
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
        ASSERT_TRUE(U_SUCCESS(status));
    }

private:
    // Owns the saved default zone until the destructor hands it back to ICU.
    std::unique_ptr<icu::TimeZone> m_zone;
    icu::Locale m_locale;
};

} // namespace

TEST(Calendar, CurrentFollowsTheDefaultZoneAndLocale)
{
    // The session's calendar is kept from call to call, and with it the day
    // it last worked out; the app changes the default zone when the system's
    // changes. Late on the day the clocks sprang forward in New York, when it
    // is already Monday in Berlin, each call must answer for the zone and
    // locale of its moment, and a calendar taken before keeps its own.
    const DefaultZoneAndLocale restore;
    const SysTime moment = edt(2024, 3, 10, 22, 30);
    struct Step {
        const char* zone;
        const char* locale;
        SysTime start;
        int weekday;
        int firstWeekday;
    };
    const Step steps[] = {
        {"America/New_York", "en_US", est(2024, 3, 10), 1, 1},
        {"Europe/Berlin", "en_US", wall(2024, 3, 11, 0, 0, 1), 2, 1},
        {"America/New_York", "en_US", est(2024, 3, 10), 1, 1},
        {"America/New_York", "de_DE", est(2024, 3, 10), 1, 2},
        {"Europe/Berlin", "de_DE", wall(2024, 3, 11, 0, 0, 1), 2, 2},
    };
    // The comma operator installs the first step's defaults before calling current(), so first is
    // a New York, en_US calendar taken before the loop changes anything.
    const Calendar first = (DefaultZoneAndLocale::set(steps[0].zone, steps[0].locale), Calendar::current());
    for (int round = 0; round < 2; ++round) {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.zone) + " " + step.locale);
            // Each step changes the zone or the locale from the step before, and current() must
            // pick up the change at once. The moment, 22:30 summer time on March 10, falls in that
            // day in New York, but it is 03:30 on March 11 in Berlin, a Monday there. Switching to
            // de_DE moves the first weekday to Monday, 2.
            DefaultZoneAndLocale::set(step.zone, step.locale);
            const Calendar calendar = Calendar::current();
            EXPECT_EQ(calendar.timeZoneID(), step.zone);
            EXPECT_EQ(calendar.localeID(), step.locale);
            EXPECT_EQ(calendar.firstWeekday(), step.firstWeekday);
            EXPECT_EQ(utcText(calendar.startOfDay(moment)), utcText(step.start));
            EXPECT_EQ(calendar.weekday(moment), step.weekday);
            // first must keep answering for New York, whatever the defaults are now.
            EXPECT_EQ(utcText(first.startOfDay(moment)), utcText(est(2024, 3, 10)));
        }
    }
}

TEST(Calendar, AnswersAroundTheRememberedDayAcrossOffsetChanges)
{
    // Around the remembered day the calendar answers by arithmetic, as long as
    // the UTC offset stays that of the day; a repeated hour just before that
    // stretch, a gap just after it and an offset change anywhere between must
    // still come out as they do without a remembered day.
    struct DateCase {
        const char* name;
        const Calendar& calendar;
        SysTime remembered;
        DateComponents components;
        std::optional<SysTime> expected;
    };
    // Each case remembers a day near an offset change and asks date() for a wall time on its other
    // side. After fall-back, the repeated 1:30 still gives the earlier summer-time moment and 2:30
    // gives winter time; before spring-forward, 2:30 moves to 3:00 while 1:59 stays in winter
    // time. Lord Howe's repeat lasts half an hour: 1:45 gives the earlier moment and 2:00 comes
    // just after the repeat.
    const DateCase dates[] = {
        {"repeated hour just before the day after fall-back: the first",
         newYork(),
         est(2024, 11, 4, 12),
         {.year = 2024, .month = 11, .day = 3, .hour = 1, .minute = 30},
         edt(2024, 11, 3, 1, 30)},
        {"the hour after the repeated one",
         newYork(),
         est(2024, 11, 4, 12),
         {.year = 2024, .month = 11, .day = 3, .hour = 2, .minute = 30},
         est(2024, 11, 3, 2, 30)},
        {"a gap the day after",
         newYork(),
         est(2024, 3, 9, 12),
         {.year = 2024, .month = 3, .day = 10, .hour = 2, .minute = 30},
         edt(2024, 3, 10, 3, 0)},
        {"just before the gap",
         newYork(),
         est(2024, 3, 9, 12),
         {.year = 2024, .month = 3, .day = 10, .hour = 1, .minute = 59},
         est(2024, 3, 10, 1, 59)},
        {"winter time the day before spring-forward, remembered after it",
         newYork(),
         edt(2024, 3, 11, 12),
         {.year = 2024, .month = 3, .day = 9, .hour = 23},
         est(2024, 3, 9, 23)},
        {"february 30 from a remembered day",
         newYork(),
         est(2024, 2, 10, 12),
         {.year = 2024, .month = 2, .day = 30},
         std::nullopt},
        {"a day without midnight, remembered the day after",
         saoPaulo(),
         wall(2018, 11, 5, 12, 0, -2),
         {.year = 2018, .month = 11, .day = 4},
         wall(2018, 11, 4, 1, 0, -2)},
        {"a half-hour repeated, remembered the day after",
         lordHowe(),
         wall(2024, 4, 8, 12, 0, 10) + std::chrono::minutes(30),
         {.year = 2024, .month = 4, .day = 7, .hour = 1, .minute = 45},
         wall(2024, 4, 7, 1, 45, 11)},
        {"after the half-hour repeated",
         lordHowe(),
         wall(2024, 4, 8, 12, 0, 10) + std::chrono::minutes(30),
         {.year = 2024, .month = 4, .day = 7, .hour = 2},
         wall(2024, 4, 7, 2, 0, 10) - std::chrono::minutes(30)},
    };
    for (const DateCase& c : dates) {
        SCOPED_TRACE(c.name);
        (void)c.calendar.startOfDay(c.remembered);
        EXPECT_EQ(utcText(c.calendar.date(c.components)), utcText(c.expected));
    }

    struct StepCase {
        const char* name;
        SysTime remembered;
        CalendarUnit unit;
        std::int64_t amount;
        SysTime from;
        SysTime expected;
    };
    // Steps start near the remembered day and end beyond an offset change. For example, one month
    // from 9:00 winter time on February 15 gives 9:00 summer time on March 15, and six months back
    // from 9:00 summer time on July 1 gives 9:00 winter time on January 1.
    const StepCase steps[] = {
        {"a day into the gap", est(2024, 3, 9, 12), CalendarUnit::day, 1, est(2024, 3, 9, 2, 30),
         edt(2024, 3, 10, 3, 0)},
        {"a day back onto the repeated hour keeps the wall time", est(2024, 11, 4, 12), CalendarUnit::day, -1,
         est(2024, 11, 4, 1, 30), est(2024, 11, 3, 1, 30)},
        {"a month to a leap day inside the stretch", est(2024, 1, 31, 12), CalendarUnit::month, 1,
         est(2024, 1, 31, 9), est(2024, 2, 29, 9)},
        {"a month across spring-forward", est(2024, 2, 15, 12), CalendarUnit::month, 1, est(2024, 2, 15, 9),
         edt(2024, 3, 15, 9)},
        {"a week back across spring-forward", edt(2024, 3, 11, 12), CalendarUnit::week, -1,
         edt(2024, 3, 11, 9), est(2024, 3, 4, 9)},
        {"a year from the end of a year", est(2024, 12, 30, 12), CalendarUnit::year, 1, est(2024, 12, 30),
         est(2025, 12, 30)},
        {"months back over two changes", edt(2024, 7, 1, 12), CalendarUnit::month, -6, edt(2024, 7, 1, 9),
         est(2024, 1, 1, 9)},
    };
    for (const StepCase& c : steps) {
        SCOPED_TRACE(c.name);
        (void)newYork().startOfDay(c.remembered);
        EXPECT_EQ(utcText(newYork().adding(c.unit, c.amount, c.from)), utcText(c.expected));
    }
}

TEST(Calendar, ArithmeticAroundTheRememberedDayAgreesWithAFreshCalendar)
{
    // Every answer from a calendar that remembers a day near an offset change
    // against one that has remembered none, in zones whose changes are an
    // hour, half an hour, two hours, a skipped midnight and a skipped day.
    using namespace std::chrono;
    struct Zone {
        const char* id;
        SysTime change; // a moment near one of its offset changes
    };
    const Zone zones[] = {
        {"America/New_York", est(2024, 3, 10, 2)},
        {"America/New_York", edt(2024, 11, 3, 1)},
        {"Australia/Lord_Howe", wall(2024, 4, 7, 1, 30, 11)},
        {"Antarctica/Troll", wall(2024, 3, 31, 1, 0, 0)},
        {"America/Sao_Paulo", wall(2018, 11, 4, 0, 0, -3)},
        {"Pacific/Apia", wall(2011, 12, 29, 23, 0, -10)},
    };
    const CalendarUnit units[] = {CalendarUnit::day, CalendarUnit::week, CalendarUnit::month,
                                  CalendarUnit::year};
    for (const Zone& zone : zones) {
        SCOPED_TRACE(zone.id);
        // subject and fresh have the same zone and locale; only subject is ever given a remembered
        // day through startOfDay.
        const Calendar subject = *Calendar::make(zone.id, "en_US");
        // Never asked for a day, so it never remembers one.
        const Calendar fresh = *Calendar::make(zone.id, "en_US");
        // Remembered moments run from 60 hours before the change to 60 hours after, in steps of 5,
        // 25 in all. For each one, the test moments take nine offsets from -30 to 26 in steps of
        // 7; offset -9, for example, gives a moment 9 hours 9 minutes before the change.
        for (int hour = -60; hour <= 60; hour += 5) {
            const SysTime remembered = zone.change + hours(hour);
            SCOPED_TRACE(utcText(remembered));
            (void)subject.startOfDay(remembered);
            for (int offset = -30; offset <= 30; offset += 7) {
                const SysTime moment = zone.change + hours(offset) + minutes(offset);
                EXPECT_EQ(subject.components(moment), fresh.components(moment));
                EXPECT_EQ(subject.weekday(moment), fresh.weekday(moment));
                for (const CalendarUnit unit : units) {
                    // The amounts take both signs and reach 31 and -13, so steps of every unit
                    // cross the change from either side and land well beyond the remembered day.
                    for (const std::int64_t amount : {-13, -1, 1, 2, 31}) {
                        EXPECT_EQ(utcText(subject.adding(unit, amount, moment)),
                                  utcText(fresh.adding(unit, amount, moment)))
                            << "unit " << int(unit) << ", amount " << amount;
                    }
                }
                // Wall times from 0:00 to 23:45, including the early hours where these zones
                // change offset, cover settingTime both inside and outside gaps and repeats.
                for (const int wallHour : {0, 1, 2, 3, 12, 23}) {
                    for (const int wallMinute : {0, 30, 45}) {
                        EXPECT_EQ(utcText(subject.settingTime(wallHour, wallMinute, 0, moment)),
                                  utcText(fresh.settingTime(wallHour, wallMinute, 0, moment)))
                            << wallHour << ":" << wallMinute;
                    }
                }
            }
        }
    }
}

/*
 * Checks each Recurrence against its raw string, display title and JSON form, and confirms that
 * parsing those forms gives the same value back. It also checks that next steps a due forward by
 * day, weekday, week or month in the calendar's local time, across daylight saving, month ends and
 * the year's end. Weekends are taken from the given calendar rather than being fixed. When the
 * step would go past the end of the time range, next returns its input unchanged.
 */
#include "TestCalendars.h"

#include <CorvelCore/QuickAdd.h>

#include <gtest/gtest.h>

using namespace corvel;
using namespace corvel::test;

TEST(Recurrence, RawValuesTitlesAndJson)
{
    struct Row {
        Recurrence recurrence;
        const char* raw;
        const char* title;
    };
    const Row rows[] = {
        {Recurrence::daily, "daily", "Every day"},
        {Recurrence::weekdays, "weekdays", "Every weekday"},
        {Recurrence::weekly, "weekly", "Every week"},
        {Recurrence::monthly, "monthly", "Every month"},
    };
    // If the sizes differ, the test stops here. Otherwise the loop below, which counts by
    // allRecurrences, could read past the end of rows.
    ASSERT_EQ(std::size(rows), allRecurrences.size());
    for (std::size_t i = 0; i < allRecurrences.size(); ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(allRecurrences[i], row.recurrence) << "order of all cases";
        EXPECT_EQ(rawValue(row.recurrence), row.raw);
        EXPECT_EQ(title(row.recurrence), row.title);
        EXPECT_EQ(recurrenceFromRaw(row.raw), row.recurrence);
        // Relies on the implicit conversion to Json, which stores the value as a JSON string
        // holding its raw value.
        const Json json = row.recurrence;
        EXPECT_EQ(json.dump(), std::string("\"") + row.raw + "\"");
        EXPECT_EQ(recurrenceFromJson(json), row.recurrence);
    }

    // Raw parsing is exact: different case, an empty string and near-miss words all give no value.
    for (const char* raw : {"Daily", "DAILY", "", "day", "weekday"})
        EXPECT_FALSE(recurrenceFromRaw(raw)) << raw;
    // Only a JSON string holding an exact raw value is accepted. Numbers, arrays and null are
    // refused.
    EXPECT_FALSE(recurrenceFromJson(Json("Weekly")));
    EXPECT_FALSE(recurrenceFromJson(Json(2)));
    EXPECT_FALSE(recurrenceFromJson(Json::array({"daily"})));
    EXPECT_FALSE(recurrenceFromJson(Json()));
}

TEST(Recurrence, NextOccurrence)
{
    struct Case {
        const char* name;
        Recurrence recurrence;
        const Calendar& calendar;
        SysTime after;
        SysTime expected;
    };
    // Each monthly step keeps the date's original day when the new month has it and otherwise
    // clamps to the last day. From December 31, the step goes to January 31. In the Jerusalem
    // calendar, Friday and Saturday are skipped, so Thursday steps to Sunday.
    const Case cases[] = {
        {"daily keeps 09:00 across spring-forward", Recurrence::daily, newYork(), est(2024, 3, 9, 9),
         edt(2024, 3, 10, 9)},
        {"daily across the year's end", Recurrence::daily, newYork(), est(2024, 12, 31, 9),
         est(2025, 1, 1, 9)},
        {"weekly", Recurrence::weekly, newYork(), est(2024, 3, 6, 9), edt(2024, 3, 13, 9)},
        {"monthly clamps January 31 to February 29", Recurrence::monthly, newYork(), est(2024, 1, 31, 9),
         est(2024, 2, 29, 9)},
        {"monthly clamps March 31 to April 30", Recurrence::monthly, newYork(), edt(2024, 3, 31, 9),
         edt(2024, 4, 30, 9)},
        {"monthly into the next year", Recurrence::monthly, newYork(), est(2024, 12, 31, 9),
         est(2025, 1, 31, 9)},
        {"weekdays: Thursday to Friday", Recurrence::weekdays, newYork(), est(2024, 3, 7, 9),
         est(2024, 3, 8, 9)},
        {"weekdays: Friday to Monday", Recurrence::weekdays, newYork(), est(2024, 3, 8, 9),
         edt(2024, 3, 11, 9)},
        {"weekdays: Saturday to Monday", Recurrence::weekdays, newYork(), est(2024, 3, 9, 9),
         edt(2024, 3, 11, 9)},
        {"weekdays: Sunday to Monday", Recurrence::weekdays, newYork(), edt(2024, 3, 10, 9),
         edt(2024, 3, 11, 9)},
        {"weekdays by the calendar's own weekend: Thursday to Sunday", Recurrence::weekdays, jerusalem(),
         wall(2024, 3, 7, 9, 0, 2), wall(2024, 3, 10, 9, 0, 2)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utcText(next(c.recurrence, c.after, c.calendar)), utcText(c.expected)) << c.name;
}

TEST(Recurrence, NextKeepsTheDateWhenTheCalendarCannotStep)
{
    // Any step from an hour before the largest time would overflow, so every kind of repetition
    // must return this moment unchanged.
    const SysTime last = SysTime::max() - std::chrono::hours(1);
    for (const Recurrence recurrence : allRecurrences)
        EXPECT_EQ(next(recurrence, last, newYork()), last) << rawValue(recurrence);
}

// What the analytics page shows of the last days.
#include "Modules/Garden/GardenAnalytics.h"
#include "Modules/Garden/DayKey.h"

#include "TestCalendars.h"

#include <gtest/gtest.h>

using namespace corvel::test;

namespace {

// est(2024, 3, 6, 15, 0) is a Wednesday, which fixes the weekdays the averages below fall on.
const corvel::SysTime now = est(2024, 3, 6, 15, 0); // a Wednesday

// key(ago) is the day key of the calendar day that lies `ago` days before now. It steps by
// calendar days in New York, not by fixed 24-hour spans.
std::string key(int ago)
{
    return DayKey::of(*newYork().adding(corvel::CalendarUnit::day, -ago, now), newYork());
}

} // namespace

TEST(GardenAnalytics, NothingToShow)
{
    // Even a zero-day range gives a full Sunday-first weekdayOrder and seven zero averages. Every
    // "best" field is empty.
    const GardenSummary zero = GardenAnalytics::summary({}, {}, 0, now, newYork());
    EXPECT_TRUE(zero.days.empty());
    EXPECT_EQ(zero.countedDays, 0);
    EXPECT_EQ(zero.averageActiveMinutes, 0);
    EXPECT_EQ(zero.bestDay, std::nullopt);
    EXPECT_EQ(zero.weekdayOrder, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(zero.weekdayAverages, std::vector<double>(7, 0));
    EXPECT_EQ(zero.bestWeekday, std::nullopt);
    EXPECT_EQ(zero.bestHour, std::nullopt);
    EXPECT_TRUE(zero.agents.empty());

    // A seven-day range has seven entries ending with today at the back. Without rollups or streak
    // statuses, each day's status is empty.
    const GardenSummary week = GardenAnalytics::summary({}, {}, 7, now, newYork());
    ASSERT_EQ(week.days.size(), 7u);
    EXPECT_EQ(week.days.back().key, key(0));
    EXPECT_EQ(week.days.front().status, DayStatus::empty);
    EXPECT_EQ(week.countedDays, 0);
}

TEST(GardenAnalytics, ASummaryOfTheRange)
{
    GardenLedger ledger;
    DayRollup a;
    a.active = 60 * 60;
    a.hours[9] = 3600;
    a.focusMinutes = 25;
    a.tasks = 2;
    a.agentRuns = {{"claude", 3}, {"codex", 1}};
    a.apps = {{"org.gnome.Terminal", 4}};
    a.points = 120;
    DayRollup b = a;
    b.agentRuns = {{"codex", 2}, {"cursor", 5}};
    b.hours = {};
    b.hours[14] = 3600;
    ledger.days[key(3)] = a;
    ledger.days[key(1)] = b;
    // Ten days back lies outside the seven-day range, so only a and b count: 60 + 60 = 120 active
    // minutes, 25 + 25 = 50 focus minutes and 2 + 2 = 4 tasks.
    ledger.days[key(10)] = a; // outside the range
    StreakResult streak;
    streak.statuses[key(3)] = DayStatus::grown;
    streak.statuses[key(2)] = DayStatus::rain;
    streak.statuses[key(1)] = DayStatus::grown;

    const GardenSummary s = GardenAnalytics::summary(ledger, streak, 7, now, newYork());
    // Four days are counted although only two carry rollups, so the count does not depend on which
    // days hold data.
    EXPECT_EQ(s.countedDays, 4);
    EXPECT_DOUBLE_EQ(s.totalActiveMinutes, 120);
    EXPECT_DOUBLE_EQ(s.averageActiveMinutes, 30); // divided by the four counted days
    ASSERT_TRUE(s.bestDay);
    EXPECT_EQ(s.bestDay->key, key(3)); // a tie goes to the earlier day
    EXPECT_EQ(s.totalFocusMinutes, 50);
    EXPECT_EQ(s.totalTasks, 4);
    // Runs are summed over both days: a gives 3 + 1 and b gives 2 + 5, which makes 11.
    EXPECT_EQ(s.totalRuns, 11);
    EXPECT_EQ(s.grownDays, 2);
    // With today at index 6, index 4 is two days ago, the day the streak marks as rain.
    EXPECT_EQ(s.days[4].status, DayStatus::rain);
    // Hours 9 and 14 each hold 3600 s. The tie goes to the earlier hour, as peak() picks the first
    // largest value.
    EXPECT_EQ(s.bestHour, 9);
    // hourMinutes reports minutes: 3600 s in hour 14 becomes 60.
    EXPECT_DOUBLE_EQ(s.hourMinutes[14], 60);
    // claude 3, codex 3, cursor 5: most first, ties by name.
    EXPECT_EQ(s.agents, (std::vector<CountItem>{{"cursor", 5}, {"claude", 3}, {"codex", 3}}));
    // The same app's counts add up across days: 4 + 4 = 8.
    EXPECT_EQ(s.apps, (std::vector<CountItem>{{"org.gnome.Terminal", 8}}));
    // Sunday first: the 3rd (3 days ago) was a Sunday, the 5th a Tuesday.
    EXPECT_DOUBLE_EQ(s.weekdayAverages[0], 60);
    EXPECT_DOUBLE_EQ(s.weekdayAverages[2], 60);
    // Sunday (index 0) and Tuesday (index 2) both average 60. bestWeekday is the weekday number 1,
    // Sunday, and not an array index.
    EXPECT_EQ(s.bestWeekday, 1);
}

TEST(GardenAnalytics, WeekdayOrderFollowsTheCalendar)
{
    // A Monday-first calendar reorders the week to 2..7 and then 1, while the numbers keep Sunday
    // as 1.
    const GardenSummary s = GardenAnalytics::summary({}, {}, 0, now, berlin());
    EXPECT_EQ(s.weekdayOrder, (std::vector<int>{2, 3, 4, 5, 6, 7, 1}));
}

TEST(GardenAnalytics, Peak)
{
    // peak gives the index of the first largest value, but only when that value is positive. All
    // zeros, an empty list or only negatives give nothing.
    EXPECT_EQ(GardenAnalytics::peak({0, 0, 0}), std::nullopt);
    EXPECT_EQ(GardenAnalytics::peak({}), std::nullopt);
    EXPECT_EQ(GardenAnalytics::peak({1, 4, 4, 2}), 1);
    EXPECT_EQ(GardenAnalytics::peak({-1, -2}), std::nullopt);
}

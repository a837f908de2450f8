// The garden streak: grown days, rain days, pending today.
#include "Modules/Garden/GardenStreak.h"
#include "Modules/Garden/DayKey.h"

#include "TestCalendars.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace corvel::test;

namespace {

// Points for the days before `today`, oldest first: 'G' grown (120), 'l' light
// (40), '-' no entry; the last letter is today.
std::map<std::string, double> pattern(const std::string& days, corvel::SysTime today,
                                      const corvel::Calendar& c)
{
    std::map<std::string, double> points;
    const int n = int(days.size());
    for (int i = 0; i < n; ++i) {
        // The offset -(n - 1 - i) puts the last letter on today (offset 0) and the first letter n
        // - 1 days back; for "GG-Gl" (n = 5), index 0 is four days ago and index 3 is yesterday.
        const auto date = c.adding(corvel::CalendarUnit::day, -(n - 1 - i), today);
        // Any letter other than 'G' or 'l' adds no key, so that day has no entry at all.
        if (days[std::size_t(i)] == 'G')
            points[DayKey::of(*date, c)] = 120;
        else if (days[std::size_t(i)] == 'l')
            points[DayKey::of(*date, c)] = 40;
    }
    return points;
}

std::string statuses(const StreakResult& r)
{
    std::string out;
    for (const auto& [key, status] : r.statuses)
        out += "GRMP"[int(status)];
    return out;
}

} // namespace

TEST(GardenStreak, Walks)
{
    const auto& ny = newYork();
    const auto today = est(2024, 3, 5, 12, 0);
    struct Case {
        const char* name;
        const char* days;
        const char* statuses;
        std::int64_t current, longest, rainReadyIn;
        std::size_t runs;
        bool todayGrown;
    };
    // The limit passed is 100, so 'G' (120) counts as grown and 'l' (40) does not. In "GG-Gl" the
    // gap becomes a rain day and today stays pending, giving current 3 with the rain day not
    // counted. In "G--l" the second empty day is missed and ends the run at 1. In "GGG-GG-G" the
    // second gap comes three days after the first and is missed, so the longest run is 5 and the
    // current one is 1. In "GG-GGGGGG-GG" the gaps are seven days apart, so both are rain days.
    const Case cases[] = {
        {"only today, grown", "G", "G", 1, 1, 0, 1, true},
        {"only today, not yet", "l", "P", 0, 0, 0, 0, false},
        {"a rain day mends one gap", "GG-Gl", "GGRGP", 3, 3, 5, 1, false},
        {"two missed days break the run", "G--l", "GRMP", 0, 1, 5, 1, false},
        {"a second gap within a week breaks", "GGG-GG-G", "GGGRGGMG", 1, 5, 3, 2, true},
        {"a week later rain comes again", "GG-GGGGGG-GG", "GGRGGGGGGRGG", 10, 10, 5, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StreakResult r = GardenStreak::compute(pattern(c.days, today, ny), today, ny, 100);
        EXPECT_EQ(statuses(r), c.statuses);
        EXPECT_EQ(r.current, c.current);
        EXPECT_EQ(r.longest, c.longest);
        EXPECT_EQ(r.rainReadyIn, c.rainReadyIn);
        EXPECT_EQ(r.runs.size(), c.runs);
        EXPECT_EQ(r.todayGrown, c.todayGrown);
    }
}

TEST(GardenStreak, RunsAndTheirEnds)
{
    const auto& ny = newYork();
    const auto today = est(2024, 3, 5, 12, 0);
    // Start of the New York day `ago` days before today, the form in which the runs report their
    // ends.
    const auto dayStart = [&](int ago) {
        return ny.startOfDay(*ny.adding(corvel::CalendarUnit::day, -ago, today));
    };

    const StreakResult open = GardenStreak::compute(pattern("GG-Gl", today, ny), today, ny, 100);
    ASSERT_EQ(open.runs.size(), 1u);
    // For "GG-Gl" the run spans from four days ago to yesterday with length 3. Today's pending day
    // neither extends it nor ends it.
    EXPECT_EQ(open.runs[0], (StreakRun{dayStart(4), dayStart(1), 3, true}));
    // lengthOn is keyed by day and gives the run length reached on that day.
    EXPECT_EQ(open.lengthOn.at(DayKey::of(dayStart(1), ny)), 3);

    const StreakResult closed = GardenStreak::compute(pattern("G--l", today, ny), today, ny, 100);
    ASSERT_EQ(closed.runs.size(), 1u);
    // For "G--l" the run is closed, with this last field false, and its end falls on the rain day
    // two days back rather than on the last grown day.
    EXPECT_EQ(closed.runs[0], (StreakRun{dayStart(3), dayStart(2), 1, false})); // its end is the rain day
}

TEST(GardenStreak, EdgesOfTheInput)
{
    const auto& ny = newYork();
    const auto today = est(2024, 3, 5, 12, 0);
    EXPECT_EQ(GardenStreak::compute({}, today, ny, 100), StreakResult{});
    // A lowest day after today (the clock moved back).
    EXPECT_EQ(GardenStreak::compute({{"2024-03-09", 120}}, today, ny, 100), StreakResult{});
    // A value exactly equal to the limit counts as grown, so the comparison is inclusive.
    EXPECT_EQ(GardenStreak::compute({{"2024-03-05", 100}}, today, ny, 100).current, 1);
    // NaN never reaches the limit, so it does not count as grown.
    EXPECT_EQ(GardenStreak::compute({{"2024-03-05", std::nan("")}}, today, ny, 100).current, 0);
}

TEST(GardenStreak, CalendarDaysAcrossClockChangesAndMonthEnds)
{
    struct Case {
        const char* name;
        const corvel::Calendar& calendar;
        corvel::SysTime today;
    };
    // Each case needs five distinct calendar days. A 23- or 25-hour day, a day whose start is not
    // midnight, a leap day, or a month or year boundary must each still step one day in pattern()
    // and give one key.
    const Case cases[] = {
        {"spring forward", newYork(), edt(2024, 3, 12, 12, 0)},
        {"fall back", newYork(), est(2024, 11, 5, 12, 0)},
        {"a leap day and a month's end", newYork(), est(2024, 3, 2, 12, 0)},
        {"a day without a midnight", saoPaulo(), wall(2018, 11, 6, 12, 0, -2)},
        {"the year's end", berlin(), wall(2025, 1, 2, 12, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StreakResult r =
            GardenStreak::compute(pattern("GGGGG", c.today, c.calendar), c.today, c.calendar, 100);
        EXPECT_EQ(r.current, 5);
        EXPECT_EQ(statuses(r), "GGGGG");
    }
}

// The numbers behind the focus statistics cards.
#include "Modules/Focus/FocusStats.h"

#include "TestCalendars.h"

#include <gtest/gtest.h>

using namespace corvel::test;
using namespace std::chrono_literals;

namespace {

// Builds a record that ends at end and began seconds earlier. focusedSeconds equals the span, so
// no pause is involved; the tag, outcome and coins are left to the caller.
FocusRecord ending(FocusTime end, std::int64_t seconds, std::optional<QString> tag = std::nullopt,
                   FocusOutcome outcome = FocusOutcome::completed, std::int64_t coins = 0)
{
    FocusRecord r;
    r.end = end;
    r.start = end - std::chrono::seconds(seconds);
    r.focusedSeconds = seconds;
    r.tagID = std::move(tag);
    r.outcome = outcome;
    r.coins = coins;
    return r;
}

// Pulls out the bar labels, so the order of a whole period can be compared in one check.
std::vector<QString> labels(const std::vector<FocusStats::Bar>& bars)
{
    std::vector<QString> out;
    for (const auto& b : bars)
        out.push_back(b.label);
    return out;
}

} // namespace

// Each period ends now. The week begins at the midnight six days back, still on standard time
// before the clock change. The year begins on the first of the month eleven months back, giving
// twelve monthly bars.
TEST(FocusStats, ThePeriodsEndNow)
{
    const auto& ny = newYork();
    const FocusTime now = edt(2024, 3, 15, 10, 0);
    EXPECT_EQ(FocusStats::start(StatsPeriod::day, now, ny), edt(2024, 3, 15));
    EXPECT_EQ(FocusStats::start(StatsPeriod::week, now, ny), est(2024, 3, 9));
    EXPECT_EQ(FocusStats::start(StatsPeriod::month, now, ny), est(2024, 2, 15));
    EXPECT_EQ(FocusStats::start(StatsPeriod::year, now, ny), edt(2023, 4, 1));
}

TEST(FocusStats, ADaysRecordsAndItsHourlyBars)
{
    const auto& ny = newYork();
    const FocusTime now = est(2024, 3, 5, 10, 0);
    const std::vector<FocusRecord> all{
        ending(est(2024, 3, 5, 10, 10), 1200),      // ends a minute and more after now: out
        ending(est(2024, 3, 5, 10, 0) + 59s, 90),   // within the minute after now: in
        ending(est(2024, 3, 5, 0, 0), 90),          // at midnight: in
        ending(est(2024, 3, 4, 23, 59) + 59s, 600), // yesterday: out
        ending(est(2024, 3, 5, 10, 0) + 30s, 90),
    };
    // Only records ending from today's midnight up to a minute after now are kept.
    const auto kept = FocusStats::records(all, StatsPeriod::day, now, ny);
    ASSERT_EQ(kept.size(), 3u);
    // Kept records come out ordered by end: the 10:00:30 record follows midnight even though
    // 10:00:59 came before it in the input.
    EXPECT_EQ(kept[0].end, est(2024, 3, 5, 0, 0));
    EXPECT_EQ(kept[1].end, est(2024, 3, 5, 10, 0) + 30s);

    // Seconds are summed per hour before converting to minutes, and the result is truncated: 90 s
    // at midnight gives 1.
    const auto bars = FocusStats::bars(kept, StatsPeriod::day, now, ny);
    ASSERT_EQ(bars.size(), 24u);
    EXPECT_EQ(bars[0], (FocusStats::Bar{QStringLiteral("0"), 1}));
    EXPECT_EQ(bars[10], (FocusStats::Bar{QStringLiteral("10"), 3})); // 180 summed seconds, not 1 + 1
    EXPECT_EQ(bars[23].label, QStringLiteral("23"));

    // A session from 09:50 to 10:10 counts wholly in its ending hour.
    const auto straddling = FocusStats::bars({ending(est(2024, 3, 5, 10, 10), 1200)}, StatsPeriod::day,
                                             est(2024, 3, 5, 11, 0), ny);
    EXPECT_EQ(straddling[9].minutes, 0);
    EXPECT_EQ(straddling[10].minutes, 20);
}

TEST(FocusStats, WeekMonthAndYearBars)
{
    const auto& ny = newYork();
    const FocusTime now = edt(2024, 3, 15, 10, 0);
    const std::vector<FocusRecord> all{ending(edt(2024, 3, 15, 9, 0), 1500),
                                       ending(est(2024, 2, 15, 9, 0), 600),
                                       ending(edt(2023, 4, 2, 9, 0), 3600)};
    // Seven daily bars end with today's weekday; the 25-minute record falls in the last one.
    const auto week = FocusStats::bars(all, StatsPeriod::week, now, ny);
    ASSERT_EQ(week.size(), 7u);
    EXPECT_EQ(labels(week),
              (std::vector<QString>{QStringLiteral("Sat"), QStringLiteral("Sun"), QStringLiteral("Mon"),
                                    QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
                                    QStringLiteral("Fri")}));
    EXPECT_EQ(week.back().minutes, 25);

    const auto month = FocusStats::bars(all, StatsPeriod::month, now, ny);
    // Thirty daily bars run from the same day-of-month last month to today; the first bar holds
    // the 600 s record as 10 minutes.
    ASSERT_EQ(month.size(), 30u);
    EXPECT_EQ(month.front(), (FocusStats::Bar{QStringLiteral("15"), 10}));
    EXPECT_EQ(month.back().label, QStringLiteral("15"));

    const auto year = FocusStats::bars(all, StatsPeriod::year, now, ny);
    ASSERT_EQ(year.size(), 12u);
    // The record one day into the first month of the year period lands in the first bar as 60
    // minutes. Index 10 is February.
    EXPECT_EQ(year.front(), (FocusStats::Bar{QStringLiteral("Apr"), 60}));
    EXPECT_EQ(year.back(), (FocusStats::Bar{QStringLiteral("Mar"), 25}));
    EXPECT_EQ(year[10], (FocusStats::Bar{QStringLiteral("Feb"), 10}));
}

TEST(FocusStats, SummaryAndTags)
{
    const FocusTime t = est(2024, 3, 5, 10, 0);
    EXPECT_EQ(FocusStats::summary({}), FocusStats::Summary{});
    // An interrupted record adds its minutes but nothing to the other three counts.
    EXPECT_EQ(FocusStats::summary({ending(t, 600, std::nullopt, FocusOutcome::interrupted)}),
              (FocusStats::Summary{10, 0, 0, 0}));
    // 1500 + 750 + 45 = 2295 s truncates to 38 minutes. The other fields match two completed
    // records, one given up, and 9 coins.
    EXPECT_EQ(FocusStats::summary({ending(t, 1500, {}, FocusOutcome::completed, 9),
                                   ending(t, 750, {}, FocusOutcome::gaveUp),
                                   ending(t, 45, {}, FocusOutcome::completed, 0)}),
              (FocusStats::Summary{38, 2, 1, 9}));

    const auto work = QStringLiteral("work"), code = QStringLiteral("code"), read = QStringLiteral("read");
    const auto totals = FocusStats::byTag({ending(t, 1800, work), ending(t, 1800, code), ending(t, 59, read),
                                           ending(t, 1800), ending(t, 3000, work)});
    using Total = FocusStats::TagTotal;
    // Work sums to 4800 s, which is 80 minutes. Read's 59 s is under a minute and gives no total.
    // Totals run from most minutes down, and the tie at 30 puts the untagged total before code.
    EXPECT_EQ(totals, (std::vector<Total>{Total{work, 80}, Total{std::nullopt, 30}, Total{code, 30}}));
}

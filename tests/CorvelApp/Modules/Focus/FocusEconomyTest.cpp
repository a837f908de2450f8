// Badges, the tree streak, owned species and the growing tree's stage.
#include "Modules/Focus/FocusEconomy.h"

#include "TestCalendars.h"

#include <gtest/gtest.h>

using namespace corvel::test;
using namespace std::chrono_literals;

namespace {

// Builds a session that ends the given number of seconds after start, with planned and focused
// time both equal to that length.
FocusRecord record(FocusTime start, std::int64_t seconds, FocusOutcome outcome = FocusOutcome::completed)
{
    FocusRecord r;
    r.start = start;
    r.end = start + std::chrono::seconds(seconds);
    r.plannedSeconds = r.focusedSeconds = seconds;
    r.outcome = outcome;
    return r;
}

// Joins badge ids with single spaces in the order returned, so a test compares the whole ordered
// list as one string.
std::string ids(const std::vector<FocusAchievement>& badges)
{
    std::string out;
    for (const FocusAchievement& b : badges)
        out += (out.empty() ? "" : " ") + b.id.toStdString();
    return out;
}

// One completed session ending at 10:00 on each of `days` days ending `lastDay`.
std::vector<FocusRecord> daily(FocusTime lastDay, int days, const corvel::Calendar& calendar)
{
    // Walks from the earliest day forward. settingTime puts each start at 9:30 local time on its
    // day, so the 1800-second session ends at 10:00 whatever the length of that day.
    std::vector<FocusRecord> out;
    for (int i = days - 1; i >= 0; --i) {
        const auto day = calendar.adding(corvel::CalendarUnit::day, -i, lastDay);
        out.push_back(record(*calendar.settingTime(9, 30, 0, *day), 1800));
    }
    return out;
}

} // namespace

TEST(FocusEconomy, NewBadgesInTableOrder)
{
    const auto& ny = newYork();
    // Badges are checked at the last record's end, or at this noon when the book is empty.
    const FocusTime now = est(2024, 3, 5, 12, 0);
    struct Case {
        const char* name;
        std::vector<FocusRecord> records;
        std::vector<QString> already;
        const char* expected;
    };
    std::vector<FocusRecord> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(record(est(2024, 3, 5, 9, 0), 600));
    // Five given-up sessions of 3000 s make 15,000 s, which is over four hours, yet they earn no
    // tree badge.
    std::vector<FocusRecord> givenUp;
    for (int i = 0; i < 5; ++i)
        givenUp.push_back(record(est(2024, 3, 5, 6, 0), 3000, FocusOutcome::gaveUp));
    // Expected ids follow the badge table's order, not the order in which they were earned. A
    // start at 7:30 earns earlyBird and one at 8:00 does not, and longHaul begins at exactly 5400
    // s.
    const Case cases[] = {
        {"an empty book earns nothing", {}, {}, ""},
        {"a first tree before eight", {record(est(2024, 3, 5, 7, 30), 1500)}, {}, "firstTree earlyBird"},
        {"eight o'clock is not early", {record(est(2024, 3, 5, 8, 0), 1500)}, {}, "firstTree"},
        {"ten trees", ten, {}, "firstTree trees10"},
        {"ten trees, the second badge already given", ten, {QStringLiteral("trees10")}, "firstTree"},
        {"given-up time counts toward hours only", givenUp, {}, "hours4"},
        {"a long haul from 5400 seconds", {record(est(2024, 3, 5, 9, 0), 5400)}, {}, "firstTree longHaul"},
        {"5399 seconds is not a long haul", {record(est(2024, 3, 5, 9, 0), 5399)}, {}, "firstTree"},
        {"three days in a row", daily(est(2024, 3, 5), 3, ny), {}, "firstTree streak3"},
        {"seven days in a row over the spring change",
         daily(est(2024, 3, 12), 7, ny),
         {},
         "firstTree streak3 streak7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FocusBook book;
        book.records = c.records;
        // Badges already in the book are dated two days back and must not be returned again.
        for (const QString& id : c.already)
            book.achievements[id] = now - 48h;
        const FocusTime at = c.records.empty() ? now : c.records.back().end;
        EXPECT_EQ(ids(FocusEconomy::newAchievements(book, at, ny)), c.expected);
    }
}

TEST(FocusEconomy, PlannedDayIsNeverEarnedBySessions)
{
    FocusBook book;
    // 120 sessions of 6000 s make 720,000 s, which is 200 hours on one day. That earns every count
    // badge but no streak, and the remaining badges are never earned by sessions.
    for (int i = 0; i < 120; ++i)
        book.records.push_back(record(est(2024, 3, 5, 6, 0), 6000));
    const auto badges = FocusEconomy::newAchievements(book, est(2024, 3, 5, 20, 0), newYork());
    EXPECT_EQ(ids(badges), "firstTree trees10 trees100 hours4 hours20 longHaul earlyBird");
    // The lookup is case-sensitive, the table holds twelve badges, and streak7 pays 40.
    EXPECT_EQ(FocusEconomy::achievement(QStringLiteral("streak7")),
              (FocusAchievement{QStringLiteral("streak7"), QStringLiteral("7 days in a row"), 40}));
    EXPECT_EQ(FocusEconomy::achievement(QStringLiteral("Streak7")), std::nullopt);
    EXPECT_EQ(FocusEconomy::allAchievements().size(), 12u);
}

TEST(FocusEconomy, TheTreeStreakCountsCalendarDaysEndingToday)
{
    struct Case {
        const char* name;
        const corvel::Calendar& calendar;
        std::vector<FocusRecord> records;
        FocusTime now;
        int expected;
    };
    const auto& ny = newYork();
    // Five days ending yesterday give a streak of 0 when today has nothing, and one session today
    // makes it 6.
    std::vector<FocusRecord> fiveButNotToday = daily(est(2024, 3, 4), 5, ny);
    std::vector<FocusRecord> sixWithToday = fiveButNotToday;
    sixWithToday.push_back(record(est(2024, 3, 5, 9, 0), 1500));
    // The clock cases check that days are counted by the calendar, not in 24-hour steps. A
    // 25-minute session from 23:50 ends after midnight and counts for today; the day before then
    // has none, so the older session adds nothing. Given-up sessions count for no day.
    const Case cases[] = {
        {"no sessions", ny, {}, est(2024, 3, 5, 12, 0), 0},
        {"five days but none today", ny, fiveButNotToday, est(2024, 3, 5, 12, 0), 0},
        {"the first session today joins them", ny, sixWithToday, est(2024, 3, 5, 12, 0), 6},
        {"across the spring change (a 23-hour day)", ny, daily(edt(2024, 3, 12), 5, ny),
         edt(2024, 3, 12, 22, 0), 5},
        {"across the autumn change (a 25-hour day)", ny, daily(est(2024, 11, 5), 5, ny),
         est(2024, 11, 5, 23, 0), 5},
        {"across a leap day and a month's end", ny, daily(est(2024, 3, 2), 4, ny), est(2024, 3, 2, 12, 0), 4},
        {"a day without a midnight", saoPaulo(), daily(wall(2018, 11, 6, 12, 0, -2), 4, saoPaulo()),
         wall(2018, 11, 6, 12, 0, -2), 4},
        {"a session across midnight counts for the later day",
         ny,
         {record(est(2024, 3, 4, 23, 50), 1500), record(est(2024, 3, 3, 10, 0), 1500)},
         est(2024, 3, 5, 9, 0),
         1},
        {"given-up days break it",
         ny,
         {record(est(2024, 3, 4, 10, 0), 1500, FocusOutcome::gaveUp), record(est(2024, 3, 5, 10, 0), 1500)},
         est(2024, 3, 5, 12, 0),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FocusEconomy::treeStreak(c.records, c.now, c.calendar), c.expected);
    }
}

TEST(FocusEconomy, OwnedSpecies)
{
    using T = TreeSpecies;
    // Owned species come in enum order from the first argument plus the bought indices: 7 with
    // index 5 gives oak, pine, birch and ancient, 0 gives oak alone, and 100 gives all seven.
    EXPECT_EQ(FocusEconomy::owned(7, {5}), (std::vector<T>{T::oak, T::pine, T::birch, T::ancient}));
    EXPECT_EQ(FocusEconomy::owned(0, {}), std::vector<T>{T::oak});
    EXPECT_EQ(FocusEconomy::owned(100, {}).size(), 7u);
    // Negative or out-of-range bought indices are ignored and duplicates count once, so this list
    // adds only birch to oak.
    EXPECT_EQ(FocusEconomy::owned(0, {0, 9, -1, 2, 2}), (std::vector<T>{T::oak, T::birch}));
}

TEST(FocusEconomy, TheStageMovesInEqualSteps)
{
    using S = PlantStage;
    struct Case {
        double progress;
        S final;
        S expected;
    };
    // Progress is clamped to [0, 1] and the final stage caps the result: -0.3 gives seed, 2 with
    // final sapling gives sapling, and a seed final stays seed. With fullTree as the final stage,
    // 0.5 gives seedling, 0.99 gives youngTree, and only exactly 1 reaches fullTree.
    const Case cases[] = {
        {-0.3, S::blossom, S::seed},     {2, S::sapling, S::sapling},       {0.7, S::seed, S::seed},
        {0.5, S::fullTree, S::seedling}, {0.99, S::fullTree, S::youngTree}, {1, S::fullTree, S::fullTree},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        EXPECT_EQ(FocusEconomy::stage(c.progress, c.final), c.expected);
    }
}

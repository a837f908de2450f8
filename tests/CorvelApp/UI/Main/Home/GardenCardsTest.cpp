// The home page's garden cards without a window: the texts and figures of
// today's tree, the goals and their editor, the streak card and the 60-day
// grid as tables over fixed ledgers on New York's calendar (a daylight-saving
// day, month and year ends inside the window), and the card model over a
// garden that the goal editor changes.
#include "GardenBooks.h"

#include "UI/Kit/Garden/GardenScenery.h"
#include "UI/Main/Home/GardenCardText.h"
#include "UI/Main/Home/GardenCards.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

using namespace corvel::test;
using namespace GardenCardText;

namespace {

// Converts to std::string so comparisons against string literals read plainly and print both sides
// when they fail.
std::string str(const QString& text)
{
    return text.toStdString();
}

} // namespace

TEST(GardenCardText, TodaysTreeTitleBadgeAndGrowthLine)
{
    // One case for today's tree: the day's points, whether any earlier record exists, the species
    // named in the growth line, and the title, planted flag and growth line expected for them.
    struct Row {
        const char* name;
        double points;
        bool hasHistory;
        TreeSpecies species;
        const char* title;
        bool planted;
        const char* growth;
    };
    // Titles follow points (0 Seed, 42 Seedling, 99.5 Young tree, 100 Full tree, 150 Blossom)
    // unless the day is fresh. Planted starts at exactly 100, while the growth line rounds, so
    // 99.5 reads "100 of 100" yet stays unplanted. The wording switches from "it will grow into"
    // to "growing into" only once planted.
    const Row rows[] = {
        {"first run", 0, false, TreeSpecies::oak, "Plant your first seed", false,
         // Mended: the article follows the species' first sound.
         "0 of 100 growth points, it will grow into an oak"},
        {"history, no points yet", 0, true, TreeSpecies::pine, "Seed", false,
         "0 of 100 growth points, it will grow into a pine"},
        {"points without history are not fresh", 42, false, TreeSpecies::pine, "Seedling", false,
         "42 of 100 growth points, it will grow into a pine"},
        {"99.5 shows 100 but is not planted", 99.5, true, TreeSpecies::oak, "Young tree", false,
         "100 of 100 growth points, it will grow into an oak"},
        {"exactly 100", 100, true, TreeSpecies::ancient, "Full tree", true,
         "100 of 100 growth points, growing into an ancient oak"},
        {"150 blossoms", 150, true, TreeSpecies::blossom, "Blossom", true,
         "150 of 100 growth points, growing into a cherry blossom"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Freshness is worked out once and fed to both heroTitle and planted. Only the row with no
        // history and 0 points gets the first-run title, so 42 points without history still counts
        // as a seedling.
        const bool isFresh = fresh(row.hasHistory, row.points);
        EXPECT_EQ(str(heroTitle(row.points, isFresh)), row.title);
        EXPECT_EQ(planted(row.points, isFresh), row.planted);
        EXPECT_EQ(str(growthLine(row.points, row.species)), row.growth);
    }
    // A consonant start and an empty name both take "a".
    EXPECT_EQ(str(article(QStringLiteral("Golden tree"))), "a");
    EXPECT_EQ(str(article(QString())), "a");
}

TEST(GardenCardText, GoalValuesBarsStepsAndFootnote)
{
    // Focus minutes are cut, not rounded (12.9 shows 12), values over target are shown as they are
    // (35 / 30), and the unit follows the goal kind.
    EXPECT_EQ(str(valueText({GardenGoalKind::focus, 12.9, 60})), "12 / 60 min");
    EXPECT_EQ(str(valueText({GardenGoalKind::tasks, 2, 3})), "2 / 3");
    EXPECT_EQ(str(valueText({GardenGoalKind::time, 35, 30})), "35 / 30 min");
    EXPECT_EQ(str(valueText({GardenGoalKind::agents, 1, 3})), "1 / 3 runs");

    struct Bar {
        double value;
        std::int64_t target;
        double width;
    };
    // The width is value / max(target, 1) × track, held to the track, with a 6-point floor for any
    // positive value. For example 30/60 × 200 = 100, and 0.5/1 × 100 = 50. For 2/5 × 4 = 1.6, the
    // floor would give 6, but the 4-point track wins.
    const std::pair<Bar, double> bars[] = {
        {{0.2, 60, 200}, 6}, // a trace of progress is still 6 points wide
        {{0, 60, 200}, 0},    {{30, 60, 200}, 100},
        {{60, 60, 200}, 200}, {{90, 60, 200}, 200}, // never beyond the track
        {{0.5, 1, 100}, 50},                        // a target below 2 divides by 1
        {{3, 0, 100}, 100},                         // a stored target of 0 divides by 1, not by 0
        {{2, 5, 4}, 4},                             // a track narrower than the minimum fill
    };
    for (const auto& [bar, width] : bars)
        EXPECT_DOUBLE_EQ(goalBar(bar.value, bar.target, bar.width), width)
            << bar.value << " of " << bar.target;

    // One press of a goal's stepper: the kind, the stored target, the direction (+1 or -1) and the
    // target expected after it.
    struct Step {
        GardenGoalKind kind;
        std::int64_t from;
        int direction;
        std::int64_t to;
    };
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    // The cases pin the ranges: focus moves by 15 and stays within 15..240, time moves by 15 up to
    // 480, tasks move by 1 within 1..20, and agents top out at 20. A target stored outside its
    // range is pulled to the nearest end on the first press in either direction, so 500 becomes
    // 240 rather than 485.
    const Step steps[] = {
        {GardenGoalKind::focus, 15, -1, 15},
        {GardenGoalKind::focus, 60, 1, 75},
        {GardenGoalKind::agents, 20, 1, 20},
        {GardenGoalKind::time, 465, 1, 480},
        {GardenGoalKind::time, 480, 1, 480},
        {GardenGoalKind::tasks, 3, -1, 2},
        {GardenGoalKind::tasks, huge, 1, 20}, // a corrupt target comes back into range without overflow
        {GardenGoalKind::tasks, -huge - 1, -1, 1},
        {GardenGoalKind::focus, 500, -1,
         240}, // a stored target above the range: the first press brings it in
    };
    for (const Step& step : steps)
        EXPECT_EQ(stepped(step.kind, step.from, step.direction), step.to)
            << step.from << " by " << step.direction;
    // The stepper carries the kind's unit: minutes, tasks or runs.
    EXPECT_EQ(str(stepperText(GardenGoalKind::focus, 60)), "60 min");
    EXPECT_EQ(str(stepperText(GardenGoalKind::tasks, 3)), "3 tasks");
    EXPECT_EQ(str(stepperText(GardenGoalKind::agents, 3)), "3 runs");

    // With 0 or 1 goals on, one met goal is enough and the text names the picked goal. With 3 on,
    // two must be met.
    EXPECT_EQ(str(goalFootnote(0)), "A tree grows when any 1 of your goals are met (the one you picked).");
    EXPECT_EQ(str(goalFootnote(1)), "A tree grows when any 1 of your goals are met (the one you picked).");
    EXPECT_EQ(str(goalFootnote(3)), "A tree grows when any 2 of your goals are met.");
}

TEST(GardenCardText, StreakMilestonesRainAndBadges)
{
    // fraction is the progress from the previous milestone to the next one; unlocks names the tree
    // the next milestone brings.
    struct Row {
        std::int64_t current;
        const char* title;
        const char* remaining;
        double fraction;
        const char* unlocks;
    };
    // Traced from the fractions: 2 of the first 3 days gives 2/3. At 3 the count restarts toward
    // 7, so the fraction is 0. (29 − 14) / (30 − 14) = 15/16, and (99 − 60) / (100 − 60) = 39/40.
    const Row rows[] = {
        {0, "Next: First shoots", "3 days to go", 0, "Unlocks the pine in your garden."},
        {2, "Next: First shoots", "1 day to go", 2.0 / 3, "Unlocks the pine in your garden."},
        {3, "Next: One full week", "4 days to go", 0, "Unlocks the birch in your garden."},
        {29, "Next: Grove keeper", "1 day to go", 15.0 / 16, "Unlocks the cherry blossom in your garden."},
        {99, "Next: Golden gardener", "1 day to go", 39.0 / 40, "Unlocks the golden tree in your garden."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.current);
        const Milestone m = milestone(row.current);
        EXPECT_FALSE(m.allReached);
        EXPECT_EQ(str(m.title), row.title);
        EXPECT_EQ(str(m.remaining), row.remaining);
        EXPECT_DOUBLE_EQ(m.fraction, row.fraction);
        EXPECT_EQ(str(m.unlocks), row.unlocks);
    }
    // From 100 days on, no next milestone remains, and a longer streak such as 365 gives the same
    // title.
    for (const std::int64_t done : {100, 365}) {
        const Milestone m = milestone(done);
        EXPECT_TRUE(m.allReached);
        EXPECT_EQ(str(m.title), "Every milestone reached. The golden tree is yours.");
    }

    // A count of 0 means the rain day is ready; a positive count reads as used, with singular and
    // plural days.
    EXPECT_EQ(str(rainTitle(0)), "Rain day ready");
    EXPECT_EQ(str(rainDetail(0)), "One missed day a week will not break your streak.");
    EXPECT_EQ(str(rainTitle(1)), "Rain day used");
    EXPECT_EQ(str(rainDetail(1)), "Back in 1 day.");
    EXPECT_EQ(str(rainDetail(5)), "Back in 5 days.");
    // Singular for 1. A badge not yet earned gets ", locked". A streak of 0 turns the chip into an
    // invitation.
    EXPECT_EQ(str(daysText(0)), "0 days");
    EXPECT_EQ(str(daysText(1)), "1 day");
    EXPECT_EQ(str(badgeHelp(14, false)), "14 days: Two weeks strong, locked");
    EXPECT_EQ(str(badgeHelp(3, true)), "3 days: First shoots");
    EXPECT_EQ(str(chipText(0)), "Start a streak");
    EXPECT_EQ(str(chipText(1)), "1 day streak");
    EXPECT_EQ(str(chipHelp(0)), "Plant a tree today to start a streak");
}

// The window holds 60 days, ending with today's cell.
TEST(GardenCardText, SixtyDaysAcrossMonthYearAndDaylightSaving)
{
    // 2024-03-20 in New York: the window opens on 2024-01-21 and runs over
    // the spring-forward day (March 10, 23 hours long).
    const std::vector<Day> days = recentDays(edt(2024, 3, 20, 23, 30), newYork());
    ASSERT_EQ(days.size(), 60u);
    EXPECT_EQ(days.front().key, "2024-01-21");
    EXPECT_EQ(days.back().key, "2024-03-20");
    // Each cell but the last is not today, the keys strictly increase, and each date is its day's
    // local midnight. That covers the 23-hour March 10 too. Comparing the keys as strings keeps
    // date order only because they are zero-padded year-month-day.
    for (std::size_t i = 0; i + 1 < days.size(); ++i) {
        EXPECT_FALSE(days[i].isToday);
        EXPECT_LT(days[i].key, days[i + 1].key) << "one cell per day, in order";
        EXPECT_EQ(newYork().startOfDay(days[i].date), days[i].date);
    }
    EXPECT_TRUE(days.back().isToday);
    const auto keys = [&](std::size_t i) { return days[i].key; };
    // The spring-forward day must have its own cell, not be skipped by the shorter day.
    EXPECT_NE(std::find_if(days.begin(), days.end(), [](const Day& d) { return d.key == "2024-03-10"; }),
              days.end());
    // Ten cells after January 21 is January 31, and the next cell rolls into February.
    EXPECT_EQ(keys(10), "2024-01-31");
    EXPECT_EQ(keys(11), "2024-02-01");

    // Across the new year.
    const std::vector<Day> winter = recentDays(est(2025, 1, 15, 9), newYork());
    ASSERT_EQ(winter.size(), 60u);
    EXPECT_EQ(winter.front().key, "2024-11-17");

    EXPECT_EQ(str(countLine(0)), "Nothing planted yet");
    EXPECT_EQ(str(countLine(1)), "1 tree in the last 60 days");
    EXPECT_EQ(str(countLine(12)), "12 trees in the last 60 days");
    const QString date = QStringLiteral("Tue, Dec 9");
    // A grown day without a rollup shows zero figures; with one it shows the rollup's focus
    // minutes and tasks. The other statuses take no figures, and an empty day is only its date.
    EXPECT_EQ(str(dayTip(date, DayStatus::grown, nullptr)), "Tue, Dec 9: tree planted, 0 min focus, 0 tasks");
    const DayRollup one = day(120, 30, 25, 1);
    EXPECT_EQ(str(dayTip(date, DayStatus::grown, &one)), "Tue, Dec 9: tree planted, 25 min focus, 1 tasks");
    EXPECT_EQ(str(dayTip(date, DayStatus::rain, nullptr)), "Tue, Dec 9: a rain day saved your streak");
    EXPECT_EQ(str(dayTip(date, DayStatus::missed, nullptr)), "Tue, Dec 9: missed");
    EXPECT_EQ(str(dayTip(date, DayStatus::pending, nullptr)), "Tue, Dec 9: today, still growing");
    EXPECT_EQ(str(dayTip(date, DayStatus::empty, nullptr)), "Tue, Dec 9");

    // A species is unlocked once the count given reaches its threshold. The pine unlocks at 3 and
    // the golden tree at 100, while at 3 the birch still reads its 7-day threshold.
    EXPECT_EQ(str(collectionCaption(TreeSpecies::oak, 0)), "From day 1");
    EXPECT_EQ(str(collectionCaption(TreeSpecies::pine, 3)), "Unlocked");
    EXPECT_EQ(str(collectionCaption(TreeSpecies::birch, 3)), "At 7 days");
    EXPECT_EQ(str(collectionCaption(TreeSpecies::golden, 100)), "Unlocked");
}

TEST(GardenCards, FirstRunShowsAnEmptyGardenAndTodaysSeed)
{
    const corvel::SysTime now = est(2024, 1, 3, 9);
    // An empty ledger: no history and no points, so the cards are fresh.
    auto garden = gardenOf({}, now);
    GardenCards cards;
    cards.setGarden(garden.get());
    EXPECT_TRUE(cards.fresh());
    EXPECT_EQ(str(cards.title()), "Plant your first seed");
    EXPECT_EQ(str(cards.countLine()), "Nothing planted yet");
    EXPECT_FALSE(cards.hasHistory());
    ASSERT_EQ(cards.days()->count(), 60);
    // An empty ledger has no statuses: every plot, today's too, is drawn empty.
    EXPECT_EQ(cards.days()->at(59, QStringLiteral("status")).toInt(), int(DayStatus::empty));
    EXPECT_TRUE(cards.days()->at(59, QStringLiteral("isToday")).toBool());
    EXPECT_EQ(cards.days()->at(0, QStringLiteral("status")).toInt(), int(DayStatus::empty));
    EXPECT_EQ(str(cards.days()->at(59, QStringLiteral("tip")).toString()), "Wed, Jan 3");
    EXPECT_EQ(cards.goals()->count(), 3) << "focus, tasks and time are on when never set";
    EXPECT_EQ(str(cards.goals()->at(0, QStringLiteral("valueText")).toString()), "0 / 60 min");
    // Seven tiles in the collection, and on the first run only the first is unlocked.
    ASSERT_EQ(cards.collection()->count(), 7);
    EXPECT_TRUE(cards.collection()->at(0, QStringLiteral("unlocked")).toBool());
    for (int i = 1; i < 7; ++i)
        EXPECT_FALSE(cards.collection()->at(i, QStringLiteral("unlocked")).toBool()) << i;
    EXPECT_EQ(cards.current(), 0);
    EXPECT_EQ(str(cards.longestText()), "0 days");
    EXPECT_EQ(str(cards.rainTitle()), "Rain day ready");
}

TEST(GardenCards, GridCountsGrownDaysInsideTheWindowAndPicksTheRunsSpecies)
{
    const corvel::SysTime now = est(2024, 3, 6, 15);
    GardenLedger ledger;
    // A 14-day run that ended yesterday, a missed day before it, a lone grown
    // day 60 days ago (outside the window).
    for (int ago = 1; ago <= 14; ++ago)
        ledger.days[dayKey(ago, now)] = day(120);
    // 10 points is below the 100 a tree needs, so this day shows as missed and the run starts
    // after it.
    ledger.days[dayKey(15, now)] = day(10);
    // The oldest cell is 59 days ago, so a day 60 back is outside the window and is not counted.
    ledger.days[dayKey(60, now)] = day(120);
    auto garden = gardenOf(ledger, now);
    GardenCards cards;
    cards.setGarden(garden.get());
    EXPECT_EQ(str(cards.countLine()), "14 trees in the last 60 days");
    // Maps days ago to a grid row: the last index, 59, is today.
    const auto cell = [&](int ago, const char* role) {
        return cards.days()->at(59 - ago, QString::fromLatin1(role));
    };
    // The species follows the run's length on that day. 1 day back is day 14 of the run; 8 back is
    // day 14 − 8 + 1 = 7; 13 back is day 2.
    EXPECT_EQ(cell(1, "species").toInt(), int(TreeSpecies::maple)) << "run length 14 on the last day";
    EXPECT_EQ(cell(8, "species").toInt(), int(TreeSpecies::birch)) << "run length 7";
    EXPECT_EQ(cell(13, "species").toInt(), int(TreeSpecies::oak)) << "run length 2";
    EXPECT_EQ(cell(15, "status").toInt(), int(DayStatus::missed));
    EXPECT_EQ(str(cell(1, "tip").toString()), "Tue, Mar 5: tree planted, 25 min focus, 2 tasks");
    // Today has no entry yet and does not break the run counted up to yesterday.
    EXPECT_EQ(cards.current(), 14);
    EXPECT_EQ(str(cards.milestoneTitle()), "Next: Grove keeper");
    // After 14 the next milestone is 30: 30 − 14 = 16.
    EXPECT_EQ(str(cards.milestoneRemaining()), "16 days to go");
    // The 3, 7 and 14 day badges should be earned.
    int earned = 0;
    for (int i = 0; i < cards.badges()->count(); ++i)
        earned += cards.badges()->at(i, QStringLiteral("earned")).toBool() ? 1 : 0;
    EXPECT_EQ(earned, 3) << "3, 7 and 14";
    // Tile 3 is unlocked by the 14-day run, while tile 4 still needs 30.
    EXPECT_EQ(str(cards.collection()->at(3, QStringLiteral("caption")).toString()), "Unlocked");
    EXPECT_EQ(str(cards.collection()->at(4, QStringLiteral("caption")).toString()), "At 30 days");
}

TEST(GardenCards, TheGoalEditorChangesTargetsAndSwitchesAndRescoresToday)
{
    const corvel::SysTime now = est(2024, 3, 6, 15);
    GardenLedger ledger;
    // Today: 0 stored points, 30 active minutes, 40 focus minutes and 3 tasks.
    DayRollup today = day(0, 30, 40, 3);
    ledger.days[dayKey(0, now)] = today;
    ledger.days[dayKey(1, now)] = day(120);
    auto garden = gardenOf(ledger, now);
    GardenCards cards;
    cards.setGarden(garden.get());
    // The spy starts after setGarden, so it counts only the signals caused by the edits below.
    QSignalSpy changed(&cards, &GardenCards::changed);

    // Focus 40 of 60, tasks 3 of 3, time 30 of 30: two goals met, a tree.
    EXPECT_EQ(cards.goals()->count(), 3);
    // Row 1 is the tasks goal, met at 3 of 3.
    EXPECT_TRUE(cards.goals()->at(1, QStringLiteral("done")).toBool());
    // One press down takes focus from 60 to 45. The new target lands in the garden's ledger, not
    // only in the editor.
    cards.step(int(GardenGoalKind::focus), -1);
    EXPECT_EQ(garden->ledger().goals.target(GardenGoalKind::focus), 45);
    EXPECT_EQ(str(cards.editor()->at(0, QStringLiteral("stepper")).toString()), "45 min");
    EXPECT_GE(changed.count(), 1);
    // Before the switches: focus 40 of 45 is short, but tasks and time are met.
    const double before = cards.points();

    // With only focus left, 40 of 45 meets nothing, so today's points must change. The stored day
    // has to carry the same new value.
    cards.setGoalOn(int(GardenGoalKind::tasks), false);
    cards.setGoalOn(int(GardenGoalKind::time), false);
    EXPECT_EQ(cards.goals()->count(), 1);
    EXPECT_EQ(str(cards.footnote()), "A tree grows when any 1 of your goals are met (the one you picked).");
    EXPECT_NE(cards.points(), before) << "today is rescored with one goal";
    EXPECT_EQ(garden->ledger().days.at(dayKey(0, now)).points, cards.points());

    // Every goal off: nothing can be met, so today scores 0.
    cards.setGoalOn(int(GardenGoalKind::focus), false);
    EXPECT_EQ(cards.goals()->count(), 0);
    EXPECT_EQ(cards.points(), 0) << "no goal on: no points";
    // Yesterday's grown day counts as history, so the title is Seed rather than the first-run
    // text.
    EXPECT_EQ(str(cards.title()), "Seed");
    // 7 is no goal kind, so the press changes no target.
    cards.step(7, 1); // no such goal: nothing
    EXPECT_EQ(garden->ledger().goals.target(GardenGoalKind::focus), 45);
}

TEST(GardenScenery, DayDrawingsStayInTheirSquare)
{
    // A chip-sized, a middle and a hero-sized square.
    for (const double s : {22.0, 60.0, 214.0}) {
        SCOPED_TRACE(s);
        for (const GardenDrawing& drawing :
             {GardenScenery::withered(s), GardenScenery::rain(s), GardenScenery::rainChip(s)}) {
            ASSERT_FALSE(drawing.empty());
            EXPECT_TRUE(GardenDraw::finite(drawing));
            const QRectF box = GardenDraw::bounds(drawing);
            // The drawing's bounds may spill at most 2% of the side past any edge.
            EXPECT_GE(box.left(), -0.02 * s);
            EXPECT_GE(box.top(), -0.02 * s);
            EXPECT_LE(box.right(), 1.02 * s);
            EXPECT_LE(box.bottom(), 1.02 * s);
        }
    }
    // A zero, negative or NaN side draws nothing at all, rather than NaN coordinates.
    for (const double bad : {0.0, -4.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(GardenScenery::withered(bad).empty() && GardenScenery::rain(bad).empty() &&
                    GardenScenery::rainChip(bad).empty())
            << "nothing to draw, and no NaN, at side " << bad;
}

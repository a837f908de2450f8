// The analytics page's figures without a window: tiles, shares, history,
// chart rules and the activity calendar's layout as tables over fixed ledgers
// on fixed calendars (a daylight-saving day, a year end, weeks from Monday).
#include "GardenBooks.h"

#include "UI/Main/Home/AnalyticsModel.h"
#include "UI/Main/Home/AnalyticsText.h"
#include "UI/Main/Home/HeatmapModel.h"

#include "Modules/Garden/GardenAnalytics.h"

#include <gtest/gtest.h>

using namespace corvel::test;
using namespace AnalyticsText;

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// A fixed Wednesday afternoon in New York, so every day key and week below is counted from one
// known day.
const corvel::SysTime now = est(2024, 3, 6, 15); // a Wednesday

} // namespace

TEST(AnalyticsText, TilesFromASummary)
{
    GardenSummary s;
    s.totalActiveMinutes = 90;
    s.averageActiveMinutes = 30;
    s.countedDays = 3;
    s.totalFocusMinutes = 100;
    s.totalTasks = 20;
    s.totalRuns = 5;
    s.agents = {{"codex", 3}, {"claude", 2}};
    DayStat best;
    best.activeMinutes = 61;
    s.bestDay = best;
    const std::vector<Stat> tiles = stats(s, 7, QStringLiteral("Mon, Mar 4"));
    ASSERT_EQ(tiles.size(), 6u);
    // 90 minutes reads "1h 30m" and 61 reads "1h 1m". 100 focus minutes over 3 days is 33.3, shown
    // as 33. 20 tasks over 3 days is 6.67, shown as 6.7. codex has the most runs, 3 of 5, so its
    // display name is used.
    const std::vector<std::array<std::string, 3>> expected = {
        {"Total time", "1h 30m", "last 7 days"}, {"Daily average", "30m", "over 3 days"},
        {"Best day", "1h 1m", "Mon, Mar 4"},     {"Focus time", "1h 40m", "33 min a day"}, // whole minutes
        {"Tasks done", "20", "6.7 a day"},       {"Agent runs", "5", "mostly OpenAI Codex"},
    };
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        // Each failure is labelled with the tile it belongs to.
        SCOPED_TRACE(expected[i][0]);
        EXPECT_EQ(utf8(tiles[i].label), expected[i][0]);
        EXPECT_EQ(utf8(tiles[i].value), expected[i][1]);
        EXPECT_EQ(utf8(tiles[i].detail), expected[i][2]);
    }

    GardenSummary none;
    // With no counted days the averages divide by 1, so they read 0. The only agent is unknown, so
    // the runs tile falls back to a plain detail.
    none.agents = {{"somebot", 4}};
    const std::vector<Stat> empty = stats(none, 30, {});
    EXPECT_EQ(utf8(empty[1].detail), "over 0 days");
    EXPECT_EQ(utf8(empty[2].value), "None yet");
    EXPECT_EQ(utf8(empty[2].detail), "Your busiest day shows here");
    EXPECT_EQ(utf8(empty[3].detail), "0 min a day") << "0 counted days divide by 1";
    EXPECT_EQ(utf8(empty[4].detail), "0.0 a day");
    EXPECT_EQ(utf8(empty[5].detail), "finished runs") << "not an agent kind";
    none.countedDays = 1;
    EXPECT_EQ(utf8(stats(none, 30, {})[1].detail), "over 1 day");

    // Singular and plural follow the count. With nothing recorded, the count is replaced by a
    // sentence.
    EXPECT_EQ(utf8(subtitle(true, 1, 7)), "1 tree planted in 7 days");
    EXPECT_EQ(utf8(subtitle(true, 0, 7)), "0 trees planted in 7 days");
    EXPECT_EQ(utf8(subtitle(false, 0, 30)), "Nothing to count yet");
    // Hours map to a 12-hour clock: 0 is 12 AM, 12 is 12 PM, 13 is 1 PM.
    EXPECT_EQ(utf8(hourLabel(0)), "12 AM");
    EXPECT_EQ(utf8(hourLabel(12)), "12 PM");
    EXPECT_EQ(utf8(hourLabel(13)), "1 PM");
    EXPECT_EQ(utf8(hourLabel(23)), "11 PM");
}

TEST(AnalyticsText, SharesNamesAndHistory)
{
    const std::vector<CountItem> seven = {{"claude", 10}, {"codex", 10}, {"cursor", 5}, {"gemini", 3},
                                          {"zed", 2},     {"aider", 1},  {"cline", 1}};
    // Only five rows are kept, but percentages use all 32 runs: 10 of 32 is 31.25, shown as 31%.
    // fraction is measured against the top count, so 10 gives 1 and 5 gives 0.5.
    const std::vector<Share> rows = shares(seven);
    ASSERT_EQ(rows.size(), 5u) << "five rows of seven";
    EXPECT_EQ(utf8(rows[0].countText), "10 runs, 31%") << "of all 32 runs, not of the five shown";
    EXPECT_TRUE(rows[0].first);
    EXPECT_FALSE(rows[1].first) << "a tie with the first is not the first";
    EXPECT_DOUBLE_EQ(rows[1].fraction, 1);
    EXPECT_DOUBLE_EQ(rows[2].fraction, 0.5);
    EXPECT_EQ(utf8(shares({{"claude", 1}})[0].countText), "1 run, 100%");
    EXPECT_TRUE(shares({}).empty());
    EXPECT_EQ(utf8(shares({{"x", 0}})[0].countText), "0 runs, 0%") << "a zero total divides by 1";

    EXPECT_EQ(utf8(agentName(QStringLiteral("claude"))), "Claude Code");
    EXPECT_EQ(utf8(agentName(QStringLiteral("somebot"))), "somebot");
    // A given display name wins. Otherwise the last dot-separated part of the id is used, and
    // "..." has no part to take, so it stays as given.
    EXPECT_EQ(utf8(appName(QStringLiteral("org.gnome.Terminal"), std::nullopt)), "Terminal");
    EXPECT_EQ(utf8(appName(QStringLiteral("org.example.Editor"), QStringLiteral("Fine Editor"))),
              "Fine Editor");
    EXPECT_EQ(utf8(appName(QStringLiteral("org.example.Editor"), std::nullopt)), "Editor");
    EXPECT_EQ(utf8(appName(QStringLiteral("..."), std::nullopt)), "...");

    StreakResult streak;
    streak.longest = 5;
    // Run i starts on Jan 1+3i and ends a day later: Jan 1–2, 4–5, up to 22–23. Runs 2 (Jan 7–8)
    // and 5 (Jan 16–17) are 5 long, the rest 2, and the last is ongoing.
    for (int i = 0; i < 8; ++i) {
        StreakRun run;
        run.start = est(2024, 1, 1 + 3 * i);
        run.end = est(2024, 1, 2 + 3 * i);
        run.length = i == 2 || i == 5 ? 5 : 2;
        run.ongoing = i == 7;
        streak.runs.push_back(run);
    }
    const auto format = [](corvel::SysTime t) { return QString::number(newYork().components(t).day); };
    // Six of the eight runs come back, newest first: runs 7 down to 2. So runs[2] is Jan 16–17 and
    // runs[5] is Jan 7–8, both as long as the longest. Length 2 of a longest 5 gives a fraction of
    // 0.4.
    const std::vector<AnalyticsText::Run> runs = history(streak, format);
    ASSERT_EQ(runs.size(), 6u);
    EXPECT_EQ(utf8(runs[0].span), "22 to now") << "newest first";
    EXPECT_TRUE(runs[0].ongoing);
    EXPECT_EQ(utf8(runs[2].span), "16 to 17");
    EXPECT_TRUE(runs[2].best);
    EXPECT_TRUE(runs[5].best) << "ties with the longest show the badge too";
    EXPECT_EQ(utf8(runs[1].lengthText), "2 days");
    EXPECT_DOUBLE_EQ(runs[1].fraction, 0.4);
}

TEST(AnalyticsText, BarRules)
{
    // The scale is the largest value but never under 1, so an empty, all-zero or small set still
    // divides by 1.
    EXPECT_EQ(barScale({}), 1);
    EXPECT_EQ(barScale({0, 0}), 1);
    EXPECT_EQ(barScale({0.5}), 1) << "a value under 1 is not drawn full height";
    EXPECT_EQ(barScale({3, 12, 7}), 12);
    // Height is value over scale times the full height: 0.5 of 1 in 100 gives 50. Zero still gets
    // 2.5, and any value above zero gets at least 4.
    EXPECT_DOUBLE_EQ(barHeight(0.5, 100, 1), 50);
    EXPECT_DOUBLE_EQ(barHeight(0, 100, 1), 2.5);
    EXPECT_DOUBLE_EQ(barHeight(0.01, 150, 600), 4) << "any value shows 4 points";
    EXPECT_DOUBLE_EQ(barHeight(600, 150, 600), 150);
    // Spacing is 3 at 45 and drops to 1.5 at 46 and at 90.
    EXPECT_EQ(barSpacing(45, 3), 3);
    EXPECT_EQ(barSpacing(46, 3), 1.5);
    EXPECT_EQ(barSpacing(90, 3), 1.5);
}

TEST(AnalyticsText, ActivityCalendarLayout)
{
    struct Width {
        double width;
        int weeks;
    };
    // A column takes a 15 cell plus a 3 gap, the last gap dropped, after 28 for labels. 300 fits
    // 15 columns, widths of 60 and below give the least, 4, and 600 is held to 26.
    for (const Width& w : {Width{60, 4}, Width{0, 4}, Width{300, 15}, Width{600, 26}, Width{-5, 4}})
        EXPECT_EQ(heatWeeks(w.width, 15, 3), w.weeks) << w.width;
    for (int weeks = 4; weeks <= 26; ++weeks)
        EXPECT_EQ(heatWeeks(28 + weeks * 18 - 3, 15, 3), weeks) << "exactly " << weeks << " columns wide";

    struct Level {
        double value;
        double peak;
        int level;
    };
    // 10 of 45 is 0.22 of the peak and level 1, while 12 of 45 is 0.27 and level 2. Half the peak
    // is still level 2, and 34 of 45 (0.76) is already 4. Values at or under 0 are level 0.
    for (const Level& l : {Level{10, 45, 1}, Level{12, 45, 2}, Level{34, 45, 4}, Level{45, 45, 4},
                           Level{0, 45, 0}, Level{-3, 45, 0}, Level{0.5, 1, 2}})
        EXPECT_EQ(heatLevel(l.value, l.peak), l.level) << l.value << " of " << l.peak;

    // Wednesday 2024-03-06, weeks from Sunday: the last column is Mar 3-9,
    // its days after today are not drawn.
    GardenLedger ledger;
    // Day 0 is today, Wednesday. Day 1 is Tuesday, row 2 of the last column. Day 4 is Saturday Mar
    // 2, in the week before.
    ledger.days[dayKey(0, now)] = day(0, 45);
    ledger.days[dayKey(1, now)] = day(0, 10);
    ledger.days[dayKey(4, now)] = day(0, 0.5);
    const Heat h = heat(ledger, now, newYork(), 300, 15, 3);
    ASSERT_EQ(h.weeks, 15);
    ASSERT_EQ(h.cells.size(), 15u * 7);
    EXPECT_EQ(h.peak, 45);
    // Cells run week by week, seven rows to a column, so week w and row r sit at w·7 + r.
    const auto cell = [&](int week, int row) { return h.cells[std::size_t(week * 7 + row)]; };
    EXPECT_EQ(newYork().components(*cell(14, 0).date).day, 3) << "the current week starts on Sunday the 3rd";
    EXPECT_EQ(cell(14, 3).level, 4) << "today, the busiest day";
    EXPECT_EQ(cell(14, 2).level, 1) << "10 of 45 minutes";
    EXPECT_FALSE(cell(14, 4).value.has_value()) << "Thursday is still to come";
    EXPECT_TRUE(cell(0, 0).value.has_value());
    EXPECT_EQ(cell(0, 0).level, 0) << "before the first record: level 0, drawn";
    EXPECT_EQ(newYork().components(*cell(0, 0).date).month, 11) << "15 weeks back: late November";
    EXPECT_TRUE(h.monthStarts[0]) << "the first column is always named";
    int named = 0;
    for (int w = 1; w < h.weeks; ++w)
        if (h.monthStarts[std::size_t(w)]) {
            ++named;
            EXPECT_LE(newYork().components(h.weekFirst[std::size_t(w)]).day, 7) << "a month's first column";
        }
    // From Sunday Nov 26: December's column is Dec 3, January's Jan 7 (Dec 31
    // tops a December week across the year end), then Feb 4 and Mar 3.
    EXPECT_EQ(named, 4);
    // In the New York calendar Sunday is weekday 1, so the rows run Sunday to Saturday.
    EXPECT_EQ(h.rowWeekdays, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));

    // Weeks from Monday: row 0 is Monday, and today (Wednesday) is row 2.
    const corvel::Calendar monday = *corvel::Calendar::make("Europe/Berlin", "de_DE");
    // The same ledger over a Monday-first calendar: the first row is weekday 2, Monday, and
    // Thursday at row 3 is still to come.
    const Heat m = heat(ledger, now, monday, 300, 15, 3);
    EXPECT_EQ(m.rowWeekdays.front(), 2);
    EXPECT_EQ(monday.weekday(*m.cells[14 * 7].date), 2);
    EXPECT_FALSE(m.cells[14 * 7 + 3].value.has_value()) << "Thursday";

    // All values 0: peak 1, every square up to today at level 0.
    const Heat quiet = heat({}, now, newYork(), 60, 15, 3);
    EXPECT_EQ(quiet.weeks, 4);
    EXPECT_EQ(quiet.peak, 1);
    for (const HeatCell& c : quiet.cells)
        EXPECT_EQ(c.level, 0);
}

TEST(AnalyticsModel, AYearOfRecordsAndTheRangeSwitch)
{
    auto garden = gardenOf(yearLedger(now), now);
    AnalyticsModel model;
    model.setGarden(garden.get());
    // The model starts on the 30-day range, and the day series has one value for each day of the
    // range.
    EXPECT_EQ(model.range(), 30);
    EXPECT_TRUE(model.hasData());
    EXPECT_EQ(model.dayValues().size(), 30);
    EXPECT_EQ(model.stats()->count(), 6);
    EXPECT_EQ(model.hourValues().size(), 24);
    EXPECT_EQ(utf8(model.hourTitle()), "2 PM");
    EXPECT_EQ(model.agents()->count(), 3);
    EXPECT_EQ(utf8(model.agents()->at(0, QStringLiteral("name")).toString()), "Claude Code");
    EXPECT_EQ(utf8(model.apps()->at(0, QStringLiteral("name")).toString()), "VS Code");
    // At most six streak runs are listed, as with the text history above.
    EXPECT_LE(model.history()->count(), 6);
    EXPECT_FALSE(model.weekdayTitle().endsWith(QStringLiteral("s")))
        << "a weekday name as the locale gives it";
    EXPECT_EQ(model.weekdayLabels()->count(), 7);

    model.setRange(90);
    EXPECT_EQ(model.dayValues().size(), 90);
    model.setRange(7);
    EXPECT_EQ(model.dayValues().size(), 7);
    EXPECT_TRUE(utf8(model.subtitle()).ends_with("planted in 7 days"));

    // Only focus minutes 40 days back: data over 90 days, zero totals over 7.
    GardenLedger old;
    DayRollup focus;
    focus.focusMinutes = 25;
    old.days[dayKey(40, now)] = focus;
    auto quiet = gardenOf(old, now);
    // The range chosen earlier, 7, carries over to a new garden. hasData looks past the range, so
    // 25 focus minutes 40 days back still count as data while the 7-day figures are zero.
    model.setGarden(quiet.get());
    EXPECT_TRUE(model.hasData());
    EXPECT_EQ(utf8(model.subtitle()), "0 trees planted in 7 days");
    EXPECT_EQ(utf8(model.stats()->at(2, QStringLiteral("value")).toString()), "None yet");

    auto empty = gardenOf({}, now);
    model.setGarden(empty.get());
    EXPECT_FALSE(model.hasData());
    EXPECT_EQ(utf8(model.subtitle()), "Nothing to count yet");
}

// The garden's days, goals, points, hint and stored form.
#include "Modules/Garden/GardenLedger.h"
#include "Modules/Garden/DayKey.h"

#include "TestCalendars.h"

#include <gtest/gtest.h>

using namespace corvel::test;
using namespace std::chrono_literals;
using corvel::Json;
using K = GardenGoalKind;

namespace {

// Turns on exactly the listed kinds and every other kind off, so a case never inherits the default
// focus, tasks and time goals.
GardenGoals only(std::initializer_list<K> kinds)
{
    GardenGoals goals;
    for (const K kind : GardenGoalKinds::all)
        goals.setOn(kind, std::find(kinds.begin(), kinds.end(), kind) != kinds.end());
    return goals;
}

// Builds a day's rollup. Any agent runs are credited to "claude", and active time is given in
// seconds.
DayRollup day(std::int64_t focus, std::int64_t tasks = 0, double activeSeconds = 0, std::int64_t runs = 0)
{
    DayRollup d;
    d.focusMinutes = focus;
    d.tasks = tasks;
    d.active = activeSeconds;
    if (runs)
        d.agentRuns["claude"] = runs;
    return d;
}

} // namespace

TEST(GardenLedger, GoalsDefaultsAndClamps)
{
    GardenGoals goals;
    // By default focus, tasks and time are on and agents is off, with a focus target of 60
    // minutes.
    EXPECT_EQ(goals.active(), (std::vector<K>{K::focus, K::tasks, K::time}));
    EXPECT_EQ(goals.target(K::focus), 60);
    // set clamps each target into its range: focus 5 rises to 15, time 600 falls to 480, and tasks
    // 0 rises to 1.
    goals.set(K::focus, 5);
    EXPECT_EQ(goals.target(K::focus), 15);
    goals.set(K::time, 600);
    EXPECT_EQ(goals.target(K::time), 480);
    goals.set(K::tasks, 0);
    EXPECT_EQ(goals.target(K::tasks), 1);
    EXPECT_EQ(GardenGoalKinds::step(K::time), 15);
    EXPECT_EQ(GardenGoalKinds::step(K::agents), 1);
}

TEST(GardenLedger, PointsRule)
{
    struct Case {
        const char* name;
        GardenGoals goals;
        DayRollup rollup;
        double points;
    };
    GardenGoals zeroTarget = only({K::focus});
    zeroTarget.targets["focus"] = 0;
    // These cases show the points rule. A single goal weighs 100 and two or more weigh 50 each.
    // Each goal is capped at one and a half times its weight, so focus 90 of 60 gives 150 alone,
    // and 120 of 60 gives 75 beside tasks. Time 1350 s is 22.5 of 30 minutes, which gives 75. A
    // stored zero target acts as one, so 2 of 1 gives 150.
    const Case cases[] = {
        {"no goal on", only({}), day(500, 9, 9000), 0},
        {"one goal three quarters met", only({K::focus}), day(45), 75},
        {"one goal over-met is capped", only({K::focus}), day(90), 150},
        {"two goals met exactly reach a grown day", only({K::focus, K::tasks}), day(60, 3), 100},
        {"two goals: each gives at most 75", only({K::focus, K::tasks}), day(120, 0), 75},
        {"active time in minutes", only({K::time}), day(0, 0, 1350), 75},
        {"agent runs", only({K::agents}), day(0, 0, 0, 3), 100},
        {"a stored target of zero counts as one", zeroTarget, day(2), 150},
        {"all four met exactly", only({K::focus, K::tasks, K::time, K::agents}), day(60, 3, 1800, 3), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // progress returns one goal entry for each active goal, whatever the rollup holds.
        const DayProgress p = GardenRules::progress(c.rollup, c.goals);
        EXPECT_DOUBLE_EQ(p.points, c.points);
        EXPECT_EQ(p.goals.size(), c.goals.active().size());
    }
}

TEST(GardenLedger, ActiveTimeIsSpreadOverHoursAndDays)
{
    const auto& ny = newYork();
    GardenLedger ledger;
    // 10:50 to 11:20 splits at the hour: 10 minutes (600 s) go into hour 10 and 20 minutes (1200
    // s) into hour 11.
    ledger.addActive(est(2024, 3, 5, 10, 50), est(2024, 3, 5, 11, 20), ny);
    const DayRollup d = ledger.rollup(est(2024, 3, 5, 12, 0), ny);
    EXPECT_DOUBLE_EQ(d.hours[10], 600);
    EXPECT_DOUBLE_EQ(d.hours[11], 1200);
    EXPECT_DOUBLE_EQ(d.active, 1800);
    // The stored day points match progress computed from the ledger's own goals.
    EXPECT_DOUBLE_EQ(d.points, GardenRules::progress(d, ledger.goals).points);

    // The span across midnight is split over two day keys: 30 minutes go to the 5th and 15 minutes
    // to the 6th.
    ledger.addActive(est(2024, 3, 5, 23, 30), est(2024, 3, 6, 0, 15), ny);
    EXPECT_DOUBLE_EQ(ledger.days.at("2024-03-05").hours[23], 1800);
    EXPECT_DOUBLE_EQ(ledger.days.at("2024-03-06").hours[0], 900);

    const GardenLedger before = ledger;
    // An empty span changes nothing and does not even create an empty day.
    ledger.addActive(est(2024, 3, 7, 9, 0), est(2024, 3, 7, 9, 0), ny);
    EXPECT_EQ(ledger, before);

    // The spring change: 01:30 to 03:30 on the wall clock is one hour of activity.
    GardenLedger spring;
    // From 01:30 EST to 03:30 EDT is one real hour because 02:00 to 03:00 is skipped. Hour 1 and
    // hour 3 get 30 minutes each.
    spring.addActive(est(2024, 3, 10, 1, 30), edt(2024, 3, 10, 3, 30), ny);
    const DayRollup s = spring.days.at("2024-03-10");
    EXPECT_DOUBLE_EQ(s.active, 3600);
    EXPECT_DOUBLE_EQ(s.hours[1], 1800);
    EXPECT_DOUBLE_EQ(s.hours[3], 1800);
}

TEST(GardenLedger, CountsFocusTasksAndRuns)
{
    const auto& ny = newYork();
    const auto t = est(2024, 3, 5, 12, 0);
    GardenLedger ledger;
    // Zero focus minutes create no day.
    ledger.addFocus(0, t, ny);
    EXPECT_TRUE(ledger.days.empty());
    // setTasks keeps the day's highest count: 5 followed by 2 leaves 5.
    ledger.setTasks(5, t, ny);
    ledger.setTasks(2, t, ny);
    EXPECT_EQ(ledger.rollup(t, ny).tasks, 5);
    // The run with an empty app name counts as a run but adds no app entry.
    ledger.addRun("claude", std::string(""), t, ny);
    ledger.addRun("codex", std::string("org.gnome.Terminal"), t, ny);
    const DayRollup d = ledger.rollup(t, ny);
    EXPECT_EQ(d.runs(), 2);
    EXPECT_EQ(d.apps, (std::map<std::string, std::int64_t>{{"org.gnome.Terminal", 1}}));
    EXPECT_FALSE(GardenLedger{}.hasHistory());
    EXPECT_TRUE(ledger.hasHistory());
    // A day holding only points does not count as history.
    GardenLedger pointsOnly;
    pointsOnly.days["2024-03-05"].points = 50;
    EXPECT_FALSE(pointsOnly.hasHistory());
}

// What finished runs may add is bounded, however many are made up: runs a
// day, apps a day and an app's name; and runs credited at once, then one
// every few seconds. A file written before these bounds loads within them.
TEST(GardenLedger, RunsAndTheirAppsAreBounded)
{
    const auto& ny = newYork();
    const auto t = est(2024, 3, 5, 12, 0);
    GardenLedger ledger;
    int counted = 0;
    // Each of the 1000 runs carries a distinct app name of about 2000 bytes. addRun returns
    // whether the run was counted, so counted stops at the daily cap.
    for (int i = 0; i < 1000; ++i)
        counted +=
            ledger.addRun("claude", "app." + std::to_string(i) + std::string(2000, 'x'), t, ny) ? 1 : 0;
    const DayRollup d = ledger.rollup(t, ny);
    EXPECT_EQ(counted, GardenRules::maxRunsPerDay);
    EXPECT_EQ(d.runs(), GardenRules::maxRunsPerDay);
    EXPECT_EQ(d.apps.size(), GardenRules::maxAppsPerDay) << "the first apps of the day";
    // Each kept name is cut to maxAppBytes. The "app.<i>" prefix keeps the cut names distinct, so
    // each was seen once.
    for (const auto& [app, count] : d.apps) {
        EXPECT_EQ(app.size(), GardenRules::maxAppBytes);
        EXPECT_EQ(count, 1);
    }
    EXPECT_TRUE(ledger.addRun("claude", std::nullopt, est(2024, 3, 6, 9, 0), ny)) << "a new day counts again";

    // An app already kept goes on counting; a name is cut between characters.
    GardenLedger apps;
    // 200 two-byte characters make 400 bytes. The kept name is 254 bytes, 127 whole characters, so
    // the cut never leaves half a character, and the second run of the same name adds to the same
    // entry.
    const std::string e = "\xC3\xA9"; // two bytes
    std::string accented;
    for (int i = 0; i < 200; ++i)
        accented += e;
    apps.addRun("claude", accented, t, ny);
    apps.addRun("claude", accented, t, ny);
    EXPECT_EQ(apps.rollup(t, ny).apps, (std::map<std::string, std::int64_t>{{accented.substr(0, 254), 2}}));

    // The credit: ten at once, then one every six seconds; a clock set back adds none.
    GardenRules::RunCredit credit;
    const corvel::SysTime at = t;
    int taken = 0;
    // Fifty takes at one instant yield the burst of ten. After that, a take succeeds only once six
    // seconds have passed since the last credited one: +5 s fails, +7 s succeeds, +13 s succeeds.
    for (int i = 0; i < 50; ++i)
        taken += credit.take(at) ? 1 : 0;
    EXPECT_EQ(taken, 10);
    EXPECT_FALSE(credit.take(at + 5s));
    EXPECT_TRUE(credit.take(at + 7s));
    // A time before the last credit is refused and does not reset the spacing, so +7 s then fails
    // again.
    EXPECT_FALSE(credit.take(at - 60s)) << "set back";
    EXPECT_FALSE(credit.take(at + 7s));
    EXPECT_TRUE(credit.take(at + 13s));
    taken = 0;
    for (int i = 0; i < 50; ++i)
        taken += credit.take(at + 1h) ? 1 : 0;
    EXPECT_EQ(taken, 10) << "never more than a burst saved up";

    // A day written before the bounds: its apps are cut and only the most counted kept.
    Json file = {{"days", {{"2024-03-05", {{"agentRuns", {{"claude", 5000}}}, {"apps", Json::object()}}}}}};
    for (int i = 0; i < 5000; ++i)
        file["days"]["2024-03-05"]["apps"]["app." + std::to_string(i) + std::string(1000, 'y')] =
            i % 40 == 0 ? 9 : 1;
    // Loading cuts the names and keeps only the most counted apps, so every kept app has a count
    // of 9. The run count is kept as stored.
    const GardenLedger loaded = file.get<GardenLedger>();
    const auto& kept = loaded.days.at("2024-03-05").apps;
    EXPECT_EQ(kept.size(), GardenRules::maxAppsPerDay);
    for (const auto& [app, count] : kept) {
        EXPECT_LE(app.size(), GardenRules::maxAppBytes);
        EXPECT_EQ(count, 9) << app.substr(0, 10);
    }
    EXPECT_EQ(loaded.days.at("2024-03-05").runs(), 5000) << "the runs it counted stay";
}

TEST(GardenLedger, PruneKeepsFourHundredDays)
{
    const auto& ny = newYork();
    const auto now = est(2024, 3, 5, 12, 0);
    GardenLedger ledger;
    // The days lie 398, 399 and 400 calendar days back. Pruning drops only the 400-day one.
    for (const int ago : {398, 399, 400})
        ledger.days[DayKey::of(*ny.adding(corvel::CalendarUnit::day, -ago, now), ny)] = DayRollup{};
    ledger.prune(now, ny);
    EXPECT_EQ(ledger.days.size(), 2u);
    EXPECT_TRUE(ledger.days.count(DayKey::of(*ny.adding(corvel::CalendarUnit::day, -399, now), ny)));
}

TEST(GardenLedger, TheHint)
{
    struct Case {
        const char* name;
        GardenGoals goals;
        DayRollup rollup;
        std::int64_t streak;
        int hour;
        bool history;
        const char* text;
    };
    GardenGoals zeroTarget = only({K::focus});
    zeroTarget.targets["focus"] = 0;
    GardenGoals oneTask = only({K::tasks});
    oneTask.set(K::tasks, 1);
    // In these hints, 95 of 60 caps at 150 points and gives the blossom text, while exactly 60
    // gives 100 and the grown text. 40 of 60 leaves 20 minutes: at hour 19 with a streak the text
    // warns the streak ends tonight, and at hour 17 it does not. For "the closest goal first",
    // time at 25 of 30 minutes is nearer than focus at 10 of 60, so its 5 minutes are named.
    const Case cases[] = {
        {"no goal", only({}), day(30), 4, 19, true, "Turn on a goal and your tree starts to grow."},
        {"in blossom", only({K::focus}), day(95), 4, 19, true,
         "In full blossom. Rest, or keep going for the fun of it."},
        {"grown", only({K::focus}), day(60), 4, 19, true,
         "Today's tree is planted. Anything more makes it blossom."},
        {"a first seed", only({K::focus}), day(0), 0, 9, false,
         "Plant your first seed: do one thing on your list and it sprouts."},
        {"the evening of a streak", only({K::focus}), day(40), 4, 19, true,
         "Your 4 day streak ends tonight. 20 more minutes of focus keeps it growing."},
        {"the afternoon", only({K::focus}), day(40), 4, 17, true,
         "Keep growing: 20 more minutes of focus plants today's tree."},
        {"one task to go on a new day", oneTask, day(0), 0, 9, true,
         "A new day, a new seed. 1 more task gets it going."},
        {"the closest goal first", only({K::focus, K::time}), day(10, 0, 1500), 0, 9, true,
         "Keep growing: 5 more minutes of time with the app plants today's tree."},
        {"nothing below target", zeroTarget, day(0), 0, 9, true,
         "A new day, a new seed. A little more gets it going."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DayProgress p = GardenRules::progress(c.rollup, c.goals);
        // The hint takes the streak, the hour, whether any goal is on and whether the ledger has
        // history. The first-seed text is chosen only without history.
        EXPECT_EQ(GardenCopy::nudge(p, c.streak, c.hour, !c.goals.active().empty(), c.history), c.text);
    }
}

TEST(GardenLedger, TheFileIsReadTolerantly)
{
    // Writes a ledger and reads it back. Each day is stored with seven fields, and the goals with
    // an "enabled" map.
    const Json written = [] {
        GardenLedger l;
        l.days["2024-03-05"] = day(30, 2, 600);
        l.days["2024-03-05"].hours[9] = 600;
        l.goals.set(K::focus, 90);
        return Json(l);
    }();
    EXPECT_EQ(written.get<GardenLedger>().days.at("2024-03-05").hours[9], 600);
    EXPECT_EQ(written.at("days").at("2024-03-05").size(), 7u);
    EXPECT_TRUE(written.at("goals").contains("enabled"));

    // Regression: a ledger whose goals could not be read was dropped whole, days and all.
    const GardenLedger noTargets =
        Json::parse(
            R"({"days": {"2024-03-05": {"focusMinutes": 30}}, "goals": {"enabled": {"agents": true}}})")
            .get<GardenLedger>();
    // Goals missing "targets" keep the default targets (focus 60) but still read "enabled", and
    // the days stay.
    EXPECT_EQ(noTargets.days.at("2024-03-05").focusMinutes, 30);
    EXPECT_TRUE(noTargets.goals.isOn(K::agents));
    EXPECT_EQ(noTargets.goals.target(K::focus), 60);
    const GardenLedger noGoals = Json::parse(R"({"days": {}})").get<GardenLedger>();
    EXPECT_EQ(noGoals.goals, GardenGoals{});

    // In this odd file, a 3-element hours array reads as all zeros, a text task count reads as 0
    // and a text target falls back to 60. The day stored as a bare number is dropped, while
    // "active" is kept.
    const GardenLedger odd =
        Json::parse(R"({"days": {"2024-03-05": {"hours": [1, 2, 3], "tasks": "x", "active": 60},
                                                    "2024-03-06": 7}, "goals": {"targets": {"focus": "lots"}}})")
            .get<GardenLedger>();
    EXPECT_EQ(odd.days.size(), 1u);
    const DayRollup& d = odd.days.at("2024-03-05");
    EXPECT_EQ(d.hours, (std::array<double, 24>{}));
    EXPECT_EQ(d.tasks, 0);
    EXPECT_EQ(d.active, 60);
    EXPECT_EQ(odd.goals.target(K::focus), 60);

    // A file without "days", or one that is not an object, is not tolerated and throws.
    EXPECT_THROW(Json::parse(R"({"goals": {}})").get<GardenLedger>(), Json::exception);
    EXPECT_THROW(Json::parse("[]").get<GardenLedger>(), Json::exception);
}

TEST(GardenLedger, TheDemonstrationGarden)
{
    const auto& ny = newYork();
    const auto now = est(2024, 3, 5, 15, 0);
    // The same now and calendar give the same demo garden. It covers days 0 to 74, and only day 62
    // is missing, which leaves 74 entries.
    const GardenLedger demo = GardenLedger::demo(now, ny);
    EXPECT_EQ(demo, GardenLedger::demo(now, ny));
    EXPECT_EQ(demo.days.size(), 74u); // 75 days, one of them empty
    const auto key = [&](int ago) {
        return DayKey::of(*ny.adding(corvel::CalendarUnit::day, -ago, now), ny);
    };
    EXPECT_FALSE(demo.days.count(key(62)));
    for (const int grown : {1, 5, 7, 30, 74})
        EXPECT_GE(demo.days.at(key(grown)).points, 150) << grown;
    for (const int light : {6, 14, 38, 67})
        EXPECT_LT(demo.days.at(key(light)).points, 100) << light;
    // Today's demo stops at the 15:00 now: 30 focus minutes, one task, 14 active minutes, nothing
    // after hour 15, and fewer than 100 points.
    const DayRollup& today = demo.days.at(key(0));
    EXPECT_EQ(today.focusMinutes, 30);
    EXPECT_EQ(today.tasks, 1);
    EXPECT_NEAR(today.active, 14 * 60, 1e-6);
    for (int h = 16; h < 24; ++h)
        EXPECT_EQ(today.hours[std::size_t(h)], 0) << h;
    EXPECT_LT(today.points, 100);
    EXPECT_GT(today.runs(), 0);
}

// Settings, tags, notes, the shop, reminders, the planned-day badge and the
// demonstration loaders.
#include "FocusHarness.h"
#include "TextFiles.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fstream>

using namespace corvel::test;
namespace fs = std::filesystem;

TEST(FocusEdits, SettingsAreClampedAndMirroredToTheOlderKeys)
{
    FocusHarness h;
    FocusSession& s = h.launch();
    // Focus minutes are clamped to 5...180: 3 becomes 5 and 200 becomes 180, and each stored value
    // is also written to the defaults key checked below.
    s.setFocusMinutes(3);
    EXPECT_EQ(s.focusMinutes(), 5);
    s.setFocusMinutes(200);
    EXPECT_EQ(s.focusMinutes(), 180);
    EXPECT_EQ(h.defaults->integer(QStringLiteral("focus.focusMinutes")), 180);
    s.setShortBreakMinutes(0);
    EXPECT_EQ(s.shortBreakMinutes(), 1);
    EXPECT_EQ(h.defaults->integer(QStringLiteral("focus.shortBreakMinutes")), 1);
    s.setLongBreakMinutes(-4);
    EXPECT_EQ(s.longBreakMinutes(), 1);
    s.setDailyGoalMinutes(0);
    EXPECT_EQ(s.dailyGoalMinutes(), 1);
    s.setVolume(1.5);
    EXPECT_EQ(s.volume(), 1.0);
    s.setVolume(-0.2);
    EXPECT_EQ(s.volume(), 0.0);
    s.setSound(AmbientSound::brown);
    EXPECT_EQ(s.book().prefs.sound, QStringLiteral("brown"));
    // The sound goes into the book's prefs only; no defaults key is written for it.
    EXPECT_FALSE(h.defaults->contains(QStringLiteral("focus.sound")));

    // A setting stored again unchanged publishes and writes nothing.
    QSignalSpy published(&s, &FocusSession::bookChanged);
    const auto written = fs::last_write_time(h.bookPath());
    const std::string before = read(h.bookPath());
    // The file's time is moved back an hour, so any write, even of identical bytes, would show as
    // a changed timestamp.
    fs::last_write_time(h.bookPath(), written - std::chrono::hours(1));
    // Volume is already 0 (the -0.2 above was clamped) and the sound is already brown, so both
    // calls store values unchanged.
    s.setVolume(0);
    s.setSound(AmbientSound::brown);
    EXPECT_EQ(published.count(), 0);
    EXPECT_EQ(fs::last_write_time(h.bookPath()), written - std::chrono::hours(1));
    EXPECT_EQ(read(h.bookPath()), before);

    // A five-minute setting still plants ten.
    s.setFocusMinutes(5);
    s.startFocus();
    // The planted session is 600 seconds even though the setting is 5 minutes.
    EXPECT_EQ(s.running()->plannedSeconds, 600);
}

TEST(FocusEdits, Tags)
{
    FocusHarness h;
    FocusSession& s = h.launch();
    // Surrounding spaces and the newline are trimmed from the name. The id is "t-" plus eight
    // characters, all lowercase.
    const auto added = s.addTag(QStringLiteral("  Deep work \n"), QStringLiteral("plum"));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->name, QStringLiteral("Deep work"));
    EXPECT_EQ(added->tint, QStringLiteral("plum"));
    EXPECT_TRUE(added->id.startsWith(QStringLiteral("t-")));
    EXPECT_EQ(added->id.size(), 10);
    EXPECT_EQ(added->id, added->id.toLower());
    EXPECT_EQ(s.book().tags.back(), *added);

    // "work" and a blank name are both refused. Once the work tag is archived (73), "work" is
    // accepted again.
    EXPECT_EQ(s.addTag(QStringLiteral("work"), QStringLiteral("lime")), std::nullopt);
    EXPECT_EQ(s.addTag(QStringLiteral(" \t"), QStringLiteral("lime")), std::nullopt);
    // The requested tint navy is not kept; the new tag gets lime.
    EXPECT_EQ(s.addTag(QStringLiteral("Gym"), QStringLiteral("navy"))->tint, QStringLiteral("lime"));
    s.updateTag(QStringLiteral("work"), std::nullopt, std::nullopt, true);
    EXPECT_TRUE(s.addTag(QStringLiteral("work"), QStringLiteral("sun")));
    // The archived tag is left out of activeTags, so there is exactly one fewer.
    EXPECT_EQ(s.activeTags().size(), s.book().tags.size() - 1);

    const auto tag = [&](const char* id) {
        for (const FocusTag& t : s.book().tags)
            if (t.id == QLatin1String(id))
                return t;
        return FocusTag{};
    };
    // With a blank name and navy, the code tag keeps both its name and its teal tint.
    s.updateTag(QStringLiteral("code"), QStringLiteral("   "), QStringLiteral("navy"), std::nullopt);
    EXPECT_EQ(tag("code"),
              (FocusTag{QStringLiteral("code"), QStringLiteral("Code"), QStringLiteral("teal"), false}));
    s.updateTag(QStringLiteral("code"), QStringLiteral(" Hack "), QStringLiteral("moss"), std::nullopt);
    // Unlike addTag, updateTag keeps the surrounding spaces.
    EXPECT_EQ(tag("code").name, QStringLiteral(" Hack "));
    EXPECT_EQ(tag("code").tint, QStringLiteral("moss"));

    // The archived tag is still the selected one when the settings name it.
    s.setTag(QStringLiteral("work"));
    EXPECT_EQ(s.selectedTag()->id, QStringLiteral("work"));
    EXPECT_TRUE(s.selectedTag()->archived);
}

TEST(FocusEdits, RetaggingARunningSessionRewritesOnlyItsTag)
{
    FocusHarness h;
    FocusSession& s = h.launch();
    s.startFocus();
    h.wait(30);
    const auto end = s.endDate();
    // Only the tag changes: the end date is the same, and after flush() the stored running session
    // carries the new tag.
    s.setTag(QStringLiteral("read"));
    EXPECT_EQ(s.running()->tagID, QStringLiteral("read"));
    EXPECT_EQ(s.endDate(), end);
    h.store->flush();
    EXPECT_EQ(h.store->loadRunning().running->tagID, QStringLiteral("read"));
}

TEST(FocusEdits, NotesAndDeletion)
{
    FocusHarness h;
    FocusSession& s = h.launch();
    s.startFocus();
    // Waiting 1500 seconds ends the planted session and leaves one record.
    h.wait(1500);
    const FocusRecord record = s.book().records.at(0);
    const auto coins = s.book().coins;
    // A note is stored untrimmed.
    s.editNote(record.id, QStringLiteral("  draft "));
    EXPECT_EQ(s.book().records[0].note, QStringLiteral("  draft "));
    // A note for an unknown id is ignored.
    s.editNote(QUuid::createUuid(), QStringLiteral("nowhere"));
    s.deleteRecord(record.id);
    EXPECT_TRUE(s.book().records.empty());
    // Deleting a record keeps the coins it earned.
    EXPECT_EQ(s.book().coins, coins);
}

TEST(FocusEdits, TheShop)
{
    for (const std::int64_t coins : {149, 150}) {
        SCOPED_TRACE(coins);
        FocusHarness h;
        std::ofstream(h.bookPath()) << R"({"version": 1, "payload": {"coins": )" << coins << "}}";
        FocusSession& s = h.launch();
        EXPECT_FALSE(s.buy(TreeSpecies::oak));
        // Pine costs 150, so only the 150-coin book can buy it. Oak is never for sale.
        EXPECT_EQ(s.buy(TreeSpecies::pine), coins == 150);
        EXPECT_EQ(s.book().coins, coins == 150 ? 0 : 149);
        if (coins == 149)
            continue;
        // bought holds species number 1, pine's.
        EXPECT_EQ(s.book().bought, std::vector<std::int64_t>{1});
        EXPECT_FALSE(s.buy(TreeSpecies::pine));
        EXPECT_EQ(s.book().prefs.species, 0); // buying does not select
        s.setSpecies(TreeSpecies::maple);     // locked
        EXPECT_EQ(s.book().prefs.species, 0);
        s.setSpecies(TreeSpecies::pine);
        EXPECT_EQ(s.book().prefs.species, 1);
        // The purchase is on disk.
        EXPECT_EQ(h.relaunch(0).book().bought, std::vector<std::int64_t>{1});
    }

    FocusHarness h;
    std::ofstream(h.bookPath()) << R"({"version": 1, "payload": {"coins": 1000}})";
    FocusSession& s = h.launch();
    // A seven-day longest streak already unlocks birch, so buying it fails and costs nothing.
    s.longestStreak = [] { return std::int64_t(7); };
    EXPECT_FALSE(s.buy(TreeSpecies::birch)); // unlocked by the garden streak: nothing to buy
    EXPECT_EQ(s.book().coins, 1000);
    EXPECT_EQ(FocusSession::price(TreeSpecies::golden), 2000);
    EXPECT_EQ(FocusSession::price(TreeSpecies::oak), std::nullopt);
}

TEST(FocusEdits, RemindersAndThePlannedDay)
{
    FocusHarness h;
    FocusSession& s = h.launch();
    // The reminders are sorted and duplicates are removed. -5, 720 and 1500 are dropped, which
    // leaves 0, 540 and 600.
    s.setReminders({1500, 600, 600, -5, 540, 720, 0});
    EXPECT_EQ(s.book().prefs.reminders, (std::vector<int>{0, 540, 600}));

    const auto badge = s.awardPlannedDay();
    ASSERT_TRUE(badge);
    EXPECT_EQ(badge->coins, 20);
    EXPECT_EQ(s.book().coins, 20);
    EXPECT_EQ(s.book().achievements.at(QStringLiteral("plannedDay")), h.now());
    // A second award gives nothing and adds no coins.
    EXPECT_EQ(s.awardPlannedDay(), std::nullopt);
    EXPECT_EQ(s.book().coins, 20);
}

TEST(FocusEdits, DemonstrationsWriteNothing)
{
    FocusHarness h;
    FocusSession& s = h.launch();
    const std::string book = read(h.bookPath());
    // The demo has 18 of 25 minutes left, so 7 minutes (420 seconds) have elapsed.
    s.loadDemo(18, 25, true);
    EXPECT_EQ(s.phase(), FocusSession::Phase::focus);
    EXPECT_DOUBLE_EQ(s.remaining(h.now()), 18 * 60);
    EXPECT_DOUBLE_EQ(s.elapsedSeconds(h.now()), 7 * 60);
    EXPECT_TRUE(s.running()->deep);
    EXPECT_EQ(s.sessionsToday(), 2);
    EXPECT_EQ(s.minutesToday(), 50);
    // An hour passes with no phase change, because a demonstration starts no timer.
    h.wait(3600); // no timer runs in a demonstration
    EXPECT_EQ(s.phase(), FocusSession::Phase::focus);

    s.loadDemoHistory();
    EXPECT_EQ(s.book().records.size(), 15u);
    EXPECT_EQ(s.book().coins, 168);
    EXPECT_EQ(s.book().achievements.size(), 3u);
    const FocusRecord& noted = s.book().records[2];
    EXPECT_EQ(noted.note, QStringLiteral("Pricing page copy"));
    // The coins for a 60-minute session: 60/5 = 12, plus 4, plus 5 × ((60-25)/30) = 5 × 1, which
    // makes 21.
    EXPECT_EQ(noted.coins, 60 / 5 + 4 + 5 * ((60 - 25) / 30));
    EXPECT_EQ(s.book().records[3].focusedSeconds, 12 * 60); // given up halfway

    s.loadBreakDemo(5);
    EXPECT_EQ(s.phase(), FocusSession::Phase::shortBreak);
    // The break demo leaves 240 seconds of its 5 minutes.
    EXPECT_DOUBLE_EQ(s.remaining(h.now()), 240);
    // After all three loaders, the book file is unchanged and no running file exists.
    EXPECT_EQ(read(h.bookPath()), book);
    EXPECT_FALSE(fs::exists(h.runningPath()));
}

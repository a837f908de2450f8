// The Focus section without a window: the timer card's rules and the texts of
// the statistics, history, tags, shop and settings cards as tables, and the
// section's model over a real focus session on a hand-driven clock (its
// timers are ManualDelays, its book a real file in a temporary folder).
#include "FocusBooks.h"

#include "UI/Main/Focus/FocusCard.h"
#include "UI/Main/Focus/FocusFigures.h"
#include "UI/Main/Focus/FocusSectionModel.h"
#include "UI/Main/Focus/ForestArt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace corvel::test;
using FocusCard::State;
using FocusFigures::tagOf;

namespace {

// Converts to std::string so each EXPECT_EQ compares against a plain literal and shows both sides
// as text when it fails.
std::string str(const QString& text)
{
    return text.toStdString();
}

// Flattens a card's rows into "key/title" strings in row order, so one EXPECT_EQ checks both which
// buttons appear and their order, as in "plant/Plant".
std::vector<std::string> keys(const CardRows& rows)
{
    std::vector<std::string> out;
    for (int i = 0; i < rows.count(); ++i)
        out.push_back(rows.at(i, QStringLiteral("key")).toString().toStdString() + "/" +
                      rows.at(i, QStringLiteral("title")).toString().toStdString());
    return out;
}

using Keys = std::vector<std::string>;

} // namespace

TEST(FocusCard, StatesWordsAndButtons)
{
    struct Row {
        const char* name;
        FocusCard::Facts facts;
        State state;
    };
    // Facts are five positional flags. The first row sets the same last three flags that alone
    // give waiting, plus the first flag, and comes out as longBreak, so the first flag wins over
    // them.
    const Row rows[] = {
        {"long break first", {true, false, true, true, true}, State::longBreak},
        {"short break", {false, true, false, false, false}, State::shortBreak},
        {"waiting before running", {false, false, true, true, true}, State::waiting},
        {"ready", {}, State::ready},
        {"running", {false, false, false, true, false}, State::running},
        {"resting", {false, false, false, true, true}, State::resting},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FocusCard::state(row.facts), row.state) << row.name;

    // The second argument turns the ready label into Stopwatch and the third does the same while
    // running; the other states are checked with both off.
    EXPECT_EQ(str(FocusCard::words(State::ready, false, false).title), "Plant a tree");
    EXPECT_EQ(str(FocusCard::words(State::ready, true, false).label), "Stopwatch");
    EXPECT_EQ(str(FocusCard::words(State::running, false, false).label), "Growing");
    EXPECT_EQ(str(FocusCard::words(State::running, false, true).label), "Stopwatch");
    EXPECT_EQ(str(FocusCard::words(State::resting, false, false).title), "Resting");
    EXPECT_EQ(str(FocusCard::words(State::waiting, false, false).title), "Welcome back");
    EXPECT_EQ(str(FocusCard::words(State::longBreak, false, false).label), "Long break");

    // Keeps the titles in the order buttons returns them, so each expected list also fixes the
    // buttons' order.
    const auto titles = [](State s, FocusCard::Controls c) {
        std::vector<std::string> out;
        for (const FocusCard::Button& b : FocusCard::buttons(s, c))
            out.push_back(b.title.toStdString());
        return out;
    };
    using T = std::vector<std::string>;
    EXPECT_EQ(titles(State::shortBreak, {}), (T{"Skip break"}));
    EXPECT_EQ(titles(State::waiting, {}), (T{"Resume", "End session"}));
    EXPECT_EQ(titles(State::ready, {}), (T{"Plant"}));
    // Controls are five positional flags. Across these rows the second brings Rest 5 min, the
    // third Finish, and the fourth turns Give up into Cancel. With the second and fourth clear,
    // the fifth alone leaves only the armed Give up?, and the third alone leaves only Finish.
    EXPECT_EQ(titles(State::running, {false, true, false, true, false}), (T{"Rest 5 min", "Cancel"}));
    EXPECT_EQ(titles(State::running, {false, true, false, false, false}), (T{"Rest 5 min", "Give up"}));
    EXPECT_EQ(titles(State::running, {false, false, false, false, true}), (T{"Give up?"})) << "pause used";
    EXPECT_EQ(titles(State::resting, {true, false, false, false, false}), (T{"Resume", "Give up"}));
    EXPECT_EQ(titles(State::running, {false, true, true, true, false}),
              (T{"Rest 5 min", "Finish", "Cancel"}));
    EXPECT_EQ(titles(State::running, {false, false, true, false, false}), (T{"Finish"})) << "no third button";
}

TEST(FocusCard, LengthsDialAndPreview)
{
    // Mended: shown and planted by the same rule; the ring never more than full.
    EXPECT_EQ(FocusCard::plantMinutes(5), 10);
    // Lengths below 10 rise to 10 and those above 180 fall to 180. The fractions fit the planted
    // length over 120, capped at 1: 30 gives 0.25, 5 is first raised to 10, and 180 gives 1 rather
    // than 1.5.
    EXPECT_EQ(FocusCard::plantMinutes(25), 25);
    EXPECT_EQ(FocusCard::plantMinutes(500), 180);
    EXPECT_DOUBLE_EQ(FocusCard::idleFraction(30), 0.25);
    EXPECT_DOUBLE_EQ(FocusCard::idleFraction(180), 1);
    EXPECT_DOUBLE_EQ(FocusCard::idleFraction(5), 10.0 / 120);

    struct Preview {
        bool stopwatch;
        int minutes;
        PlantStage stage;
    };
    // Each stage boundary at 25, 60 and 90 minutes is checked on both sides. The stopwatch case
    // shows a full tree even at 10 minutes.
    for (const Preview& p :
         {Preview{true, 10, PlantStage::fullTree}, Preview{false, 24, PlantStage::sapling},
          Preview{false, 25, PlantStage::youngTree}, Preview{false, 59, PlantStage::youngTree},
          Preview{false, 60, PlantStage::fullTree}, Preview{false, 89, PlantStage::fullTree},
          Preview{false, 90, PlantStage::blossom}, Preview{false, 5, PlantStage::sapling}})
        EXPECT_EQ(FocusCard::previewStage(p.stopwatch, p.minutes), p.stage) << p.minutes;

    const double size = 220;
    // Turns a clock angle, measured clockwise from 12 o'clock, into a point on the 220-point
    // square. The y term subtracts because y grows downward, so 90 degrees at radius 100 lands at
    // (210, 110).
    const auto at = [size](double degrees, double radius = 100) {
        const double a = degrees * std::numbers::pi / 180;
        return FocusCard::dialMinutes(size / 2 + radius * std::sin(a), size / 2 - radius * std::cos(a), size);
    };
    // The cases fit degrees divided by 3, snapped to a multiple of 5 with halves rounding up, and
    // floored at 10. For example, 37.5 degrees is raw 12.5, which is 2.5 fives, rounded to 3 fives
    // or 15. At 7.5 degrees the raw 2.5 snaps to 5 and then rises to 10.
    EXPECT_EQ(FocusCard::dialMinutes(110, 110, size), 10) << "the centre";
    EXPECT_EQ(at(0), 10) << "12 o'clock";
    EXPECT_EQ(at(7.5), 10) << "raw 2.5";
    EXPECT_EQ(at(37.5), 15) << "raw 12.5 rounds away from zero";
    EXPECT_EQ(at(90), 30);
    EXPECT_EQ(at(180), 60);
    EXPECT_EQ(at(270), 90);
    EXPECT_EQ(at(359.9), 120) << "a hair left of 12 o'clock";
    EXPECT_EQ(at(90, 5000), 30) << "far outside the ring, by angle alone";
    // The three cases fit a move of 5 minutes held within 10 to 120, with no snapping, so 12 goes
    // to 17 rather than 15.
    EXPECT_EQ(FocusCard::adjusted(120, 1), 120);
    EXPECT_EQ(FocusCard::adjusted(10, -1), 10);
    EXPECT_EQ(FocusCard::adjusted(12, 1), 17);
}

TEST(FocusFigures, TodayHistoryTagsShopAndSettings)
{
    using namespace FocusFigures;
    EXPECT_EQ(str(todayText(50, 120)), "50m of 2h today");
    EXPECT_EQ(str(todayText(0, 0)), "0m of 1m today") << "a goal of 0 counts as 1 minute";
    // A goal of 0 is treated as 1 here too, so 30 minutes give a progress of 30: the result is not
    // capped at 1.
    EXPECT_DOUBLE_EQ(todayProgress(30, 0), 30);
    EXPECT_EQ(str(count(1, "tree", "trees")), "1 tree");
    EXPECT_EQ(str(count(0, "tree", "trees")), "0 trees");
    EXPECT_EQ(str(count(2, "coin", "coins")), "2 coins");

    FocusRecord r;
    r.outcome = FocusOutcome::interrupted;
    r.mode = FocusMode::stopwatch;
    EXPECT_EQ(str(outcome(r)), "Too short for a tree");
    r.mode = FocusMode::timer;
    EXPECT_EQ(str(outcome(r)), "Ended early");
    r.outcome = FocusOutcome::completed;
    EXPECT_EQ(str(outcomeLine(r)), "Tree planted");
    r.note = QStringLiteral("Outline");
    EXPECT_EQ(str(outcomeLine(r)), "Tree planted. Outline");

    // The record with 10 seconds sits last in the vector but comes out first, so the list's end is
    // the newest. Only eight rows show until everything is asked for, so 9 records hide 1 and 11
    // hide 3.
    std::vector<FocusRecord> records(11);
    for (int i = 0; i < 11; ++i)
        records[std::size_t(i)].focusedSeconds = i;
    Visible v = history(records, false);
    ASSERT_EQ(v.rows.size(), 8u);
    EXPECT_EQ(v.hidden, 3);
    EXPECT_EQ(v.rows.front().focusedSeconds, 10) << "newest first";
    EXPECT_EQ(str(showMore(v.hidden)), "Show 3 more");
    EXPECT_EQ(history(records, true).rows.size(), 11u);
    records.resize(8);
    EXPECT_EQ(history(records, false).hidden, 0);
    records.resize(9);
    EXPECT_EQ(history(records, false).hidden, 1);

    // Tints continue after the six defaults, so the seventh tag, at index 6, gets plum.
    EXPECT_EQ(str(tintFor(6)), "plum") << "the first tag after the six defaults";
    EXPECT_EQ(str(tintFor(7)), "lime");
    EXPECT_EQ(str(tintFor(8)), "leaf");

    // Pine costs 150, so 149 coins show the bare price and 150 offer Buy. A streak can own a tree
    // without coins. The last argument decides which owned tree reads Planting rather than Owned,
    // and an owned tree has no price.
    const Shop poor = shop(TreeSpecies::pine, 149, 0, {}, 0);
    EXPECT_FALSE(poor.owned);
    EXPECT_FALSE(poor.canBuy);
    EXPECT_EQ(str(poor.price), "150 coins");
    EXPECT_EQ(str(poor.unlock), "or a 3 day streak");
    EXPECT_EQ(str(shop(TreeSpecies::pine, 150, 0, {}, 0).price), "Buy 150");
    EXPECT_TRUE(shop(TreeSpecies::birch, 0, 7, {}, 0).owned) << "a 7-day streak unlocks birch";
    EXPECT_EQ(str(shop(TreeSpecies::oak, 0, 0, {}, 0).status), "Planting");
    EXPECT_EQ(str(shop(TreeSpecies::oak, 0, 0, {}, 1).status), "Owned");
    EXPECT_TRUE(shop(TreeSpecies::oak, 0, 0, {}, 0).price.isEmpty());

    // The cases fit a step that, going down, clamps only at the bottom and, going up, only at the
    // top. So a stored 40 with range 1 to 30 drops to 39 but rises to 30, and 3 minus 5 is held at
    // 5.
    EXPECT_EQ(step(15, 15, 480, -15), 15);
    EXPECT_EQ(step(480, 15, 480, 15), 480);
    EXPECT_EQ(step(40, 1, 30, -1), 39) << "a stored 40 steps down by one";
    EXPECT_EQ(step(40, 1, 30, 1), 30) << "and up to the range's top";
    EXPECT_EQ(step(3, 5, 60, -5), 5);
    // The next reminder comes three hours after the last one, capped at 1439, the final minute of
    // a day: 1350 plus 180 is 1530, which becomes 1439.
    EXPECT_EQ(nextReminder({540}), 720);
    EXPECT_EQ(nextReminder({540, 1350}), 1439);
    EXPECT_EQ(nextReminder({1439}), 1439);
    EXPECT_EQ(str(soundTitle(QStringLiteral("brown"))), "Brown noise");
    EXPECT_EQ(str(soundTitle(QStringLiteral("thunder"))), "Sound off");
}

// The harness is declared first, so it is built before the model and destroyed after it, and the
// model keeps the session pointer handed over in launch.
class FocusSectionModelTest : public ::testing::Test {
protected:
    // Hands the model the harness's delays before any launch, so its arming windows run on the
    // hand-driven clock that harness.wait advances.
    void SetUp() override { model.setDelays(harness.delays); }
    // Writes the given book before the harness launches, since the session reads its book only at
    // launch.
    FocusSession& launch(std::optional<FocusBook> book = std::nullopt)
    {
        if (book)
            keep(harness, *book);
        FocusSession& s = harness.launch();
        model.setFocus(&s);
        return s;
    }
    FocusHarness harness;
    FocusSectionModel model;
};

TEST_F(FocusSectionModelTest, PlantingGivingUpWithTwoTapsAndTheMendedLength)
{
    FocusSession& s = launch();
    EXPECT_EQ(str(model.title()), "Plant a tree");
    EXPECT_EQ(keys(*model.buttons()), (Keys{"plant/Plant"}));
    EXPECT_EQ(str(model.timeText()), "25 min");
    EXPECT_TRUE(model.dialDraggable());

    // 5 minutes is below the floor, so the text and the planted 600 seconds both use 10 minutes.
    s.setFocusMinutes(5);
    EXPECT_EQ(str(model.timeText()), "10 min") << "shown as it will be planted";
    model.press(QStringLiteral("plant"));
    ASSERT_TRUE(s.running());
    EXPECT_EQ(s.running()->plannedSeconds, 600) << "planted as shown";
    EXPECT_EQ(str(model.stateLabel()), "Growing");
    EXPECT_EQ(keys(*model.buttons()), (Keys{"pause/Rest 5 min", "cancel/Cancel"}));
    EXPECT_FALSE(model.dialDraggable());
    EXPECT_EQ(str(model.timeText()), "10:00");

    // 20 seconds into 600 leaves 580, which reads 9:40 once tick refreshes the text; by then
    // Cancel has become Give up.
    harness.wait(20);
    model.tick();
    EXPECT_EQ(str(model.timeText()), "9:40");
    EXPECT_EQ(keys(*model.buttons()), (Keys{"pause/Rest 5 min", "giveUp/Give up"}));
    model.press(QStringLiteral("giveUp"));
    EXPECT_TRUE(s.running()) << "one tap only arms";
    EXPECT_EQ(keys(*model.buttons()), (Keys{"pause/Rest 5 min", "giveUp/Give up?"}));
    harness.wait(3.5);
    EXPECT_EQ(keys(*model.buttons()), (Keys{"pause/Rest 5 min", "giveUp/Give up"})) << "disarmed after 3 s";
    // After 3.5 seconds the 3 second window has closed, so the first of these taps arms again and
    // the second gives up.
    model.press(QStringLiteral("giveUp"));
    model.press(QStringLiteral("giveUp"));
    EXPECT_FALSE(s.running());
    ASSERT_EQ(s.book().records.size(), 1u);
    EXPECT_EQ(s.book().records.back().outcome, FocusOutcome::gaveUp);
    ASSERT_EQ(model.history()->count(), 1);
    EXPECT_EQ(str(model.history()->at(0, QStringLiteral("outcome")).toString()), "Withered");
    EXPECT_EQ(model.summary().at(2), QStringLiteral("1")) << "one withered";

    // 180 over 120 would be 1.5, but the ring stops at full.
    s.setFocusMinutes(180);
    EXPECT_DOUBLE_EQ(model.dialFraction(), 1) << "mended: a 180-minute setting fills the ring once";
    model.setMinutes(30);
    EXPECT_EQ(s.book().prefs.minutes, 30);
    // The new length is stored both in the book's prefs and in the defaults under its key.
    EXPECT_EQ(harness.defaults->integer(QStringLiteral("focus.focusMinutes")).value_or(0), 30);

    model.setStopwatchMode(true);
    EXPECT_EQ(str(model.timeText()), "0:00");
    EXPECT_DOUBLE_EQ(model.dialFraction(), 1);
    model.press(QStringLiteral("plant"));
    EXPECT_TRUE(s.isStopwatch());
    EXPECT_EQ(keys(*model.buttons()), (Keys{"pause/Rest 5 min", "finish/Finish", "cancel/Cancel"}));
}

TEST_F(FocusSectionModelTest, HistoryDeletesOnTheSecondTapAndPeriodsCollapseIt)
{
    // 11 records over the 6 days before now; at this size the history hides 3 of them.
    const FocusBook book = bookOf(harness.now(), 11, 6);
    FocusSession& s = launch(book);
    ASSERT_EQ(s.book().records.size(), 11u);
    EXPECT_EQ(model.history()->count(), 8);
    EXPECT_EQ(str(model.showMore()), "Show 3 more");
    model.setShowAll(true);
    EXPECT_EQ(model.history()->count(), 11);
    EXPECT_TRUE(model.showMore().isEmpty());
    // Setting 0 then 1 changes the period at least once, whatever the period was before.
    model.setPeriod(0);
    model.setPeriod(1);
    EXPECT_FALSE(model.showAll()) << "another period collapses the history";
    EXPECT_EQ(model.history()->count(), 8);

    // Ids in the rows are UUIDs without braces, hence the WithoutBraces comparison below.
    const QString id = model.history()->at(0, QStringLiteral("id")).toString();
    model.deleteRecord(id);
    EXPECT_EQ(s.book().records.size(), 11u) << "mended: the first tap only asks";
    EXPECT_TRUE(model.history()->at(0, QStringLiteral("deleteArmed")).toBool());
    // 3.1 seconds passes the arming window, so the next two taps arm and then delete.
    harness.wait(3.1);
    EXPECT_FALSE(model.history()->at(0, QStringLiteral("deleteArmed")).toBool()) << "disarmed after 3 s";
    model.deleteRecord(id);
    model.deleteRecord(id);
    EXPECT_EQ(s.book().records.size(), 10u);
    for (const FocusRecord& r : s.book().records)
        EXPECT_NE(r.id.toString(QUuid::WithoutBraces), id);

    // After the deletion, row 0 holds a different record; arming it and then tapping row 1 moves
    // the arm without deleting anything.
    const QString other = model.history()->at(0, QStringLiteral("id")).toString();
    model.deleteRecord(other);
    model.deleteRecord(model.history()->at(1, QStringLiteral("id")).toString());
    EXPECT_EQ(s.book().records.size(), 10u) << "a tap on another row arms that one instead";
}

TEST_F(FocusSectionModelTest, ShopTagsBadgesAndSettings)
{
    // 160 coins are enough for the 150 tree in slot 1 and leave 10, too few for the 300 in slot 2.
    FocusSession& s = launch(bookOf(harness.now(), 3, 2, 160));
    const auto tile = [&](int species, const char* role) {
        return model.shop()->at(species, QString::fromLatin1(role));
    };
    EXPECT_EQ(str(tile(1, "price").toString()), "Buy 150");
    model.buy(1);
    EXPECT_TRUE(tile(1, "owned").toBool());
    EXPECT_EQ(str(tile(1, "status").toString()), "Owned") << "buying does not choose";
    EXPECT_EQ(s.book().coins, 10);
    EXPECT_EQ(str(tile(2, "price").toString()), "300 coins");
    model.choose(1);
    EXPECT_EQ(str(tile(1, "status").toString()), "Planting");
    EXPECT_EQ(str(tile(0, "status").toString()), "Owned");
    model.choose(3); // not owned: ignored
    EXPECT_EQ(str(tile(1, "status").toString()), "Planting");

    // The new tag's tint is taken from the tag count before it was added.
    const int before = model.tagRows()->count();
    EXPECT_TRUE(model.addTag(QStringLiteral("Reading")));
    EXPECT_EQ(model.tagRows()->count(), before + 1);
    EXPECT_EQ(s.book().tags.back().tint, FocusFigures::tintFor(std::size_t(before)));
    // The duplicate check ignores surrounding spaces and case. A rename to blank keeps the old
    // long name.
    EXPECT_FALSE(model.addTag(QStringLiteral("  reading "))) << "an active tag of that name exists";
    EXPECT_FALSE(model.addTag(QStringLiteral("   "))) << "a blank name adds nothing";
    model.renameTag(QStringLiteral("long"), QStringLiteral("  "));
    EXPECT_EQ(str(tagOf(s.book().tags, QStringLiteral("long"))->name),
              "Quarterly planning with the whole design team");
    model.toggleArchived(QStringLiteral("long"));
    EXPECT_TRUE(tagOf(s.book().tags, QStringLiteral("long"))->archived);

    ASSERT_EQ(model.badges()->count(), 12);
    EXPECT_TRUE(str(model.badges()->at(11, QStringLiteral("detail")).toString()).ends_with(" coins"));

    EXPECT_EQ(model.goalMinutes(), 120);
    // The goal moves in steps of 15, so 120 becomes 135 and is written to the defaults.
    model.stepGoal(1);
    EXPECT_EQ(model.goalMinutes(), 135);
    EXPECT_EQ(harness.defaults->integer(QStringLiteral("focus.dailyGoalMinutes")).value_or(0), 135);
    model.setRemindersOn(true);
    EXPECT_EQ(model.reminders(), (QVariantList{540}));
    // Each added reminder follows nextReminder, three hours after the last: 540, then 720, then
    // 900.
    model.addReminder();
    model.addReminder();
    EXPECT_EQ(model.reminders(), (QVariantList{540, 720, 900}));
    // Moving the second reminder to 480 puts it before 540, and the list is kept sorted.
    model.setReminder(1, 480);
    EXPECT_EQ(model.reminders(), (QVariantList{480, 540, 900})) << "reordered, earliest first";
    model.removeReminder(0);
    model.removeReminder(0);
    model.removeReminder(0);
    EXPECT_TRUE(model.reminders().isEmpty());
    model.setSound(QStringLiteral("rain"));
    EXPECT_EQ(str(model.soundTitle()), "Rain");
}

TEST(ForestArt, ColumnsBetween48And56PointsWide)
{
    struct Row {
        double width;
        int columns;
    };
    // The cases fit columns of at least 48 points with 8-point gaps: 2 × 48 + 8 is 104, and 18 ×
    // 48 + 17 × 8 is exactly 1000. Anything too narrow for one still gets one column.
    for (const Row& row : {Row{0, 1}, Row{47, 1}, Row{56, 1}, Row{104, 2}, Row{1000, 18}})
        EXPECT_EQ(ForestArt::columns(row.width), row.columns) << row.width;
    // The tiles share the width left after the gaps: (1000 − 17 × 8) / 18 is 48, and 1100 fits 19
    // columns but not 20, since 20 would need 1112.
    EXPECT_DOUBLE_EQ(ForestArt::tileWidth(1000), 48);
    EXPECT_DOUBLE_EQ(ForestArt::tileWidth(1100), (1100 - 18 * 8) / 19.0);
    EXPECT_DOUBLE_EQ(ForestArt::tileWidth(60), 56) << "never wider than 56";
    EXPECT_EQ(ForestArt::heightFor(0, 1000), 0);
    // 18 trees fill the single row at 1000 points, and a nineteenth starts a second row, raising
    // the height from 50 to 108.
    EXPECT_EQ(ForestArt::heightFor(18, 1000), 50);
    EXPECT_EQ(ForestArt::heightFor(19, 1000), 108);
}

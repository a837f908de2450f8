// The focus, break and meeting activities' rules as tables, the hold
// capsule's fill on a hand-driven clock, and the meeting's calendar
// application found through the XDG default-application files.
#include "UI/PanelParts/Common/HoldBox.h"
#include "UI/PanelParts/Focus/FocusActivityModel.h"
#include "UI/PanelParts/Focus/FocusRules.h"
#include "UI/PanelParts/Meeting/DesktopCalendar.h"
#include "UI/PanelParts/Meeting/MeetingRules.h"

#include "UI/Kit/Tokens/Palette.h"

#include "ManualDelays.h"
#include "TempDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimeZone>

#include "Modules/Planner/PlannerStore.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

// Readable failures: QString values print as their text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using namespace std::chrono_literals;
using FocusRules::Action;
using Phase = FocusSession::Phase;

// Tag fixture reused by several rows so that tagID, activeTags and bookTags all carry the same id;
// its "teal" tint is why the dot check at the end of the first test expects Palette::teal().
FocusFacts::Tag studyTag()
{
    return {QStringLiteral("t-study"), QStringLiteral("Study"), QStringLiteral("teal"), false};
}

// A 25-minute timer session past its first seconds, nothing linked.
FocusFacts timerSession()
{
    // The numbers agree with one another: 1450 s remaining plus 50 s elapsed is the 1500 s
    // planned. canPause and stopNeedsConfirm are set so the rows start from the Pause button and
    // the two-tap give-up.
    FocusFacts f;
    f.phase = Phase::focus;
    f.running = true;
    f.plannedSeconds = 25 * 60;
    f.remaining = 24 * 60 + 10;
    f.elapsed = 50;
    f.canPause = true;
    f.stopNeedsConfirm = true;
    return f;
}

// Each row is checked through title, subtitle and whether a dot is shown. A planner task takes the
// title and pushes the tag name into the subtitle. Without a task, the tag name is the title and
// the planned minutes are the subtitle.
TEST(FocusRules, TitleSubtitleAndDotFollowTaskTagAndPause)
{
    // Created once so the planner rows and the reminder row can point at the same id.
    const QUuid taskID = QUuid::createUuid();
    struct Row {
        const char* name;
        FocusFacts facts;
        const char* title;
        const char* subtitle;
        bool dot;
    };
    // Rows are built by changing one field of the previous row's facts, so the order of the pushes
    // and mutations inside each block sets what each row tests.
    std::vector<Row> rows;
    rows.push_back(
        {"timer session, nothing linked", timerSession(), "Focus session", "25 minute session", false});
    {
        FocusFacts f = timerSession();
        // The id is in both activeTags and bookTags here. The next block keeps it only in
        // bookTags, archived, and the title still reads "Study".
        f.tagID = studyTag().id;
        f.activeTags = {studyTag()};
        f.bookTags = {studyTag()};
        rows.push_back({"with a tag", f, "Study", "25 minute session", true});
    }
    {
        FocusFacts f = timerSession();
        f.tagID = studyTag().id;
        FocusFacts::Tag archived = studyTag();
        archived.archived = true;
        f.bookTags = {archived};
        rows.push_back(
            {"a tag archived after the start still names it", f, "Study", "25 minute session", true});
    }
    {
        FocusFacts f = timerSession();
        f.task = TaskRef::planner(taskID);
        f.plannerTasks = {{QUuid::createUuid(), QStringLiteral("Other")},
                          {taskID, QStringLiteral("Write report")}};
        f.tagID = studyTag().id;
        f.activeTags = {studyTag()};
        rows.push_back({"a planner task with a tag", f, "Write report", "Study", true});
        // Any paused value turns the subtitle from "Study" into "Study, paused".
        f.paused = 600;
        rows.push_back({"the same, paused", f, "Write report", "Study, paused", true});
        // With the tag cleared, the subtitle falls back to "Focus" and the dot goes away, while
        // the task title stays.
        f.tagID.reset();
        rows.push_back({"a task without a tag, paused", f, "Write report", "Focus, paused", false});
    }
    {
        FocusFacts f = timerSession();
        // A reminder reference never takes a title from plannerTasks, even though taskID is listed
        // there.
        f.task = TaskRef::reminder(QStringLiteral("x-reminder"));
        f.plannerTasks = {{taskID, QStringLiteral("Write report")}};
        rows.push_back({"a reminder gives no title", f, "Focus session", "25 minute session", false});
        // A planner reference whose id is not in plannerTasks falls back to the generic title.
        f.task = TaskRef::planner(QUuid::createUuid());
        rows.push_back(
            {"an unknown planner task gives no title", f, "Focus session", "25 minute session", false});
    }
    {
        FocusFacts f = timerSession();
        f.stopwatch = true;
        f.plannedSeconds = 0;
        rows.push_back({"stopwatch", f, "Focus session", "Stopwatch", false});
        // Paused at 0 seconds still reads as paused, so being paused depends on the optional
        // holding a value, not on its number.
        f.paused = 0;
        rows.push_back({"stopwatch, paused", f, "Focus session", "Paused", false});
    }
    {
        FocusFacts f = timerSession();
        // Planned minutes are rounded down: 59 s gives 0 minutes and the plain "Focus", and 119 s
        // gives "1 minute session".
        f.plannedSeconds = 59;
        rows.push_back({"under a minute planned", f, "Focus session", "Focus", false});
        f.plannedSeconds = 119;
        rows.push_back({"minutes rounded down", f, "Focus session", "1 minute session", false});
    }
    // A default FocusFacts stands for no session and gets the same generic title with "Focus".
    rows.push_back({"no session", FocusFacts{}, "Focus session", "Focus", false});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FocusRules::title(row.facts), QString::fromUtf8(row.title));
        EXPECT_EQ(FocusRules::subtitle(row.facts), QString::fromUtf8(row.subtitle));
        EXPECT_EQ(FocusRules::dot(row.facts).has_value(), row.dot);
    }
    // Tag in activeTags with the "teal" tint, so the dot's colour is that tint's palette colour.
    FocusFacts tagged = timerSession();
    tagged.tagID = studyTag().id;
    tagged.activeTags = {studyTag()};
    EXPECT_EQ(FocusRules::dot(tagged), Palette::teal());
}

// "leaf" maps to the accent colour, not a colour of the same name. An unknown tint ("gold") and
// the empty tint both fall back to lime.
TEST(FocusRules, TagColoursByTintName)
{
    const std::pair<const char*, QColor> rows[] = {
        {"leaf", Palette::accent()}, {"teal", Palette::teal()},   {"sun", Palette::sun()},
        {"moss", Palette::moss()},   {"coral", Palette::coral()}, {"plum", Palette::plum()},
        {"gold", Palette::lime()},   {"", Palette::lime()},
    };
    for (const auto& [tint, colour] : rows) {
        SCOPED_TRACE(tint);
        EXPECT_EQ(FocusRules::tagColor(QString::fromLatin1(tint)), colour);
    }
}

TEST(FocusRules, ButtonsForEachStateOfTheSession)
{
    using B = FocusRules::Button;
    // A Button is an action, its text and an optional colour; nullopt leaves the default colour.
    const B pause{Action::pause, QStringLiteral("Pause 5m"), std::nullopt};
    const B giveUp{Action::giveUp, QStringLiteral("Give up"), std::nullopt};
    const B armed{Action::giveUp, QStringLiteral("Tap again to give up"), Palette::coral()};
    const B hold{Action::holdToGiveUp, QStringLiteral("Hold to give up"), std::nullopt};
    const B resume{Action::resume, QStringLiteral("Resume"), Palette::focus()};
    const B cancel{Action::cancel, QStringLiteral("Cancel"), std::nullopt};
    const B finish{Action::finish, QStringLiteral("Finish"), Palette::focus()};

    struct Row {
        const char* name;
        FocusFacts facts;
        bool armed;
        std::vector<B> buttons;
    };
    std::vector<Row> rows;
    rows.push_back({"timer session past its first seconds", timerSession(), false, {pause, giveUp}});
    // Arming swaps the plain give-up for the coral "Tap again" button and keeps Pause.
    rows.push_back({"the give-up button armed", timerSession(), true, {pause, armed}});
    {
        FocusFacts f = timerSession();
        f.canCancelFree = true;
        // During the free first seconds Cancel replaces both buttons.
        rows.push_back({"first seconds: only Cancel", f, false, {cancel}});
        f.paused = 1500;
        // Being paused outranks the free-cancel window: Resume and Give up are shown instead of
        // Cancel.
        rows.push_back({"paused in the first seconds: Resume wins", f, false, {resume, giveUp}});
    }
    {
        FocusFacts f = timerSession();
        f.canPause = false;
        // With the single pause used, only the give-up button is left.
        rows.push_back({"the one pause used", f, false, {giveUp}});
        f.strict = true;
        // Strict turns give-up into the hold button. Strict is cleared again before the paused row
        // so that row shows the tap variant.
        rows.push_back({"strict", f, false, {hold}});
        f.strict = false;
        f.paused = 300;
        rows.push_back({"paused", f, false, {resume, giveUp}});
    }
    {
        FocusFacts f = timerSession();
        f.stopwatch = true;
        rows.push_back({"stopwatch", f, false, {finish, giveUp}});
        f.strict = true;
        // Armed is true here, yet the hold button is unchanged, so arming only affects the
        // tap-to-give-up button.
        rows.push_back({"strict stopwatch", f, true, {finish, hold}});
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FocusRules::buttons(row.facts, row.armed), row.buttons);
    }
}

// giveUpTap takes the facts and whether the button is already armed. It arms first only when
// stopNeedsConfirm is set, and stops on the second tap.
TEST(FocusRules, GiveUpNeedsASecondTapOnlyWhereStoppingCosts)
{
    FocusFacts f = timerSession();
    EXPECT_EQ(FocusRules::giveUpTap(f, false), FocusRules::GiveUp::arm);
    EXPECT_EQ(FocusRules::giveUpTap(f, true), FocusRules::GiveUp::stop);
    f.stopNeedsConfirm = false;
    EXPECT_EQ(FocusRules::giveUpTap(f, false), FocusRules::GiveUp::stop);
}

// Worked values: 1450 s is 24×60+10, shown "24:10". A stopwatch shows elapsed 65 s as "1:05". 3725
// s is 3600+120+5, shown "1:02:05" with an hour field.
TEST(FocusRules, ClockCountsDownOrUpWithItsLabel)
{
    struct Row {
        const char* name;
        bool stopwatch;
        double elapsed, remaining;
        std::optional<double> paused;
        const char* text;
        const char* label;
    };
    const Row rows[] = {
        {"timer", false, 50, 1450, std::nullopt, "24:10", "Time left 24:10"},
        {"stopwatch", true, 65, 0, std::nullopt, "1:05", "Elapsed 1:05"},
        {"an hour or more shows hours", false, 0, 3725, std::nullopt, "1:02:05", "Time left 1:02:05"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FocusFacts f = timerSession();
        f.stopwatch = row.stopwatch;
        f.elapsed = row.elapsed;
        f.remaining = row.remaining;
        // Assigning the row's paused (nullopt in every row) also clears anything left in the
        // timerSession facts.
        f.paused = row.paused;
        EXPECT_EQ(FocusRules::clockText(f), QString::fromUtf8(row.text));
        EXPECT_EQ(FocusRules::clockLabel(f), QString::fromUtf8(row.label));
    }
    FocusFacts pausedSession = timerSession();
    // The spoken text is the title, with ", paused" added when paused.
    EXPECT_EQ(FocusRules::spoken(pausedSession), QStringLiteral("Focus session"));
    pausedSession.paused = 60;
    EXPECT_EQ(FocusRules::spoken(pausedSession), QStringLiteral("Focus session, paused"));

    FocusFacts breakTime;
    breakTime.phase = Phase::shortBreak;
    breakTime.running = true;
    breakTime.remaining = 300;
    // The break label uses remaining: 300 s reads "5:00" after the "Break time left" prefix.
    EXPECT_EQ(FocusRules::breakClockLabel(breakTime), QStringLiteral("Break time left 5:00"));
}

// read takes now explicitly, so remaining is exactly endDate minus now (90 s here). No planner is
// passed.
TEST(FocusReading, SessionFieldsGiveTheClock)
{
    FocusSession session;
    const auto now = std::chrono::system_clock::now();
    session.setPhase(Phase::focus);
    session.setEndDate(now + 90s);
    FocusFacts f = FocusReading::read(session, nullptr, now);
    EXPECT_TRUE(f.running);
    EXPECT_NEAR(f.remaining, 90, 1e-6);
    EXPECT_FALSE(f.isPaused());
    // An end date already past clamps remaining to 0 instead of going negative.
    session.setEndDate(now - 5s);
    EXPECT_EQ(FocusReading::read(session, nullptr, now).remaining, 0) << "never below 0";
    session.setEndDate(std::nullopt);
    // With no end date, a paused remaining stands in for both paused and remaining.
    session.setPausedRemaining(42);
    f = FocusReading::read(session, nullptr, now);
    EXPECT_EQ(f.paused, 42);
    EXPECT_EQ(f.remaining, 42);
    // The idle phase reads as not running even though pausedRemaining is still set.
    session.setPhase(Phase::idle);
    EXPECT_FALSE(FocusReading::read(session, nullptr, now).running);
}

// The planner is backed by a JSON file in a temporary folder and is read again on each read call.
// Renames therefore show at once, and a removed task or a null planner gives no title.
TEST(FocusReading, ALinkedPlannerTaskIsNamedByThePlanner)
{
    corvel::test::TempDir dir;
    PlannerStore planner(dir.path() / "planner.json");
    PlannerStore::Task task;
    task.title = QStringLiteral("Write the report");
    planner.add(task);
    FocusSession session;
    // The session links to the planner task by id only; its title comes from the planner at read
    // time.
    ASSERT_TRUE(session.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, TaskRef::planner(task.id), false,
                              false));
    const auto now = std::chrono::system_clock::now();
    EXPECT_EQ(FocusRules::title(FocusReading::read(session, &planner, now)), QStringLiteral("Write the report"));
    task.title = QStringLiteral("Renamed");
    planner.update(task);
    EXPECT_EQ(FocusRules::taskTitle(FocusReading::read(session, &planner, now)), QStringLiteral("Renamed"));
    planner.remove(task.id);
    EXPECT_FALSE(FocusRules::taskTitle(FocusReading::read(session, &planner, now))) << "a deleted task has no title";
    EXPECT_FALSE(FocusRules::taskTitle(FocusReading::read(session, nullptr, now)));
}

// The activities over a real session on a driven clock: what they read of
// it and what their buttons do to it.
class FocusActivityOnSession : public ::testing::Test {
protected:
    // The session's clock lambda returns the fixture's t, and the session and model share one
    // ManualDelays. Moving t and advancing delays together drives both. sync() runs last so the
    // model's notion of now matches t before any test step.
    FocusActivityOnSession()
    {
        FocusSession::Environment env;
        env.clock = [this] { return t; };
        env.delays = &delays;
        session = std::make_unique<FocusSession>(std::move(env));
        model.setDelays(&delays);
        model.setFocus(session.get());
        sync();
    }
    // Moves the wall clock and the pending delays by the same amount, then tells the model.
    // Skipping one of the three would let the session, its timers and the model disagree about the
    // time.
    void advance(double seconds)
    {
        // Fractional seconds are converted to system_clock ticks so calls like advance(0.5) are
        // not truncated.
        t += std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(seconds));
        delays.advance(seconds);
        sync();
    }
    // The model takes now as seconds since the epoch in a double.
    void sync() { model.setNow(std::chrono::duration<double>(t.time_since_epoch()).count()); }

    // A fixed starting instant keeps the clock values the same on every run.
    std::chrono::system_clock::time_point t = std::chrono::system_clock::from_time_t(1'800'000'000);
    corvel::test::ManualDelays delays;
    // The model is declared after the session and the delays, so it is destroyed first and never
    // outlives the objects it holds raw pointers to.
    std::unique_ptr<FocusSession> session;
    FocusActivityModel model;
};

TEST_F(FocusActivityOnSession, ReadsWhatTheSessionPublishes)
{
    // Planted as a stopwatch with the "study" tag and both trailing flags true; the facts read
    // back strict from this session.
    session->plant(25, FocusMode::stopwatch, QStringLiteral("study"), TreeSpecies::oak, std::nullopt, true,
                   true);
    // Ten minutes in, the stopwatch clock reads "10:00" and the free-cancel window is over.
    advance(600);
    const FocusFacts& f = model.facts();
    EXPECT_TRUE(f.running);
    EXPECT_TRUE(f.stopwatch);
    EXPECT_NEAR(f.elapsed, 600, 1e-6);
    EXPECT_EQ(model.clock(), QStringLiteral("10:00"));
    EXPECT_EQ(f.tagID, QStringLiteral("study"));
    EXPECT_TRUE(f.strict);
    EXPECT_EQ(f.stage, PlantStages::raw(session->stage(t)));
    EXPECT_FALSE(f.canCancelFree);
    EXPECT_FALSE(f.activeTags.empty());
    EXPECT_EQ(model.title(), session->selectedTag()->name);
    EXPECT_TRUE(model.showsFinish());
    // For a strict session the hold button replaces the give-up button, so the two shows-flags are
    // opposite.
    EXPECT_TRUE(model.showsHold()) << "a strict session gives up only by holding";
    EXPECT_FALSE(model.showsGiveUp());
}

TEST_F(FocusActivityOnSession, ButtonsDriveTheSession)
{
    session->plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false);
    EXPECT_TRUE(model.showsCancel()) << "the first seconds are free to cancel";
    // Cancel is used while still in the free window, right after planting.
    model.cancel();
    EXPECT_FALSE(session->running());
    EXPECT_FALSE(session->lastRecord()) << "a free cancel leaves no record";

    session->plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false);
    // Two minutes in, so the cancel window has passed and Pause is offered.
    advance(120);
    ASSERT_TRUE(model.showsPause());
    model.pause();
    EXPECT_TRUE(session->pausedRemaining().has_value());
    EXPECT_TRUE(model.paused());
    model.resume();
    EXPECT_FALSE(session->pausedRemaining().has_value());
    // After resuming, the session keeps its used pause, so Pause is no longer offered.
    EXPECT_FALSE(model.showsPause()) << "the one pause is used";

    // stopNeedsConfirm holds for this session, so the first giveUp only arms and the second stops
    // and records the gaveUp outcome.
    model.giveUp();
    EXPECT_TRUE(model.armed());
    EXPECT_TRUE(session->running()) << "the first tap only arms";
    model.giveUp();
    EXPECT_FALSE(session->running());
    ASSERT_TRUE(session->lastRecord());
    EXPECT_EQ(session->lastRecord()->outcome, FocusOutcome::gaveUp);

    session->startBreak(5);
    EXPECT_EQ(session->phase(), FocusSession::Phase::shortBreak);
    // Skipping a short break returns the session to idle.
    model.skip();
    EXPECT_EQ(session->phase(), FocusSession::Phase::idle);
}

// A breath lasts 10 s times factor: the first 40% breathes in and the rest breathes out. Scale
// runs 0.7 to 1.0 on a smoothstep x²(3−2x) curve.
TEST(FocusRules, BreathingFollowsTheClock)
{
    struct Row {
        const char* name;
        double t;
        double factor;
        bool reduced;
        double scale;
        bool inhaling;
    };
    // Worked slowed rows: factor 1.6 gives a 16 s cycle with a 6.4 s inhale. At 1606, 6/6.4 =
    // 0.9375 of the way in. At 1606.5 it is 0.1 s into a 9.6 s exhale, 0.1/9.6 = 0.0625/6.
    const Row rows[] = {
        {"start of a breath", 1000, 1, false, 0.7, true},
        {"half-way in", 1002, 1, false, 0.85, true},
        {"the turn", 1004, 1, false, 1.0, false},
        {"half-way out", 1007, 1, false, 0.85, false},
        {"just before the next", 1009.999, 1, false, 0.7, false},
        {"slowed to 1.6: still breathing in at 6 s", 1600 + 6.0, 1.6, false,
         0.7 + 0.3 * (0.9375 * 0.9375 * (3 - 2 * 0.9375)), true},
        {"slowed to 1.6: out from 6.4 s", 1600 + 6.5, 1.6, false,
         1 - 0.3 * (0.0625 / 6) * (0.0625 / 6) * (3 - 2 * 0.0625 / 6), false},
        {"reduced, breathing in", 1003.5, 1, true, 0.85, true},
        {"reduced, breathing out", 1004.2, 1, true, 0.85, false},
        {"before 2001 (negative seconds)", -8, 1, false, 0.85, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FocusRules::Breath b = FocusRules::breathing(row.t, row.factor, row.reduced);
        EXPECT_NEAR(b.scale, row.scale, 1e-3);
        EXPECT_EQ(b.inhaling, row.inhaling);
    }
}

// now starts at 1000 and is what the box reads as its time. A linear 200 ms release curve makes
// the drain easy to check: a full box empties in 0.2 s.
class HoldBoxTest : public ::testing::Test {
protected:
    double now = 1000;
    corvel::test::ManualDelays delays;
    HoldBox box;
    // A spring-free release of 0.2 s, so the course is easy to check.
    void SetUp() override
    {
        box.setTime([this] { return now; }, &delays);
        MotionCurve linear;
        linear.duration = 200;
        linear.easing = QEasingCurve(QEasingCurve::Linear);
        box.setReleaseCurve(linear);
    }
    // Moves the time, fires any due delays, then lets the box recompute its progress, in that
    // order.
    void advance(double seconds)
    {
        now += seconds;
        delays.advance(seconds);
        box.advance();
    }
};

// Holding for 2 s fills progress as elapsed/2: 0.5 s gives 0.25, 1.5 s gives 0.75. held fires
// exactly at 2.0 s, not at 1.99 s.
TEST_F(HoldBoxTest, HoldingFillsLinearlyAndConfirmsAtTheEnd)
{
    QSignalSpy held(&box, &HoldBox::held);
    box.begin(2);
    EXPECT_TRUE(box.holding());
    EXPECT_EQ(box.progress(), 0);
    advance(0.5);
    EXPECT_NEAR(box.progress(), 0.25, 1e-9);
    advance(1.0);
    EXPECT_NEAR(box.progress(), 0.75, 1e-9);
    EXPECT_EQ(held.count(), 0);
    advance(0.49);
    EXPECT_EQ(held.count(), 0) << "not a moment early";
    advance(0.01);
    EXPECT_EQ(held.count(), 1);
    EXPECT_EQ(box.progress(), 1);
    // Released from full, the linear curve drains 1 → 0.5 after 0.1 s and reaches 0 by 0.2 s.
    // Further time does not fire held again.
    box.release();
    advance(0.1);
    EXPECT_NEAR(box.progress(), 0.5, 1e-9);
    advance(0.2);
    EXPECT_EQ(box.progress(), 0);
    advance(5);
    EXPECT_EQ(held.count(), 1) << "once";
}

TEST_F(HoldBoxTest, ReleasingEarlyEmptiesAndConfirmsNothing)
{
    QSignalSpy held(&box, &HoldBox::held);
    box.begin(2);
    advance(1.5);
    EXPECT_NEAR(box.progress(), 0.75, 1e-9);
    // The release drains from the current level over the same 0.2 s: from 0.75, half-way is 0.375.
    box.release();
    EXPECT_FALSE(box.holding());
    advance(0.1);
    EXPECT_NEAR(box.progress(), 0.375, 1e-9) << "springs back from where it was";
    advance(1);
    EXPECT_EQ(box.progress(), 0);
    EXPECT_EQ(held.count(), 0);

    // A new press starts again from empty, whatever was left.
    box.begin(2);
    advance(1.9);
    box.release();
    advance(0.05);
    // A new press resets progress to 0 even mid-drain, and held needs the full 2 s of the new
    // press.
    box.begin(2);
    EXPECT_EQ(box.progress(), 0);
    advance(2);
    EXPECT_EQ(held.count(), 1) << "the full time of the new press";
}

TEST_F(HoldBoxTest, SnappyReleaseNeverGoesBelowEmpty)
{
    // This box keeps its own release curve, not the linear one, so it may move differently; its
    // progress is sampled every 1/60 s for one second.
    HoldBox springy;
    springy.setTime([this] { return now; }, &delays);
    springy.begin(1);
    now += 1;
    delays.advance(1);
    springy.release();
    // Starting at 1 means any dip below zero during the release would show up in lowest.
    double lowest = 1;
    for (int i = 0; i < 60; ++i) {
        now += 1.0 / 60;
        springy.advance();
        lowest = std::min(lowest, springy.progress());
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(springy.progress(), 0);
}

// Meeting rules, in a time zone with daylight saving and a fixed locale.
class MeetingRulesTest : public ::testing::Test {
protected:
    // Berlin time gives a day with a daylight-saving jump. tzset makes the C library reread TZ so
    // local conversions follow it.
    void SetUp() override
    {
        previous = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void TearDown() override
    {
        qputenv("TZ", previous);
        tzset();
    }
    // Holds the prior TZ value restored in TearDown.
    QByteArray previous;
    // An ISO string with no offset is read as local time in the TZ set by SetUp, then turned into
    // milliseconds since the epoch.
    static CalendarNext::TimePoint at(const char* local)
    {
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(local), Qt::ISODate);
        return CalendarNext::TimePoint(std::chrono::milliseconds(t.toMSecsSinceEpoch()));
    }
    // Events use their title as the id too, so titles must differ within a test.
    static CalendarNext::Event event(const char* title, CalendarNext::TimePoint start,
                                     CalendarNext::TimePoint end)
    {
        CalendarNext::Event e;
        e.id = QString::fromLatin1(title);
        e.title = QString::fromLatin1(title);
        e.start = start;
        e.end = end;
        e.color = Palette::plum();
        return e;
    }
};

// minutesUntil rounds a part minute up: 250 s gives 5, 301 s gives 6, 61 s gives 2. At 60 s or
// less the countdown is "in 1m" and urgent, zero or past is "Now", and an hour stays in minutes
// ("in 60m").
TEST_F(MeetingRulesTest, CountdownAcrossMinutesAndHours)
{
    const auto start = at("2026-03-29T10:00:00");
    struct Row {
        const char* name;
        std::chrono::seconds before;
        const char* text;
        bool urgent;
    };
    const Row rows[] = {
        {"4 min 10 s ahead", 250s, "in 5m", false},
        {"exactly 5 min", 300s, "in 5m", false},
        {"5 min and a second", 301s, "in 6m", false},
        {"61 s ahead", 61s, "in 2m", false},
        {"60 s ahead: the last minute", 60s, "in 1m", true},
        {"50 s ahead", 50s, "in 1m", true},
        {"one second ahead", 1s, "in 1m", true},
        {"at the start", 0s, "Now", true},
        {"started 3 minutes ago", -180s, "Now", true},
        {"an hour ahead", 3600s, "in 60m", false},
        {"an hour and a second", 3601s, "in 61m", false},
        {"two and a half hours", 9000s, "in 150m", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const long long m = MeetingRules::minutesUntil(start, start - row.before);
        EXPECT_EQ(MeetingRules::countdown(m, QLocale::c()), QString::fromUtf8(row.text));
        EXPECT_EQ(MeetingRules::urgent(m), row.urgent);
    }
}

// A meeting that started 3 minutes ago is still picked over later ones, but not one 6 minutes in.
// Meetings already ended are never picked. With nothing left in the calendar the passed-in next
// event is returned, and without one the result is empty.
TEST_F(MeetingRulesTest, PickPrefersTheSoonMeetingThenTheNextToStart)
{
    const auto now = at("2026-03-29T10:00:00");
    CalendarNext calendar;
    const auto started3 = event("Started 3 min ago", now - 3min, now + 27min);
    const auto started6 = event("Started 6 min ago", now - 6min, now + 24min);
    const auto later = event("Later", now + 45min, now + 60min);
    const auto ended = event("Ended", now - 60min, now - 30min);
    const auto next = event("Tomorrow", now + 24h, now + 25h);

    calendar.setEvents({started3, later});
    EXPECT_EQ(MeetingRules::pick(calendar, next, now)->title, QStringLiteral("Started 3 min ago"))
        << "still soon";
    calendar.setEvents({started6, later});
    EXPECT_EQ(MeetingRules::pick(calendar, next, now)->title, QStringLiteral("Later"))
        << "no longer soon: the next to start";
    calendar.setEvents({ended, started6});
    EXPECT_EQ(MeetingRules::pick(calendar, next, now)->title, QStringLiteral("Tomorrow"))
        << "nothing left today: the next";
    // The calendar still holds only the ended and no-longer-soon events, so with no next event
    // nothing is picked.
    EXPECT_EQ(MeetingRules::pick(calendar, std::nullopt, now), std::nullopt);
}

// Times follow the locale's short clock with no seconds or date: German and C give "09:30", US
// English gives "9:30" with "AM".
TEST_F(MeetingRulesTest, RangeInTheLocalesClockWithoutADate)
{
    const auto e = event("Sync", at("2026-03-29T09:30:00"), at("2026-03-29T10:00:00"));
    EXPECT_EQ(MeetingRules::range(e, QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("09:30 to 10:00"));
    EXPECT_EQ(MeetingRules::range(e, QLocale::c()), QStringLiteral("09:30 to 10:00")) << "no seconds";
    const QString english = MeetingRules::range(e, QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_TRUE(english.startsWith(QLatin1String("9:30"))) << english.toStdString();
    EXPECT_TRUE(english.contains(QLatin1String("AM"))) << english.toStdString();
    EXPECT_FALSE(english.contains(QLatin1String("2026")));
    // Across the night the clocks went forward: local times, not UTC.
    const auto night = event("Night", at("2026-03-29T01:30:00"), at("2026-03-29T03:30:00"));
    EXPECT_EQ(MeetingRules::range(night, QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("01:30 to 03:30"));
}

// Web links need a host, and the scheme is matched case-insensitively. The listed meeting-app
// schemes are accepted, and file, script, data, remote-shell and share schemes, bare paths and
// empty links are refused.
TEST(MeetingRules, OnlyWebAndMeetingAppLinksMayOpen)
{
    struct Row {
        const char* link;
        bool joinable;
    };
    const Row rows[] = {
        {"https://meet.example/abc-defg", true},
        {"http://intranet.example/room", true},
        {"HTTPS://MEET.EXAMPLE/X", true},
        {"zoommtg://zoom.us/join?confno=123", true},
        {"zoomus://zoom.us/join?confno=123", true},
        {"msteams:/l/meetup-join/19%3ameeting", true},
        {"webex://meet/room", true},
        {"skype:echo123?call", true},
        {"https:///no-host", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,hi", false},
        {"ssh://host", false},
        {"smb://share/file", false},
        {"/usr/bin/xterm", false},
        {"", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.link);
        EXPECT_EQ(CalendarNext::joinable(QUrl(QString::fromLatin1(row.link))), row.joinable);
    }
}

// A desktop file in a data folder's "applications".
void writeApp(const QString& dataDir, const QString& id, const QString& body)
{
    // A fatal ASSERT inside this void helper returns only from the helper; the calling test keeps
    // going.
    QDir().mkpath(dataDir + "/applications");
    QFile file(dataDir + "/applications/" + id);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body.toUtf8());
}

void writeList(const QString& path, const QString& body)
{
    // Creates the list's parent folder first, since config folders may not exist yet in the
    // temporary tree.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(body.toUtf8());
}

// handler takes the config folders and the data folders in search order and returns the desktop
// file's full path, or an empty string when nothing is found.
TEST(DesktopCalendar, DefaultHandlerByTheXdgRules)
{
    corvel::test::TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    const QString config = root + "/config";
    const QString userData = root + "/data";
    const QString systemData = root + "/usr";
    const QString entry = "[Desktop Entry]\nType=Application\nName=Cal\nExec=true\nMimeType=text/calendar;\n";
    // Both applications declare text/calendar. With no default list the expected pick is Agenda,
    // the second one written.
    writeApp(systemData, "org.example.Calendar.desktop", entry);
    writeApp(systemData, "org.example.Agenda.desktop", entry);
    const QStringList configs{config};
    const QStringList datas{userData, systemData};

    // No default named: the first application that says it opens calendar files.
    EXPECT_EQ(DesktopCalendar::handler(configs, datas),
              systemData + "/applications/org.example.Agenda.desktop");

    // The system's default list...
    writeList(systemData + "/applications/mimeapps.list",
              "[Default Applications]\ntext/calendar=org.example.Calendar.desktop\n");
    // The default list is looked up in the data folder's applications directory as well as in the
    // config folders.
    EXPECT_EQ(DesktopCalendar::handler(configs, datas),
              systemData + "/applications/org.example.Calendar.desktop");
    // ...gives way to the user's, whose first installed entry wins.
    writeList(config + "/mimeapps.list",
              "[Added Associations]\ntext/calendar=org.example.Calendar.desktop;\n"
              "[Default Applications]\ntext/calendar=missing.desktop;org.example.Agenda.desktop;\n");
    // The user's config list outranks the system's. missing.desktop is skipped because it is not
    // installed, and the Added Associations entry does not beat the Default Applications one.
    EXPECT_EQ(DesktopCalendar::handler(configs, datas),
              systemData + "/applications/org.example.Agenda.desktop");

    // Ids with a path are not desktop ids.
    writeList(config + "/mimeapps.list", "[Default Applications]\ntext/calendar=../../evil.desktop\n");
    // A value with path parts is rejected, and the lookup falls back to the system's default list.
    EXPECT_EQ(DesktopCalendar::handler(configs, datas),
              systemData + "/applications/org.example.Calendar.desktop");

    // Nothing installed at all.
    EXPECT_EQ(DesktopCalendar::handler({root + "/none"}, {root + "/none"}), QString());
}

// Sets environment variables for one test and puts the old values back.
class EnvironmentGuard {
public:
    // Saves the old value, or nullopt when unset, before overwriting. The name pointer is stored
    // as-is, so it must outlive the guard; string literals do.
    void set(const char* name, const QString& value)
    {
        m_saved.emplace_back(name,
                             qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        qputenv(name, value.toUtf8());
    }
    ~EnvironmentGuard()
    {
        // Restores newest first, so a name set twice ends with the value it had before the first
        // set.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                qputenv(it->first, *it->second);
            else
                qunsetenv(it->first);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

// open launches through the gio tool, so the test is skipped where gio is missing. All four XDG
// variables point into the temporary tree so the host's own applications are not seen.
TEST(DesktopCalendar, OpensTheHandlerItFinds)
{
    if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty())
        GTEST_SKIP() << "gio (libglib2.0-bin) is not installed";
    corvel::test::TempDir dir;
    const QString root = QString::fromStdString(dir.path().string());
    // Declared after the temporary folder, so the environment is restored before the folder is
    // removed.
    EnvironmentGuard env;
    env.set("XDG_CONFIG_HOME", root + "/config");
    env.set("XDG_CONFIG_DIRS", root + "/etc");
    env.set("XDG_DATA_HOME", root + "/data");
    env.set("XDG_DATA_DIRS", root + "/usr");
    EXPECT_FALSE(DesktopCalendar::open()) << "no calendar application";

    const QString marker = root + "/opened";
    // Exec touches a marker file, which shows that the application really ran.
    writeApp(root + "/usr", "org.example.Calendar.desktop",
             "[Desktop Entry]\nType=Application\nName=Cal\nExec=touch " + marker +
                 "\nMimeType=text/calendar;\n");
    ASSERT_TRUE(DesktopCalendar::open());
    // The launch does not finish before open returns, so the marker is polled for up to 100×50 ms,
    // about 5 s.
    for (int i = 0; i < 100 && !QFileInfo::exists(marker); ++i)
        QTest::qWait(50);
    EXPECT_TRUE(QFileInfo::exists(marker)) << "the calendar application ran";
}

} // namespace

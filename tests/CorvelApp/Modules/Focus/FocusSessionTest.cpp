// The session machine driven by scripts of user actions and the passing of
// time on a hand-driven clock. Each row is a script, the words its callbacks
// and probes wrote, and the records it left.
#include "FocusHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace corvel::test;
using Phase = FocusSession::Phase;

namespace {

// One row of the table: steps is fed to run(), log is compared with everything the harness noted,
// and records with recordsText() of the book. Scripts that test the early-bird or midnight rules
// override start.
struct Script {
    const char* name;
    const char* steps;
    const char* log;     // the callbacks (until "mute") and probes, in order
    const char* records; // "outcome focused coins stage" per record, ";"-separated
    // Seeds the harness clock, so every wait, jump and sleep is counted from this instant.
    FocusSession::TimePoint start = est(2024, 3, 5, 9, 0);
};

// Renders the book so a whole list of records compares as one string. For example, a completed
// record of 1500 focused seconds with 9 coins and stage 4 gives "completed 1500s 9c s4". An empty
// book gives "", which is what the rows that record nothing expect.
std::string recordsText(const FocusBook& book)
{
    std::string out;
    for (const FocusRecord& r : book.records) {
        // The separator goes only between records, so a single record has no trailing "; ".
        if (!out.empty())
            out += "; ";
        out += std::string(rawValue(r.outcome)) + " " + std::to_string(r.focusedSeconds) + "s " +
               std::to_string(r.coins) + "c s" + std::to_string(r.finalStage);
    }
    return out;
}

// Runs one script: words separated by ";", each an action or a probe with an optional number.
void run(FocusHarness& h, const std::string& steps)
{
    // Bound once: no step relaunches the session, so the same object serves the whole script.
    FocusSession& s = *h.session;
    std::stringstream in(steps);
    std::string step;
    // Steps are split on ';' only; the leading space of each step is skipped by the >> below. A
    // trailing or empty step leaves op empty, and the final branch ignores it.
    while (std::getline(in, step, ';')) {
        std::stringstream words(step);
        std::string op;
        // Steps without a number read as 0. hasNumber keeps "break" (no length given, nullopt)
        // apart from "break 0"; for example, "break 15" passes 15.
        double n = 0;
        words >> op;
        const bool hasNumber = bool(words >> n);
        // Minutes are truncated with int(n). A refused plant is noted as "plant:false", which is
        // how the row that plants while a session runs sees the refusal.
        const auto plantTimer = [&](std::optional<TaskRef> task) {
            if (!s.plant(int(n), FocusMode::timer, std::nullopt, TreeSpecies::oak, std::move(task), false,
                         false))
                h.note("plant:false");
        };
        if (op == "plant") {
            plantTimer(std::nullopt);
        } else if (op == "task") {
            plantTimer(TaskRef::reminder(QStringLiteral("x-apple-reminder://1")));
        } else if (op == "stopwatch") {
            // A stopwatch ignores any number in the step and always passes 25. Its result is not
            // noted.
            s.plant(25, FocusMode::stopwatch, std::nullopt, TreeSpecies::oak, std::nullopt, false, false);
        } else if (op == "wait") {
            h.wait(n);
        } else if (op == "jump") {
            h.jump(n);
        } else if (op == "sleep") {
            h.sleep(n);
        } else if (op == "pause") {
            s.togglePause();
        } else if (op == "resume") {
            s.resume();
        } else if (op == "stop") {
            s.stop();
        } else if (op == "cancel") {
            // Only cancel's result is logged, because whether the free-cancel window was still
            // open is the thing the window rows check.
            h.note(s.cancel() ? "cancel:true" : "cancel:false");
        } else if (op == "giveUp") {
            s.giveUp();
        } else if (op == "interrupt") {
            s.endInterrupted();
        } else if (op == "skip") {
            s.skip();
        } else if (op == "finish") {
            s.finishStopwatch();
        } else if (op == "break") {
            s.startBreak(hasNumber ? std::optional<int>(int(n)) : std::nullopt);
        } else if (op == "autoBreak") {
            s.updatePrefs([](FocusPrefs& p) { p.autoBreak = true; });
        } else if (op == "longBreak") {
            s.setLongBreakMinutes(int(n));
        } else if (op == "recount") {
            s.recount();
        } else if (op == "mute") {
            // Clearing the callbacks keeps recorded:, ended: and phaseEnd: words out of the log
            // from here on. Long scripts then compare only their probes.
            s.onPhaseEnd = nullptr;
            s.onRecorded = nullptr;
            s.onFocusEnded = nullptr;
            s.onTaskFocus = nullptr;
        } else if (op == "phase") {
            h.note("phase:" + FocusHarness::phaseName(s.phase()));
        } else if (op == "left") {
            // Rounded to the nearest second, so a remaining time such as 1399.6 prints as 1400.
            h.note("left:" + std::to_string(std::lround(s.remaining(h.now()))));
        } else if (op == "paused") {
            // A session that is not running reports false rather than dereferencing an empty
            // running().
            h.note(std::string("paused:") + (s.running() && s.running()->pausedAt ? "true" : "false"));
        } else if (op == "canPause") {
            h.note(std::string("canPause:") + (s.canPause() ? "true" : "false"));
        } else if (op == "needsResume") {
            h.note(std::string("needsResume:") + (s.needsResume() ? "true" : "false"));
        } else if (op == "today") {
            h.note("today:" + std::to_string(s.sessionsToday()) + "/" + std::to_string(s.minutesToday()));
        } else if (!op.empty()) {
            // FAIL() returns from run(), so a misspelled step stops the script at once and is
            // reported against the row's trace.
            FAIL() << "unknown step " << op;
        }
    }
}

} // namespace

// Each row runs in its own harness, with a fresh clock, log and directory, so no script sees
// another's state.
TEST(FocusSessionMachine, Scripts)
{
    // Worked example for "a longer user pause counts only five minutes": 1400 s remain at the
    // pause. Of the 1200 s jumped, only 300 count as pause, and the other 900 count as focus, so
    // 1400 - 900 = 500 remain. For "plant 5" the log says recorded:10 with 600 s, since a planted
    // timer is raised to ten minutes.
    const Script scripts[] = {
        {"a timer completes at its planned end", "plant 25; wait 1499; phase; wait 1; phase",
         "phase:focus recorded:25 ended:completed+firstTree phaseEnd:focus phase:idle",
         "completed 1500s 9c s4"},
        {"the shortest planted timer is ten minutes", "plant 5; wait 599; phase; wait 1",
         "phase:focus recorded:10 ended:completed+firstTree phaseEnd:focus", "completed 600s 3c s3"},
        {"the longest is three hours", "plant 240; left", "left:10800", ""},
        {"one pause, resumed by hand, moves the end",
         "plant 25; wait 100; pause; left; wait 60; pause; wait 1399; phase; wait 1",
         "left:1400 phase:focus recorded:25 ended:completed+firstTree phaseEnd:focus",
         "completed 1500s 9c s4"},
        {"the user pause is taken once",
         "plant 25; wait 100; pause; wait 10; pause; wait 10; pause; canPause; left",
         "canPause:false left:1390", ""},
        {"a user pause resumes by itself after five minutes",
         "plant 25; wait 100; pause; wait 299; paused; wait 1; paused; wait 1400; phase",
         "paused:true paused:false recorded:25 ended:completed+firstTree phaseEnd:focus phase:idle",
         "completed 1500s 9c s4"},
        {"a longer user pause counts only five minutes", "plant 25; wait 100; pause; jump 1200; pause; left",
         "left:500", ""},
        {"stopping a timer past the window gives it up", "plant 25; wait 750; stop",
         "recorded:12 ended:gaveUp", "gaveUp 750s 0c s2"},
        {"stopping inside the free-cancel window leaves nothing", "plant 25; wait 9; stop; phase",
         "phase:idle", ""},
        {"the free-cancel window closes at ten focused seconds", "plant 25; wait 10; cancel; phase",
         "cancel:false phase:focus", ""},
        {"a pause keeps the window open", "plant 25; wait 5; pause; wait 200; cancel; phase",
         "cancel:true phase:idle", ""},
        {"an interrupted session keeps its time but no coins", "plant 25; wait 300; interrupt",
         "recorded:5 ended:interrupted", "interrupted 300s 0c s0"},
        {"a stopwatch stopped before ten minutes is interrupted", "stopwatch; wait 599; stop",
         "recorded:9 ended:interrupted", "interrupted 599s 0c s0"},
        {"a stopwatch finished from ten minutes completes", "stopwatch; wait 600; finish",
         "recorded:10 ended:completed+firstTree phaseEnd:focus", "completed 600s 3c s0"},
        {"a stopwatch completes by itself at three hours", "stopwatch; wait 10799; phase; wait 1",
         "phase:focus recorded:180 ended:completed+firstTree+longHaul phaseEnd:focus",
         "completed 10800s 65c s5"},
        {"skip leaves a timer alone", "plant 25; wait 700; skip; phase", "phase:focus", ""},
        {"skip ends a stopwatch", "stopwatch; wait 500; skip", "recorded:8 ended:interrupted",
         "interrupted 500s 0c s0"},
        {"a linked task hears its seconds after the minutes", "task 25; wait 1500",
         "recorded:25 task:1500 ended:completed+firstTree phaseEnd:focus", "completed 1500s 9c s4"},
        {"under a minute: no minutes, but the task still hears", "task 25; wait 30; giveUp",
         "task:30 ended:gaveUp", "gaveUp 30s 0c s0"},
        {"a session before eight is an early bird's", "plant 25; wait 1500",
         "recorded:25 ended:completed+firstTree+earlyBird phaseEnd:focus", "completed 1500s 9c s4",
         est(2024, 3, 5, 7, 30)},
        {"a break runs out", "break; phase; left; wait 300; phase",
         "phase:shortBreak left:300 phaseEnd:shortBreak phase:idle", ""},
        {"a paused break keeps its time",
         "break; wait 60; pause; left; wait 600; pause; wait 239; phase; wait 1",
         "left:240 phase:shortBreak phaseEnd:shortBreak", ""},
        {"skipping or planting ends a break without its callback",
         "break; wait 60; skip; phase; break; plant 25; phase", "phase:idle phase:focus", ""},
        {"planting while a session runs changes nothing", "plant 25; wait 60; plant 50; left",
         "plant:false left:1440", ""},
        {"every fourth completed session is followed by a long break",
         "mute; autoBreak; plant 25; wait 1500; phase; wait 300; plant 25; wait 1500; phase; wait 300; "
         "plant 25; wait 1500; phase; wait 300; plant 25; wait 1500; phase; left",
         "phase:shortBreak phase:shortBreak phase:shortBreak phase:longBreak left:900",
         "completed 1500s 9c s4; completed 1500s 9c s4; completed 1500s 9c s4; completed 1500s 9c s4"},
        {"fifteen minutes is a long break when long breaks last fifteen", "break 15; phase",
         "phase:longBreak", ""},
        {"and a short one when they last twenty", "longBreak 20; break 15; phase", "phase:shortBreak", ""},
        {"sleep across the end pauses and asks",
         "plant 25; wait 600; sleep 3600; needsResume; paused; left; resume; wait 900",
         "prompt:sleep needsResume:true paused:true left:900 recorded:25 ended:completed+firstTree "
         "phaseEnd:focus",
         "completed 1500s 9c s4"},
        {"a sleep over two hours interrupts at the wake", "plant 25; wait 600; sleep 7201",
         "recorded:10 ended:interrupted", "interrupted 600s 0c s1"},
        {"an unanswered sleep pause ends at its limit",
         "plant 25; wait 600; sleep 60; wait 7140; paused; wait 2",
         "prompt:sleep paused:true recorded:10 ended:interrupted", "interrupted 600s 0c s1"},
        {"a break slept through keeps the time it had", "break; wait 120; sleep 3600; left; phase; wait 180",
         "left:180 phase:shortBreak phaseEnd:shortBreak", ""},
        {"a user pause slept through waits for the user",
         "plant 25; wait 100; pause; wait 50; sleep 60; wait 400; paused", "prompt:sleep paused:true", ""},
        {"a session across midnight counts for the new day", "plant 25; today; wait 1500; today",
         "today:0/0 recorded:25 ended:completed+firstTree phaseEnd:focus today:1/25", "completed 1500s 9c s4",
         est(2024, 3, 5, 23, 50)},
        {"the day's counts start again after midnight",
         "mute; plant 25; wait 1500; today; wait 4000; recount; today", "today:1/25 today:0/0",
         "completed 1500s 9c s4", est(2024, 3, 5, 22, 30)},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        // The script's start becomes the harness clock, so the est() starts at 07:30 or 23:50
        // decide the early-bird and new-day rows.
        FocusHarness h(script.start);
        h.launch();
        run(h, script.steps);
        // The whole log is compared as one string, so the order of callbacks and probes matters as
        // much as their presence.
        EXPECT_EQ(h.log, script.log);
        EXPECT_EQ(recordsText(h.session->book()), script.records);
    }
}

// The book's coins, badges and day counters are checked directly, not through the script log.
TEST(FocusSessionMachine, BadgesAndCoinsAddUpInTheBook)
{
    FocusHarness h;
    FocusSession& s = h.launch();
    s.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false);
    h.wait(1500);
    ASSERT_EQ(s.book().records.size(), 1u);
    const FocusRecord& record = s.book().records[0];
    EXPECT_EQ(s.book().coins, 9 + 10); // the session's coins and the first tree's badge
    ASSERT_EQ(s.book().achievements.count(QStringLiteral("firstTree")), 1u);
    // The badge is stamped with the end of the record that earned it.
    EXPECT_EQ(s.book().achievements.at(QStringLiteral("firstTree")), record.end);
    // lastRecord() returns the record just appended.
    EXPECT_EQ(s.lastRecord(), record);
    EXPECT_EQ(s.sessionsToday(), 1);
    EXPECT_EQ(s.minutesToday(), 25);

    // Given-up time counts toward neither the coins nor the tree count.
    s.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false);
    // 700 s is past the ten-second window, so giveUp() records a given-up session instead of
    // discarding it.
    h.wait(700);
    s.giveUp();
    EXPECT_EQ(s.book().coins, 19);
    EXPECT_EQ(s.sessionsToday(), 1);
    // Given-up time still adds to today's minutes: 700 s adds 11 minutes, so the minutes are
    // truncated (700 / 60 = 11.67).
    EXPECT_EQ(s.minutesToday(), 25 + 11);
}

// endDate and pausedRemaining are exclusive. A running timer has an end date and no paused
// remainder; a paused one has the reverse.
TEST(FocusSessionMachine, PublishedFieldsFollowTheSession)
{
    FocusHarness h;
    FocusSession& s = h.launch();
    const auto start = h.now();
    s.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false);
    EXPECT_EQ(s.phase(), Phase::focus);
    EXPECT_EQ(s.endDate(), start + std::chrono::seconds(1500));
    EXPECT_EQ(s.pausedRemaining(), std::nullopt);

    h.wait(100);
    s.togglePause();
    EXPECT_EQ(s.endDate(), std::nullopt);
    // 1500 planned seconds minus 100 focused seconds leaves 1400 frozen while paused.
    EXPECT_EQ(s.pausedRemaining(), 1400.0);
    EXPECT_FALSE(s.needsResume()); // a user pause is not a question for the user

    // Resuming before giveUp() leaves nothing paused when the stopwatch is planted next.
    s.togglePause();
    s.giveUp();
    s.plant(25, FocusMode::stopwatch, std::nullopt, TreeSpecies::oak, std::nullopt, false, false);
    // A stopwatch has no planned end, so it never has an end date.
    EXPECT_EQ(s.endDate(), std::nullopt);
    s.togglePause();
    // For a stopwatch, both the paused remainder and remaining() are 0.
    EXPECT_EQ(s.pausedRemaining(), 0.0);
    EXPECT_EQ(s.remaining(h.now()), 0.0);
}

// Idle, inside the window, past the window and stopwatch are checked in turn. Only a timer with at
// least ten focused seconds asks for confirmation.
TEST(FocusSessionMachine, ConfirmationIsNeededOnlyForATimerPastItsWindow)
{
    FocusHarness h;
    FocusSession& s = h.launch();
    EXPECT_FALSE(s.stopNeedsConfirm());
    s.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false);
    h.wait(9);
    EXPECT_FALSE(s.stopNeedsConfirm());
    // The window closes at exactly 10 focused seconds: 9 s needs no confirmation, 10 s does.
    h.wait(1);
    EXPECT_TRUE(s.stopNeedsConfirm());
    s.giveUp();
    s.plant(25, FocusMode::stopwatch, std::nullopt, TreeSpecies::oak, std::nullopt, false, false);
    // A stopwatch never needs confirmation, even 5000 s in.
    h.wait(5000);
    EXPECT_FALSE(s.stopNeedsConfirm());
}

// A 60-minute plant is expected to end as a full tree; the stages in between depend on elapsed
// time.
TEST(FocusSessionMachine, ProgressAndStageGrowWithTime)
{
    FocusHarness h;
    FocusSession& s = h.launch();
    s.plant(60, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false);
    EXPECT_EQ(s.finalStage(), PlantStage::fullTree);
    h.wait(1800);
    // 1800 of the 3600 planned seconds gives a progress of exactly 0.5.
    EXPECT_DOUBLE_EQ(s.progress(h.now()), 0.5);
    EXPECT_EQ(s.stage(h.now()), PlantStage::seedling);
    // At 3582 s, 18 s before the end, the stage has moved past seedling to youngTree.
    h.wait(1782);
    EXPECT_EQ(s.stage(h.now()), PlantStage::youngTree);
}

// A species that cannot be chosen yet is replaced by species 0. The tag and species the user picks
// are kept in the book's prefs for later plants.
TEST(FocusSessionMachine, LockedSpeciesPlantOakAndTheSettingsRememberTagAndTree)
{
    FocusHarness h;
    FocusSession& s = h.launch();
    s.plant(25, FocusMode::timer, QStringLiteral("code"), TreeSpecies::golden, std::nullopt, false, false);
    EXPECT_EQ(s.running()->species, 0);
    EXPECT_EQ(s.book().prefs.lastTagID, QStringLiteral("code"));
    EXPECT_EQ(s.selectedTag()->name, QStringLiteral("Code"));
    s.giveUp();

    // With the longest streak stubbed at 7, birch is planted as asked (species 2) and saved to
    // prefs.
    s.longestStreak = [] { return std::int64_t(7); };
    s.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::birch, std::nullopt, false, false);
    EXPECT_EQ(s.running()->species, 2);
    // No tag was passed, so the tag saved by the first plant is reused.
    EXPECT_EQ(s.running()->tagID, QStringLiteral("code")); // the last tag
    EXPECT_EQ(s.book().prefs.species, 2);
}

// Playback follows the session: on while focus runs, off when paused or when the phase moves on to
// a break.
TEST(FocusSessionMachine, TheAmbientSoundPlaysOnlyWhileFocusRuns)
{
    FocusHarness h;
    FocusSession& s = h.launch();
    s.setSound(AmbientSound::rain);
    s.setVolume(0.8);
    // Clears the call list so that the setup calls above are not counted.
    h.ambient->calls.clear();
    s.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false);
    EXPECT_EQ(h.ambient->playing, AmbientSound::rain);
    EXPECT_EQ(h.ambient->volume, 0.8);
    s.togglePause();
    EXPECT_EQ(h.ambient->playing, std::nullopt);
    s.togglePause();
    EXPECT_EQ(h.ambient->playing, AmbientSound::rain);
    s.setSound(AmbientSound::off);
    // syncAmbient() is called after each setSound here; the next test checks that a change is
    // heard without it.
    s.syncAmbient();
    EXPECT_EQ(h.ambient->playing, std::nullopt);
    s.setSound(AmbientSound::wind);
    s.syncAmbient();
    EXPECT_EQ(h.ambient->playing, AmbientSound::wind);
    // autoBreak makes the completed focus go straight into a short break, and the break must be
    // silent.
    s.updatePrefs([](FocusPrefs& p) { p.autoBreak = true; });
    h.wait(1500);
    EXPECT_EQ(s.phase(), Phase::shortBreak);
    EXPECT_EQ(h.ambient->playing, std::nullopt);
}

// Each sound, volume or prefs edit reaches the player straight away, with no syncAmbient() call.
TEST(FocusSessionMachine, AChangedSoundOrVolumeIsHeardAtOnce)
{
    FocusHarness h;
    FocusSession& s = h.launch();
    s.setSound(AmbientSound::rain);
    s.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false);
    ASSERT_EQ(h.ambient->playing, AmbientSound::rain);

    // Each edit during the session, with no other change of the session after it.
    s.setSound(AmbientSound::wind);
    EXPECT_EQ(h.ambient->playing, AmbientSound::wind);
    s.setVolume(0.3);
    EXPECT_EQ(h.ambient->playing, AmbientSound::wind);
    EXPECT_EQ(h.ambient->volume, 0.3);
    // A sound set through prefs by its stored name reaches the player as the matching
    // AmbientSound.
    s.updatePrefs([](FocusPrefs& p) { p.sound = QStringLiteral("pink"); });
    EXPECT_EQ(h.ambient->playing, AmbientSound::pink);
    s.setSound(AmbientSound::off);
    EXPECT_EQ(h.ambient->playing, std::nullopt);

    // A paused session stays silent whatever is chosen; an edit that changes
    // neither sound nor volume asks nothing of the player.
    s.setSound(AmbientSound::brown);
    // Paused before switching to rain, so the choice is stored but not played.
    s.togglePause();
    s.setSound(AmbientSound::rain);
    EXPECT_EQ(h.ambient->playing, std::nullopt);
    // Clears the call list so the check below sees only calls made by setFocusMinutes.
    h.ambient->calls.clear();
    s.setFocusMinutes(40);
    EXPECT_TRUE(h.ambient->calls.empty());
}

// Reminders are minutes of the local day: 540 is 09:00 and 720 is 12:00. dueReminder(previous
// check, now) returns a reminder passed since the previous check, or nullopt.
TEST(FocusSessionMachine, DueRemindersComeOncePerDay)
{
    FocusHarness h(est(2024, 3, 5, 8, 59));
    FocusSession& s = h.launch();
    s.setReminders({540, 720});
    const auto at = [](int hour, int minute, int second) {
        return est(2024, 3, 5, hour, minute) + std::chrono::seconds(second);
    };
    EXPECT_EQ(s.dueReminder(at(8, 59, 45), at(9, 0, 30)), 540);
    // 09:00 was already passed at the previous check (09:00:30), so it is not due again.
    EXPECT_EQ(s.dueReminder(at(9, 0, 30), at(9, 0, 45)), std::nullopt);
    // An hour-long gap between checks still catches 12:00, at 12:00:05.
    EXPECT_EQ(s.dueReminder(at(11, 0, 0), at(12, 0, 5)), 720);
    // A check the day before counts as minute -1, so a reminder at midnight is due.
    s.setReminders({0});
    EXPECT_EQ(s.dueReminder(est(2024, 3, 4, 23, 59), est(2024, 3, 5, 0, 0) + std::chrono::seconds(10)), 0);
    // Regression: minutes were counted from midnight, so on the day clocks go
    // forward a 09:00 reminder came at 10:00, and on the day they go back at 08:00.
    s.setReminders({540});
    // On the day clocks go forward, the 09:00 reminder comes at 09:00 daylight time.
    EXPECT_EQ(s.dueReminder(edt(2024, 3, 10, 8, 59) + std::chrono::seconds(45), edt(2024, 3, 10, 9, 0)), 540);
    // On the day clocks go back, 08:00 standard time is not mistaken for 09:00.
    EXPECT_EQ(s.dueReminder(est(2024, 11, 3, 7, 59), est(2024, 11, 3, 8, 0) + std::chrono::seconds(30)),
              std::nullopt);
    EXPECT_EQ(s.dueReminder(est(2024, 11, 3, 8, 59), est(2024, 11, 3, 9, 0)), 540);
    // The repeated hour of the autumn change does not bring a reminder back.
    s.setReminders({90});
    // The first 01:30, on daylight time, brings the reminder.
    EXPECT_EQ(s.dueReminder(edt(2024, 11, 3, 1, 29), edt(2024, 11, 3, 1, 30)), 90);
    EXPECT_EQ(s.dueReminder(edt(2024, 11, 3, 1, 59), est(2024, 11, 3, 1, 30)), std::nullopt);
    s.setReminders({540});
    // A session planted while the reminder is due suppresses it within the same window that
    // returned 540 earlier.
    s.plant(25, FocusMode::timer, std::nullopt, TreeSpecies::oak, std::nullopt, false, false);
    EXPECT_EQ(s.dueReminder(at(8, 59, 45), at(9, 0, 30)), std::nullopt);
    h.wait(1500);
    EXPECT_EQ(s.dueReminder(at(8, 59, 45), at(9, 0, 30)), std::nullopt); // a tree grew today
}

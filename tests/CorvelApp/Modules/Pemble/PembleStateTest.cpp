// The assistant persona on a clock and delays the test drives, a fake starter
// and a fake hot-key layer, with its files in a scratch folder: schedules and
// their skips, the countdown, runs and refusals, hot keys, the activity log
// and the agent's context.
#include "Modules/Pemble/PembleState.h"
#include "Base/QueuedWrites.h"

#include "Base/Defaults.h"
#include "ManualDelays.h"
#include "Modules/Pemble/PembleSettings.h"
#include "TempDir.h"
#include "TextFiles.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fstream>

using corvel::Calendar;
using corvel::SysTime;
using corvel::test::ManualDelays;
using corvel::test::TempDir;
using Kind = RunDecision::Kind;
using Source = ActivityEntry::Source;

namespace {

// Builds the New York calendar with an en_US locale that every test reads times through; the
// result of make is used unchecked, so the zone name must be one the calendar accepts.
Calendar stateNewYork()
{
    return *Calendar::make("America/New_York", "en_US");
}

// Parses local wall-clock text in New York, so each time in these tests is a New York time and not
// UTC; the format must match exactly, since the parsed value is used unchecked.
SysTime stateAt(const char* text)
{
    return *stateNewYork().parse(text, "yyyy-MM-dd HH:mm:ss");
}

// Each call draws a fresh random id, so routines with the same name stay distinct; the default
// goal is non-blank, which the tests need for a routine that can run.
Routine routineNamed(const char* name, const char* goal = "Do the thing.")
{
    Routine routine;
    routine.id = QUuid::createUuid();
    routine.name = QString::fromUtf8(name);
    routine.goal = QString::fromUtf8(goal);
    return routine;
}

// Links the schedule to its routine by id only; the tests always pass a created time a day or more
// before the 9:00 runs they drive.
Schedule dailyAt(const Routine& routine, int hour, int minute, SysTime created)
{
    Schedule schedule;
    schedule.id = QUuid::createUuid();
    schedule.routineID = routine.id;
    schedule.kind = Schedule::Kind::daily;
    schedule.hour = hour;
    schedule.minute = minute;
    schedule.created = created;
    return schedule;
}

// A hot-key layer that grabs every key and presses them on the test's word.
class FakeHotKeys final : public HotKeys {
public:
    // Calls the base layer's pressed as a real key press would, so the test decides when a key
    // fires.
    void press(quint32 id) { pressed(id); }
    // Keys held now, by id; the hot-key test reads ids 100 and 102 from here and expects it empty
    // after sign-out.
    std::map<quint32, QKeyCombination> grabbed;
    // Every id handed to ungrab, in order, kept even after grabbed forgets it.
    std::vector<quint32> released;

protected:
    // Never fails: it returns ok, and a second grab of the same id replaces the first key.
    qint32 grab(quint32 id, QKeyCombination key) override
    {
        grabbed[id] = key;
        return ok;
    }
    void ungrab(quint32 id) override
    {
        grabbed.erase(id);
        released.push_back(id);
    }
};

// Each test builds its own rig, so the settings, folder and clock start fresh. make() wires the
// persona's callbacks to the fields below by capturing this, so flipping a field changes what the
// persona sees on its next check. persona is declared last, so it is destroyed before the fields
// its callbacks read.
struct PersonaRig {
    TempDir dir;
    // Defaults are kept in memory; settings is declared after them because it is built on them.
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    PembleSettings settings{*defaults};
    // Delays fire only when the test advances this queue, never on their own.
    ManualDelays delays;
    // Wall time at delay time zero, two minutes before the 9:00 schedules the tests use.
    SysTime base = stateAt("2026-03-02 08:58:00"); // a Monday
    std::chrono::seconds jump{0};             // the machine slept
    bool signedIn = true;
    bool locked = false;
    bool busy = false;
    bool accepts = true;
    // Empty means the credit count is unknown; only the activity-log test sets it.
    std::optional<int> credits;
    QList<AppPermission> missing;
    // Goals the starter accepted, in the order they started.
    QStringList started;
    std::unique_ptr<PembleState> persona;

    // The persona's folder, to be looked at: every save asked for so far
    // (they are made off the GUI thread) is on disk first.
    std::filesystem::path folder() const
    {
        QueuedWrites::waitForAll();
        return dir / "pemble";
    }

    // Must run before make(), since the persona loads its book when it is built; saveBook's result
    // is treated as an error that must be empty.
    void writeBook(const std::vector<Routine>& routines, const std::vector<Schedule>& schedules)
    {
        PembleStore store(folder());
        ASSERT_FALSE(store.saveBook(RoutineBook{routines, schedules}));
    }

    // Wall time is base plus jump plus the delay queue's elapsed seconds. For example, with jump 0
    // and 125.0 s elapsed, 08:58:00 becomes 09:00:05.
    SysTime now() const
    {
        return base + jump +
               std::chrono::duration_cast<std::chrono::system_clock::duration>(
                   std::chrono::duration<double>(delays.now()));
    }

    // Replaces any earlier persona, destroying it, and builds a new one from the same folder.
    // autoStart defaults to false, so tests drive it through begin() or tick() themselves.
    PembleState& make(bool autoStart = false)
    {
        PembleState::Setup setup;
        setup.signedIn = [this] { return signedIn; };
        setup.creditsLeft = [this] { return credits; };
        setup.autoStart = autoStart;
        setup.delays = &delays;
        setup.now = [this] { return now(); };
        setup.calendar = stateNewYork();
        // folder() first waits for queued saves, so a persona made a second time reads what the
        // first one saved.
        persona = std::make_unique<PembleState>(settings, PembleStore(folder()), setup);
        persona->isLocked = [this] { return locked; };
        persona->isBusy = [this] { return busy; };
        persona->missingPermissions = [this] { return missing; };
        // As the voice state does: a started goal is reported back as a task.
        persona->starter = [this](const QString& goal) {
            if (!accepts)
                return false;
            started.push_back(goal);
            persona->beginTask(goal);
            return true;
        };
        return *persona;
    }

    // Moves the clock (and the delays) to `time`.
    void advanceTo(const char* time)
    {
        // Advances the delays by the gap to `time`, so every delay due on the way fires in order.
        // From 08:58:00 with jump 0, going to 09:04:00 advances 360 s.
        delays.advance(std::chrono::duration<double>(stateAt(time) - now()).count());
    }
    void setClock(const char* time)
    {
        // Changes only jump, so no delay fires, as when the machine wakes from sleep; the gap is
        // cut to whole seconds.
        jump += std::chrono::duration_cast<std::chrono::seconds>(stateAt(time) - now());
    }
};

// Each row sets the wall clock with setClock, applies its conditions, then makes a single pass.
// The schedule is due at 9:00 and has a 600 s grace: 09:10:00 is shown, while 09:10:01 is skipped.
// "handled" means lastFired holds the pass time.
TEST(PembleState, APassOverTheSchedules)
{
    struct Row {
        const char* name;
        const char* pass;
        bool locked = false;
        bool busy = false;
        QList<AppPermission> missing = {};
        bool paused = false;
        bool invalidRoutine = false;
        bool signedOut = false;
        // Expected:
        bool shown = false;
        bool handled = false;
        const char* logged = nullptr;
    };
    // Locked, busy and signed-out rows set neither lastFired nor a log entry, so a later pass can
    // still try them.
    const Row rows[] = {
        {.name = "due and 600 s late still runs",
         .pass = "2026-03-02 09:10:00",
         .shown = true,
         .handled = true},
        {.name = "601 s late is skipped as asleep",
         .pass = "2026-03-02 09:10:01",
         .handled = true,
         .logged = "Skipped: the computer was asleep or Quelby was closed at 9:00 AM."},
        {.name = "not yet due", .pass = "2026-03-02 08:59:59"},
        {.name = "locked: tried again later", .pass = "2026-03-02 09:01:00", .locked = true},
        {.name = "busy: tried again later", .pass = "2026-03-02 09:01:00", .busy = true},
        {.name = "permissions off",
         .pass = "2026-03-02 09:01:00",
         .missing = {AppPermission::screenRecording, AppPermission::accessibility},
         .handled = true,
         .logged = "Skipped: Screen Recording and Accessibility is off."},
        {.name = "paused schedules are passed over unlogged",
         .pass = "2026-03-02 09:01:00",
         .paused = true,
         .handled = true},
        {.name = "a schedule whose routine has no goal",
         .pass = "2026-03-02 09:01:00",
         .invalidRoutine = true,
         .handled = true},
        {.name = "signed out: nothing", .pass = "2026-03-02 09:01:00", .signedOut = true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PersonaRig rig;
        // A goal of one space counts as blank, which makes the routine one that cannot run.
        const Routine routine = routineNamed("Morning", row.invalidRoutine ? " " : "Do the thing.");
        const Schedule schedule = dailyAt(routine, 9, 0, stateAt("2026-03-01 12:00:00"));
        rig.writeBook({routine}, {schedule});
        PembleState& persona = rig.make();
        // The clock is moved before the conditions are set; that order is harmless because tick()
        // reads every condition when it runs.
        rig.setClock(row.pass);
        rig.locked = row.locked;
        rig.busy = row.busy;
        rig.missing = row.missing;
        rig.signedIn = !row.signedOut;
        // Paused is set on the shared settings after make(), so the pass has to read it then
        // rather than at construction.
        rig.settings.setSchedulesPaused(row.paused);
        persona.tick();

        EXPECT_EQ(persona.hasPending(), row.shown);
        if (row.shown) {
            EXPECT_EQ(persona.pending()->scheduleID, schedule.id);
            // The countdown lasts 15 s from the pass that shows the run.
            EXPECT_EQ(persona.pending()->deadline, rig.now() + std::chrono::seconds(15));
        }
        ASSERT_EQ(persona.schedules().size(), 1u);
        // Compares the optional with the pass time, so it is true only when the pass stamped this
        // schedule.
        EXPECT_EQ(persona.schedules()[0].lastFired == rig.now(), row.handled);
        EXPECT_EQ(persona.schedules()[0].lastFired.has_value(), row.handled);
        if (row.logged) {
            ASSERT_EQ(persona.activity().size(), 1u);
            const ActivityEntry& entry = persona.activity()[0];
            EXPECT_EQ(entry.summary, QString::fromUtf8(row.logged));
            EXPECT_EQ(entry.goal, QStringLiteral("Routine: Morning"));
            EXPECT_EQ(entry.source, Source::schedule);
            EXPECT_FALSE(entry.success);
            EXPECT_EQ(entry.steps, 0);
        } else {
            EXPECT_TRUE(persona.activity().empty());
        }
        EXPECT_TRUE(rig.started.isEmpty()) << "a pass only shows a run; the countdown starts it";
    }
}

// The schedule is created well before many missed 9:00 runs. The clock jumps to noon, and the
// first pass must fold all of them into one skip. The second tick proves that no further entry
// appears.
TEST(PembleState, AMissedDayGivesOneEntryAndTheNextRunIsAfterThePass)
{
    PersonaRig rig;
    const Routine routine = routineNamed("Morning");
    rig.writeBook({routine}, {dailyAt(routine, 9, 0, stateAt("2026-02-20 12:00:00"))});
    PembleState& persona = rig.make();
    rig.setClock("2026-03-02 12:00:00"); // days after the first due run
    persona.tick();
    persona.tick();
    ASSERT_EQ(persona.activity().size(), 1u);
    EXPECT_EQ(persona.activity()[0].summary,
              QStringLiteral("Skipped: the computer was asleep or Quelby was closed at 9:00 AM."));
    // The next run is counted from the pass at noon, so it is the following day's 9:00, not any of
    // the missed ones.
    EXPECT_EQ(persona.schedules()[0].nextRun(*persona.schedules()[0].lastFired, stateNewYork()),
              stateAt("2026-03-03 09:00:00"));
}

// begin() starts the periodic passes. While the screen is locked, due runs are put off with no
// entry. The routine's goal is padded with spaces, and it must reach the starter trimmed.
TEST(PembleState, ALockedScreenDefersTheRunUntilItUnlocks)
{
    PersonaRig rig;
    const Routine routine = routineNamed("Morning", "  Open the calendar.  ");
    rig.writeBook({routine}, {dailyAt(routine, 9, 0, stateAt("2026-03-01 12:00:00"))});
    rig.locked = true;
    PembleState& persona = rig.make();
    persona.begin();
    EXPECT_TRUE(persona.ticking());
    // The clock moves from 08:58:00 to 09:04:00, which is 360 s of passes that each find the
    // screen locked.
    rig.advanceTo("2026-03-02 09:04:00"); // passes every 10 s while locked
    EXPECT_FALSE(persona.hasPending());
    EXPECT_TRUE(persona.activity().empty()) << "a locked screen at the due time logs nothing";
    rig.locked = false;
    // The next pass, 10 s on, finds the screen unlocked and shows the run, even though it is now 4
    // minutes late.
    rig.delays.advance(10);
    ASSERT_TRUE(persona.hasPending());
    // At 14 s into the 15 s countdown, nothing has started yet.
    rig.delays.advance(14);
    EXPECT_TRUE(rig.started.isEmpty());
    rig.delays.advance(1);
    EXPECT_FALSE(persona.hasPending());
    EXPECT_EQ(rig.started, QStringList{QStringLiteral("Open the calendar.")});
    // The entry takes its goal from the routine's name, not the goal text, and keeps the schedule
    // as its source.
    persona.endTask(QStringLiteral("Your day is open."), true, 3);
    ASSERT_EQ(persona.activity().size(), 1u);
    EXPECT_EQ(persona.activity()[0].goal, QStringLiteral("Routine: Morning"));
    EXPECT_EQ(persona.activity()[0].source, Source::schedule);
    EXPECT_TRUE(persona.activity()[0].success);
    EXPECT_EQ(persona.activity()[0].steps, 3);
}

// Each row shows a run at 09:00:30, 30 s late and within the grace. The row then changes
// conditions during the countdown, and advancing 15 s ends it. A refusal by the starter is logged
// the same as a busy assistant.
TEST(PembleState, TheCountdownsEnd)
{
    struct Row {
        const char* name;
        bool locked = false;
        QList<AppPermission> missing = {};
        bool busy = false;
        bool refuses = false;
        bool signedOut = false;
        const char* logged = nullptr; // nullptr: started (or, signed out, nothing)
    };
    const Row rows[] = {
        {.name = "started"},
        {.name = "locked when it ends", .locked = true, .logged = "Skipped: the computer was locked."},
        {.name = "a permission went off",
         .missing = {AppPermission::accessibility},
         .logged = "Skipped: Accessibility is off."},
        {.name = "the assistant got busy",
         .busy = true,
         .logged = "Skipped: Pemble was busy with something else."},
        {.name = "the starter refused",
         .refuses = true,
         .logged = "Skipped: Pemble was busy with something else."},
        {.name = "signed out: dropped without an entry", .signedOut = true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PersonaRig rig;
        const Routine routine = routineNamed("Morning");
        rig.writeBook({routine}, {dailyAt(routine, 9, 0, stateAt("2026-03-01 12:00:00"))});
        PembleState& persona = rig.make();
        rig.setClock("2026-03-02 09:00:30");
        persona.tick();
        ASSERT_TRUE(persona.hasPending());
        rig.locked = row.locked;
        rig.missing = row.missing;
        rig.busy = row.busy;
        rig.accepts = !row.refuses;
        // Signing out during the countdown drops the run with no entry.
        rig.signedIn = !row.signedOut;
        rig.delays.advance(15);
        EXPECT_FALSE(persona.hasPending());
        // A run starts only when nothing is logged and the user is still signed in.
        const bool runs = !row.logged && !row.signedOut;
        EXPECT_EQ(rig.started.size(), runs ? 1 : 0);
        if (row.logged) {
            ASSERT_EQ(persona.activity().size(), 1u);
            EXPECT_EQ(persona.activity()[0].summary, QString::fromUtf8(row.logged));
            EXPECT_FALSE(persona.activity()[0].success) << "a refusal is never a successful run";
        } else {
            EXPECT_TRUE(persona.activity().empty());
        }
    }
}

// Both schedules fall due at 9:00. The passes run every 10 s from 08:59:55, so the first is shown
// at 09:00:05. The second waits for the first's countdown, and by 50 s both have had their 15 s
// countdowns and started in list order.
TEST(PembleState, TwoSchedulesDueTogetherRunOneAfterTheOther)
{
    PersonaRig rig;
    const Routine first = routineNamed("First", "first goal");
    const Routine second = routineNamed("Second", "second goal");
    rig.writeBook({first, second}, {dailyAt(first, 9, 0, stateAt("2026-03-01 12:00:00")),
                                    dailyAt(second, 9, 0, stateAt("2026-03-01 12:00:00"))});
    PembleState& persona = rig.make();
    rig.setClock("2026-03-02 08:59:55");
    persona.begin();
    rig.delays.advance(10); // 09:00:05: the first is shown
    ASSERT_TRUE(persona.hasPending());
    EXPECT_EQ(persona.pending()->routine.name, QStringLiteral("First"));
    rig.delays.advance(10); // a pass while waiting considers nothing new
    EXPECT_EQ(persona.pending()->routine.name, QStringLiteral("First"));
    rig.delays.advance(30);
    EXPECT_EQ(rig.started, (QStringList{QStringLiteral("first goal"), QStringLiteral("second goal")}));
}

// A once schedule ignores the hour and minute given by dailyAt and uses onceDate. Showing it turns
// enabled off.
TEST(PembleState, AOnceScheduleRunsOnce)
{
    PersonaRig rig;
    const Routine routine = routineNamed("Once");
    Schedule once = dailyAt(routine, 0, 0, stateAt("2026-03-01 12:00:00"));
    once.kind = Schedule::Kind::once;
    once.onceDate = stateAt("2026-03-02 09:00:00");
    rig.writeBook({routine}, {once});
    PembleState& persona = rig.make();
    rig.setClock("2026-03-02 09:00:10");
    persona.tick();
    ASSERT_TRUE(persona.hasPending());
    EXPECT_FALSE(persona.schedules()[0].enabled);
    rig.delays.advance(15);
    persona.tick();
    EXPECT_FALSE(persona.hasPending());
    // Saved as handled: a new start does not run it again.
    PembleState& again = rig.make();
    rig.setClock("2026-03-03 09:00:10");
    again.tick();
    EXPECT_FALSE(again.hasPending());
    EXPECT_EQ(rig.started.size(), 1);
}

// Each row calls runRoutine with an id and a source, then checks the decision it returns. The
// starter is called only when the decision is started. A locked screen stops a schedule but not a
// hot key. A missing permission carries the list in the order it was reported.
TEST(PembleState, RunDecisions)
{
    struct Row {
        const char* name;
        const char* routine; // nullptr: an unknown identifier
        Source source;
        bool signedOut = false;
        bool locked = false;
        QList<AppPermission> missing = {};
        bool busy = false;
        bool refuses = false;
        RunDecision decision;
    };
    const Row rows[] = {
        {.name = "from the palette",
         .routine = "Good",
         .source = Source::routine,
         .decision = {Kind::started, {}}},
        {.name = "signed out",
         .routine = "Good",
         .source = Source::hotkey,
         .signedOut = true,
         .decision = {Kind::signedOut, {}}},
        {.name = "unknown routine",
         .routine = nullptr,
         .source = Source::routine,
         .decision = {Kind::nothingToRun, {}}},
        {.name = "a routine without a goal",
         .routine = "Blank",
         .source = Source::routine,
         .decision = {Kind::nothingToRun, {}}},
        {.name = "a schedule at a locked screen",
         .routine = "Good",
         .source = Source::schedule,
         .locked = true,
         .decision = {Kind::locked, {}}},
        {.name = "a hot key at a locked screen runs",
         .routine = "Good",
         .source = Source::hotkey,
         .locked = true,
         .decision = {Kind::started, {}}},
        {.name = "a schedule without permissions",
         .routine = "Good",
         .source = Source::schedule,
         .missing = {AppPermission::screenRecording, AppPermission::accessibility},
         .decision = {Kind::permissionsOff, {AppPermission::screenRecording, AppPermission::accessibility}}},
        {.name = "busy",
         .routine = "Good",
         .source = Source::routine,
         .busy = true,
         .decision = {Kind::busy, {}}},
        {.name = "the starter refused",
         .routine = "Good",
         .source = Source::hotkey,
         .refuses = true,
         .decision = {Kind::busy, {}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PersonaRig rig;
        const Routine good = routineNamed("Good", "  Tidy up.  ");
        const Routine blank = routineNamed("Blank", "   ");
        rig.writeBook({good, blank}, {});
        PembleState& persona = rig.make();
        rig.signedIn = !row.signedOut;
        rig.locked = row.locked;
        rig.missing = row.missing;
        rig.busy = row.busy;
        rig.accepts = !row.refuses;
        // A null routine draws a fresh id that matches neither routine.
        const QUuid id = !row.routine                                  ? QUuid::createUuid()
                         : QString::fromUtf8(row.routine) == good.name ? good.id
                                                                       : blank.id;
        EXPECT_EQ(persona.runRoutine(id, row.source), row.decision);
        EXPECT_EQ(rig.started.isEmpty(), row.decision.kind != Kind::started);
        if (row.decision.kind == Kind::started) {
            // The padded goal reaches the starter with its spaces trimmed.
            EXPECT_EQ(rig.started.front(), QStringLiteral("Tidy up."));
            persona.endTask(QStringLiteral("Tidied."), true, 2);
            ASSERT_EQ(persona.activity().size(), 1u);
            EXPECT_EQ(persona.activity()[0].goal, QStringLiteral("Routine: Good"));
            EXPECT_EQ(persona.activity()[0].source, row.source);
        }
        // After a refusal, the label for the next run is cleared, while the source set for it
        // stays hotkey.
        if (row.refuses) {
            EXPECT_FALSE(persona.nextLabel()) << "a refused run leaves no label behind";
            EXPECT_EQ(persona.nextSource(), Source::hotkey);
        }
    }
}

TEST(PembleState, AGoalOfSpacesStartsNothing)
{
    PersonaRig rig;
    PembleState& persona = rig.make();
    // A goal of only whitespace is refused before the starter is called.
    EXPECT_EQ(persona.run(QStringLiteral("  \n "), Source::typed, std::nullopt).kind, Kind::nothingToRun);
    EXPECT_TRUE(rig.started.isEmpty());
}

TEST(PembleState, TheActivityLog)
{
    PersonaRig rig;
    PembleState& persona = rig.make();
    // endTask without a beginTask logs nothing.
    persona.endTask(QStringLiteral("Nothing began."), true, 1);
    EXPECT_TRUE(persona.activity().empty()) << "no task began";

    rig.credits = 10;
    // setNext applies to one task: beginTask uses it, and the next source goes back to voice.
    persona.setNext(Source::typed, std::nullopt);
    persona.beginTask(QStringLiteral("  ") + QString(250, QLatin1Char('g')));
    EXPECT_EQ(persona.nextSource(), Source::voice) << "the next run starts afresh";
    rig.credits = 7;
    // Credits fall from 10 to 7, so 3 are spent. The goal is cut to 200 characters and the summary
    // to 300. The negative step count is logged as 0.
    persona.endTask(QString(400, QLatin1Char('s')), false, -2);
    ASSERT_EQ(persona.activity().size(), 1u);
    const ActivityEntry& entry = persona.activity()[0];
    EXPECT_EQ(entry.goal.size(), 200);
    EXPECT_EQ(entry.summary.size(), 300);
    EXPECT_EQ(entry.steps, 0);
    EXPECT_EQ(entry.credits, 3);
    EXPECT_EQ(entry.source, Source::typed);
    EXPECT_FALSE(entry.success);

    // Credits that grew are no spending; the 201st entry pushes out the oldest.
    for (int i = 0; i < 200; ++i) {
        rig.delays.advance(1);
        rig.credits = 7 + i;
        persona.beginTask(QStringLiteral("run %1").arg(i));
        rig.credits = 8 + i;
        persona.endTask(QStringLiteral("ok"), true, 1);
    }
    ASSERT_EQ(persona.activity().size(), 200u);
    EXPECT_EQ(persona.activity().front().goal, QStringLiteral("run 199"));
    EXPECT_EQ(persona.activity().back().goal, QStringLiteral("run 0"));
    // Credits rose during each run, so no spending is recorded.
    EXPECT_FALSE(persona.activity().front().credits);
    // Kept in the file.
    EXPECT_EQ(PembleStore(rig.folder()).loadActivity().value, persona.activity());
}

TEST(PembleState, FilesOnStart)
{
    {
        SCOPED_TRACE("a first start writes the starting routines");
        PersonaRig rig;
        PembleState& persona = rig.make();
        EXPECT_EQ(persona.routines(), Routine::templates());
        EXPECT_TRUE(persona.storageNote().isEmpty());
        // An empty folder gives the template routines with no note, and they are saved as a
        // readable book.
        EXPECT_EQ(PembleStore(rig.folder()).loadBook().status, LoadStatus::ok);
    }
    {
        SCOPED_TRACE("a legacy list is rewritten in the envelope, and kept once as it was");
        PersonaRig rig;
        std::filesystem::create_directories(rig.folder());
        // A bare array with no version envelope and no ids.
        const std::string legacy = R"([{"name": "Tea", "goal": "Make tea."}])";
        std::ofstream(rig.folder() / "routines.json") << legacy;
        PembleState& persona = rig.make();
        ASSERT_EQ(persona.routines().size(), 1u);
        const auto reread = PembleStore(rig.folder()).loadBook();
        EXPECT_EQ(reread.status, LoadStatus::ok);
        // The id given on load is the one saved, so a later load does not make another.
        EXPECT_EQ(reread.value.routines, persona.routines()) << "the new identifier is kept";
        EXPECT_EQ(corvel::test::read(rig.folder() / "routines.legacy.json"), legacy);
    }
    {
        SCOPED_TRACE("newer files are kept read-only and never written over");
        PersonaRig rig;
        std::filesystem::create_directories(rig.folder());
        // A version 2 envelope is newer than the persona reads. All three files become read-only,
        // the templates are used in memory, and the note names only routines.json.
        const std::string newer = R"({"version": 2, "payload": {"routines": [], "more": true}})";
        for (const char* name : {"routines.json", "memory.json", "activity.json"})
            std::ofstream(rig.folder() / name) << newer;
        PembleState& persona = rig.make();
        EXPECT_EQ(persona.routines(), Routine::templates());
        EXPECT_EQ(persona.readOnly(), (QSet<QString>{QStringLiteral("routines"), QStringLiteral("memory"),
                                                     QStringLiteral("activity")}));
        EXPECT_EQ(
            persona.storageNote(),
            QStringLiteral(
                "routines.json was made by a newer Quelby, so it is kept as it is and not changed here."));
        persona.beginTask(QStringLiteral("goal"));
        persona.endTask(QStringLiteral("done"), true, 1);
        // Activity is still logged in memory, but the file on disk stays as it was.
        EXPECT_EQ(persona.activity().size(), 1u) << "kept in memory";
        for (const char* name : {"routines.json", "memory.json", "activity.json"})
            EXPECT_EQ(corvel::test::read(rig.folder() / name), newer) << name;
    }
    {
        SCOPED_TRACE("a routines file that is there but cannot be read is kept, and said so truthfully");
        PersonaRig rig;
        // A folder with the file's name cannot be read as a file. It is marked read-only and left
        // in place.
        std::filesystem::create_directories(rig.folder() / "routines.json");
        PembleState& persona = rig.make();
        EXPECT_EQ(persona.routines(), Routine::templates());
        EXPECT_TRUE(persona.readOnly().contains(QStringLiteral("routines")));
        EXPECT_EQ(
            persona.storageNote(),
            QStringLiteral("routines.json could not be read, so it is kept as it is and not changed here."));
        EXPECT_TRUE(std::filesystem::is_directory(rig.folder() / "routines.json"));
    }
    {
        SCOPED_TRACE("a damaged routines file is set aside and the starting routines come back");
        PersonaRig rig;
        std::filesystem::create_directories(rig.folder());
        // Text that is not JSON is set aside rather than held read-only, so later saves may write
        // a new file.
        std::ofstream(rig.folder() / "routines.json") << "{ not json";
        PembleState& persona = rig.make();
        EXPECT_EQ(persona.routines(), Routine::templates());
        EXPECT_TRUE(persona.readOnly().isEmpty());
        EXPECT_EQ(
            persona.storageNote(),
            QStringLiteral(
                "routines.json could not be read. It was set aside and the starting routines are back."));
    }
}

// Hot-key ids are 100 plus the routine's list position. First, at position 0, gets 100, and Third,
// at position 2, gets 102. None has no key, and Lower's lower-case "a" is not registered.
// hotkeyMaker must be set before begin(), which is when keys are grabbed.
TEST(PembleState, RoutineHotKeysFollowListPositions)
{
    PersonaRig rig;
    FakeHotKeys keys;
    Routine first = routineNamed("First", "first goal");
    first.hotkey = RoutineHotkey{RoutineHotkey::Mods::controlOption, QStringLiteral("A")};
    Routine none = routineNamed("None");
    Routine third = routineNamed("Third", "third goal");
    third.hotkey = RoutineHotkey{RoutineHotkey::Mods::commandControl, QStringLiteral("7")};
    Routine lower = routineNamed("Lower");
    lower.hotkey = RoutineHotkey{RoutineHotkey::Mods::controlOptionShift, QStringLiteral("a")};
    rig.writeBook({first, none, third, lower}, {});
    PembleState& persona = rig.make();
    persona.hotkeyMaker = PembleState::hotKeysMaker(keys);
    persona.begin();

    ASSERT_EQ(keys.grabbed.size(), 2u) << "a lower-case key has no code and is not registered";
    EXPECT_EQ(keys.grabbed.at(100), QKeyCombination(Qt::ControlModifier | Qt::AltModifier, Qt::Key_A));
    EXPECT_EQ(keys.grabbed.at(102), QKeyCombination(Qt::ControlModifier | Qt::MetaModifier, Qt::Key_7));
    EXPECT_EQ(persona.hotKeyRoutines().size(), 2u);

    // Pressing 102 queues the run. Only processEvents lets it reach the starter.
    keys.press(102);
    EXPECT_TRUE(rig.started.isEmpty()) << "the run starts on a later turn, not inside the key handling";
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.started, QStringList{QStringLiteral("third goal")});
    persona.endTask(QStringLiteral("done"), true, 1);
    EXPECT_EQ(persona.activity()[0].source, Source::hotkey);

    // Signing out stops the persona and releases the keys.
    rig.signedIn = false;
    // Signing out ends the persona, so every key is let go and the passes stop.
    persona.accountChanged();
    EXPECT_TRUE(keys.grabbed.empty());
    EXPECT_FALSE(persona.ticking());
    persona.begin();
    EXPECT_TRUE(keys.grabbed.empty()) << "nothing starts while signed out";
    rig.signedIn = true;
    // Signing back in does not restart a persona built without autoStart.
    persona.accountChanged();
    EXPECT_TRUE(keys.grabbed.empty()) << "a persona that does not start by itself waits for begin()";
    persona.begin();
    EXPECT_EQ(keys.grabbed.size(), 2u);
}

// With autoStart, a persona made while signed out stays idle until accountChanged sees a sign-in.
// end() stops it and leaves no delay queued.
TEST(PembleState, StartingByItself)
{
    PersonaRig rig;
    rig.signedIn = false;
    PembleState& persona = rig.make(true);
    EXPECT_FALSE(persona.ticking());
    rig.signedIn = true;
    persona.accountChanged();
    EXPECT_TRUE(persona.ticking());
    persona.end();
    EXPECT_FALSE(persona.ticking());
    EXPECT_EQ(rig.delays.pending(), 0);
}

TEST(PembleState, RoutinesNamedInARequest)
{
    PersonaRig rig;
    PembleState& persona = rig.make();
    // With no book written, the templates are searched. "get focused" matches "Focus mode", and
    // signing out makes every lookup fail.
    ASSERT_TRUE(persona.routineFor(QStringLiteral("get focused")));
    EXPECT_EQ(persona.routineFor(QStringLiteral("get focused"))->name, QStringLiteral("Focus mode"));
    EXPECT_FALSE(persona.routineFor(QStringLiteral("the routine"))) << "filler words alone name nothing";
    rig.signedIn = false;
    EXPECT_FALSE(persona.routineFor(QStringLiteral("get focused")));
}

TEST(PembleState, TheAgentsContext)
{
    PersonaRig rig;
    std::filesystem::create_directories(rig.folder());
    // One fact of 564 units: the memory context takes 580 of the 600.
    const std::string fact(564, 'f');
    std::ofstream(rig.folder() / "memory.json")
        << R"({"version": 1, "payload": {"items": [{"id": "00000000-0000-4000-8000-000000000001", "text": ")"
        << fact << R"(", "created": "2026-03-01T10:00:00Z"}]}})";
    PembleState& persona = rig.make();
    ASSERT_EQ(persona.memory().size(), 1u);

    const QString memoryContext = QStringLiteral("About the user: ") + QString::fromStdString(fact);
    EXPECT_EQ(persona.agentContext(QStringLiteral("goal"), QStringLiteral("open mail")), memoryContext)
        << "room 600 - 580 - 19 = 1 leaves the previous request out";
    rig.settings.setMemoryEnabled(false);
    // With memory off and no previous request, the context is empty.
    EXPECT_EQ(persona.agentContext(QStringLiteral("goal"), QString()), QString());
    EXPECT_EQ(persona.agentContext(QStringLiteral("goal"), QStringLiteral("  open mail ")),
              QStringLiteral("Previous request: open mail"));
    const QString previous(700, QLatin1Char('p'));
    // A 700-character request is cut so the whole context is 600 characters.
    EXPECT_EQ(persona.agentContext(QStringLiteral("goal"), previous).size(), 600);
}

TEST(PembleState, TheWakeTestGoesThroughItsControl)
{
    PersonaRig rig;
    PembleState& persona = rig.make();
    QList<bool> control;
    persona.wakeTestControl = [&control](bool on) { control.push_back(on); };
    // A hit counted before the test starts must not carry over.
    persona.addWakeHit();
    persona.testWake(true);
    EXPECT_TRUE(persona.wakeTesting());
    EXPECT_EQ(persona.wakeHits(), 0) << "a new test counts afresh";
    persona.end();
    EXPECT_FALSE(persona.wakeTesting());
    // The control saw the test turned on by testWake and off by end(), in that order.
    EXPECT_EQ(control, (QList<bool>{true, false}));
}

} // namespace

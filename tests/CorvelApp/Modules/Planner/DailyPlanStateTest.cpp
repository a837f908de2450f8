// The daily plan: planning, the plan followed through the day (reminders seen
// completed), the planned-day badge, the prompt's bookkeeping, planning by
// voice through its hooks, and the evening review, on a hand-set clock in New
// York with the planner, the reminders (a demonstration store) and the focus
// session all real.
#include "Modules/Planner/DailyPlanState.h"
#include "Base/QueuedWrites.h"

#include "Modules/Focus/FocusSession.h"
#include "Modules/Focus/FocusStore.h"
#include "Modules/Garden/DayKey.h"
#include "Modules/Tasks/TasksState.h"
#include "Platform/EventStore.h"

#include "PlannerHarness.h"

#include <QCoreApplication>
#include <QFuture>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace corvel::test;
using namespace std::chrono_literals;
using Status = PlannerStore::Status;
using Mode = DailyPlanState::Mode;

namespace {

// Fixture that wires a real planner store, a task list backed by the demonstration reminder store,
// a focus session and the daily plan over one temporary directory; every clock lambda returns the
// shared `now`, so a test moves time just by assigning to it.
class Plan : public PlannerHarness, public ::testing::Test {
protected:
    DemoEventStore reminders;
    std::unique_ptr<PlannerStore> planner = open();
    std::unique_ptr<TasksState> tasks;
    std::unique_ptr<FocusSession> focus;
    // Declared after the planner, the tasks and the focus session it is built from, so it is
    // destroyed before any of them.
    std::unique_ptr<DailyPlanState> plan;
    // Every achievement passed to `onPlannedDay`, in the order given, so a test can count how many
    // times the planned-day badge was granted.
    std::vector<FocusAchievement> badges;

    void SetUp() override { start(); }

    // Builds a fresh task list, focus session and plan; the given records are written to
    // focus.json first so the new session reads them as its history.
    void start(std::vector<FocusRecord> records = {})
    {
        // The plan is dropped before the focus session and the task list it refers to are
        // replaced.
        plan.reset();
        focus.reset();
        TasksState::Setup setup;
        setup.store = &reminders;
        setup.clock = [this] { return now; };
        setup.calendar = [] { return newYork(); };
        tasks = std::make_unique<TasksState>(setup);
        // With no records the focus file is left as it is, so a second `start()` keeps any earlier
        // history.
        if (!records.empty()) {
            FocusBook book;
            book.records = std::move(records);
            // `save` returns a false value when it succeeded, which is what ASSERT_FALSE checks
            // here.
            ASSERT_FALSE(VersionedFile<FocusBook>(dir.path() / "focus.json").save(book));
        }
        FocusSession::Environment environment;
        environment.clock = [this] { return now; };
        environment.calendar = newYork();
        environment.store = std::make_unique<FocusStore>(dir.path(), [this] { return now; });
        // Wraps the synchronous read in an already finished future, so `waitForBook` below returns
        // with the records loaded.
        environment.readBook = [](const VersionedFile<FocusBook>& file) {
            return QtFuture::makeReadyFuture(FocusStore::readBook(file));
        };
        focus = std::make_unique<FocusSession>(std::move(environment));
        focus->waitForBook();
        makePlan();
    }

    void makePlan()
    {
        // Can be called again to make a new plan that rereads plans.json, after a test has written
        // that file directly.
        plan = std::make_unique<DailyPlanState>(*planner, *tasks, *focus,
                                                std::make_unique<PlanStore>(dir.path() / "plans.json"),
                                                [this] { return now; }, [] { return newYork(); });
        plan->onPlannedDay = [this](const FocusAchievement& badge) { badges.push_back(badge); };
        settle();
    }

    static void settle()
    {
        // A fixed five rounds of event processing to let queued notifications between the stores
        // and the plan run before the test checks anything.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Adds a planner task through the harness's `task()` builder, lets the plan react, and returns
    // the new task's id for use in references.
    QUuid addTask(QString title, std::optional<SysTime> due = std::nullopt, bool hasTime = false, int priority = 0)
    {
        PlannerStore::Task t = task(std::move(title), due, hasTime, priority);
        planner->add(t);
        settle();
        return t.id;
    }

    static StoreReminder storeReminder(QString id, QString title, SysTime due)
    {
        StoreReminder r;
        r.id = std::move(id);
        r.title = std::move(title);
        r.due = due;
        return r;
    }

    // Replaces the whole reminder list in the demonstration store; `refresh` is needed for the
    // task list, and through it the plan, to see the change.
    void showReminders(std::vector<StoreReminder> list)
    {
        reminders.setReminders(std::move(list));
        tasks->refresh();
        settle();
    }

    std::vector<TaskRef> refsOf(std::initializer_list<QUuid> ids)
    {
        std::vector<TaskRef> refs;
        for (const QUuid& id : ids)
            refs.push_back(TaskRef::planner(id));
        return refs;
    }

    // `beginPlanning` can preselect suggestions, so the picks are cleared before each ref is
    // toggled on; a ref given twice would be toggled off again.
    void commit(std::vector<TaskRef> refs)
    {
        plan->beginPlanning();
        plan->setPicks({});
        for (const TaskRef& ref : refs)
            plan->togglePick(ref);
        plan->commitPicked();
        settle();
    }

    // The file once every save asked for so far is made (they are made off the GUI thread).
    PlanBook saved()
    {
        QueuedWrites::waitForAll();
        // A missing or unreadable file gives an empty book rather than failing the test here.
        return PlanStore(dir.path() / "plans.json").load().value_or(PlanBook{});
    }
};

} // namespace

TEST_F(Plan, BeginningPicksTheFirstSuggestions)
{
    // Priorities cycle 6, 5, 4, 3, 2, 6, 5 for i = 0 to 6, so the seven candidates are not all
    // equal.
    for (int i = 0; i < 7; ++i)
        addTask(QStringLiteral("task %1").arg(i), ny(2025, 3, 7), false, 6 - i % 5);
    plan->setReviewAt(1080); // a save, so the setting below is in the file too
    PlanBook withThree = plan->book();
    withThree.prefs.maxPlanned = 3;
    // Overwrites the file with a copy of the saved book whose limit is three picks, written
    // directly rather than through the plan.
    ASSERT_FALSE(VersionedFile<PlanBook>(dir.path() / "plans.json").save(withThree));
    // The new plan reads maxPlanned 3 from the file, so planning preselects exactly the first
    // three candidates in their order.
    makePlan();
    plan->beginPlanning();
    EXPECT_EQ(plan->mode(), Mode::planning);
    ASSERT_EQ(plan->picked().size(), 3u);
    const std::vector<TodayItem> candidates = plan->candidates();
    EXPECT_EQ(plan->picked()[0], candidates[0].ref);
    EXPECT_EQ(plan->picked()[2], candidates[2].ref);
}

TEST_F(Plan, CommittingAgainKeepsWhatIsDoneFirst)
{
    const QUuid a = addTask(QStringLiteral("A"), ny(2025, 3, 7));
    const QUuid b = addTask(QStringLiteral("B"), ny(2025, 3, 7));
    // C has no due date, so it is not one of today's entries until it is picked.
    const QUuid c = addTask(QStringLiteral("C"));
    commit(refsOf({a, b}));
    EXPECT_EQ(plan->mode(), Mode::none);
    planner->toggleDone(a);
    settle();
    plan->beginPlanning();
    // A was done, so only B is preselected, while A stays in the plan.
    EXPECT_EQ(plan->picked(), refsOf({b})) << "the open entries of today's plan";
    plan->togglePick(TaskRef::planner(c));
    plan->togglePick(TaskRef::planner(a));
    plan->commitPicked();
    EXPECT_EQ(plan->todayPlan()->tasks, refsOf({a, b, c})) << "done first, then the picks, none twice";
    EXPECT_EQ(saved().plans.at("2025-03-07").tasks, refsOf({a, b, c}));
    // Progress reads as one done out of three planned: A done, B and C open.
    EXPECT_EQ(plan->progress(), (DailyPlanState::Progress{1, 3}));
}

TEST_F(Plan, ARepeatingTaskFinishedTodayCountsAsDone)
{
    PlannerStore::Task repeat = task(QStringLiteral("Stretch"), ny(2025, 3, 7, 8), true);
    repeat.recurrence = corvel::Recurrence::daily;
    planner->add(repeat);
    const QUuid other = addTask(QStringLiteral("Other"), ny(2025, 3, 7));
    commit(refsOf({repeat.id, other}));
    planner->toggleDone(repeat.id);
    settle();
    // Completing a daily task reschedules it rather than leaving it done, yet today's plan still
    // counts it as finished.
    EXPECT_EQ(planner->task(repeat.id)->status, Status::todo) << "moved on to tomorrow";
    EXPECT_TRUE(plan->isDone(TaskRef::planner(repeat.id), *plan->todayPlan()));
    plan->beginPlanning();
    EXPECT_EQ(plan->picked(), refsOf({other})) << "not offered again";
    // One entry remains, listed by its title.
    EXPECT_EQ(plan->remainingToday(), (DailyPlanState::Remaining{1, {QStringLiteral("Other")}}));
}

TEST_F(Plan, AReminderCountsOnlyWhenItsCompletionIsSeen)
{
    showReminders({storeReminder(QStringLiteral("r1"), QStringLiteral("Milk"), ny(2025, 3, 7)),
                   storeReminder(QStringLiteral("r2"), QStringLiteral("Bank"), ny(2025, 3, 7))});
    commit({TaskRef::reminder(QStringLiteral("r1")), TaskRef::reminder(QStringLiteral("r2"))});
    EXPECT_EQ(plan->todayPlan()->reminderTitles.at(QStringLiteral("r1")), QStringLiteral("Milk"));

    // r1 is deleted from its list and r2 completed there.
    StoreReminder bank = storeReminder(QStringLiteral("r2"), QStringLiteral("Bank"), ny(2025, 3, 7));
    bank.completed = true;
    // Completed five minutes before `now`, which is still within 7 March.
    bank.completedAt = now - 5min;
    showReminders({bank});
    // Only the completion that was seen is recorded; r1 disappearing from the list is not.
    EXPECT_EQ(plan->todayPlan()->doneReminders, std::vector<QString>{QStringLiteral("r2")});
    EXPECT_EQ(saved().plans.at("2025-03-07").doneReminders, std::vector<QString>{QStringLiteral("r2")});
    const std::vector<PlannedEntry> entries = plan->entries(*plan->todayPlan());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_FALSE(entries[0].done) << "gone is not done";
    EXPECT_EQ(entries[0].title, QStringLiteral("Milk")) << "the stored title";
    // No badge, since r1 is neither done nor gone from the plan.
    EXPECT_TRUE(badges.empty());
}

TEST_F(Plan, WithoutAccessNoReminderIsMarkedButPlannerTasksFinishTheDay)
{
    showReminders({storeReminder(QStringLiteral("r1"), QStringLiteral("Milk"), ny(2025, 3, 7))});
    const QUuid a = addTask(QStringLiteral("A"), ny(2025, 3, 7));
    commit({TaskRef::reminder(QStringLiteral("r1"))});
    reminders.setAccess(EventStore::Kind::reminders, StoreAccess::denied);
    tasks->refresh();
    tasks->complete(tasks->items().at(0)); // completed through the app while the lists cannot be read
    settle();
    EXPECT_FALSE(tasks->allowed());
    // With access denied, completing a reminder through the app records nothing in the plan.
    EXPECT_TRUE(plan->todayPlan()->doneReminders.empty());

    // A plan of planner tasks only still finishes the day.
    now = ny(2025, 3, 8, 9);
    commit(refsOf({a}));
    planner->toggleDone(a);
    settle();
    ASSERT_EQ(badges.size(), 1u);
    // The planned-day badge is known by the id "plannedDay".
    EXPECT_EQ(badges[0].id, QStringLiteral("plannedDay"));
}

TEST_F(Plan, TheBadgeComesOnceAndNeverForAnEmptyPlan)
{
    const QUuid a = addTask(QStringLiteral("A"), ny(2025, 3, 7));
    const QUuid b = addTask(QStringLiteral("B"), ny(2025, 3, 7));
    commit({});
    // Committing no picks creates no plan for the day at all.
    EXPECT_FALSE(plan->todayPlan()) << "nothing picked, nothing planned";
    commit(refsOf({a, b}));
    planner->toggleDone(a);
    settle();
    // Unpicking everything left must not turn the rest into a finished day.
    plan->beginPlanning();
    plan->setPicks({});
    plan->commitPicked();
    settle();
    // Committing no picks keeps the done A and also the open B.
    EXPECT_EQ(plan->todayPlan()->tasks, refsOf({a, b}));
    EXPECT_TRUE(badges.empty());

    planner->toggleDone(b);
    settle();
    // With A and B both done the whole plan is finished, and the badge is granted.
    EXPECT_EQ(badges.size(), 1u);
    planner->toggleDone(b);
    // B is undone and done again, which finishes the plan a second time.
    planner->toggleDone(b);
    settle();
    EXPECT_EQ(badges.size(), 1u) << "granted once, ever";
}

TEST_F(Plan, AddingByTyping)
{
    plan->beginPlanning();
    // A title of only spaces is refused and creates no task.
    EXPECT_FALSE(plan->addNew(QStringLiteral("   ")));
    EXPECT_EQ(planner->count(), 0);
    EXPECT_TRUE(plan->addNew(QStringLiteral("Buy milk")));
    ASSERT_EQ(planner->count(), 1);
    const PlannerStore::Task made = planner->tasks()[0];
    EXPECT_EQ(made.title, QStringLiteral("Buy milk"));
    // A typed task without a date is due today, as a date without a time.
    EXPECT_EQ(made.due, ny(2025, 3, 7));
    EXPECT_FALSE(made.hasTime);
    // The new task is added to the end of the picks.
    EXPECT_EQ(plan->picked().back(), TaskRef::planner(made.id));
    // A pick that is not due today stays among the candidates.
    ASSERT_TRUE(plan->addNew(QStringLiteral("Dentist next friday")));
    EXPECT_EQ(plan->candidates().back().title, QStringLiteral("Dentist"));
}

TEST_F(Plan, PlanningByVoiceThroughItsHooks)
{
    const QUuid a = addTask(QStringLiteral("A"), ny(2025, 3, 7));
    int started = 0, cancelled = 0;
    std::vector<DailyPlanState::VoiceItem> heard{{TaskRef::planner(a), QStringLiteral("A")},
                                                 {std::nullopt, QStringLiteral("   ")},
                                                 {std::nullopt, QStringLiteral("Call mom tomorrow")},
                                                 {TaskRef::planner(a), QStringLiteral("A again")}};
    // Voice planning runs through these three hooks, so the test counts their calls and supplies
    // what was heard, without any speech input.
    plan->voice.start = [&](DailyPlanState&) { ++started; };
    plan->voice.cancel = [&] { ++cancelled; };
    plan->voice.items = [&] { return heard; };
    // Starting voice mode calls the start hook once, with the plan itself as its argument.
    plan->beginVoice();
    EXPECT_EQ(plan->mode(), Mode::voice);
    EXPECT_EQ(started, 1);
    plan->typeInstead();
    EXPECT_EQ(plan->mode(), Mode::planning);
    // A appears in two of the heard items but is picked only once.
    EXPECT_EQ(std::count(plan->picked().begin(), plan->picked().end(), TaskRef::planner(a)), 1);
    plan->beginVoice();
    // Confirming commits the heard items: A, a new task for "Call mom tomorrow", and nothing for
    // the blank item.
    plan->confirmVoice();
    EXPECT_EQ(plan->mode(), Mode::none);
    // The cancel count covers both voice sessions, the one left by typing and the one confirmed.
    EXPECT_EQ(cancelled, 2);
    ASSERT_EQ(planner->count(), 2) << "one new task; the blank one made none";
    // The new task falls on 8 March, the day after `now`.
    EXPECT_EQ(planner->tasks()[1].due, ny(2025, 3, 8));
    EXPECT_EQ(plan->todayPlan()->tasks.size(), 2u);
    plan->showDemo(QStringLiteral("choose"));
    EXPECT_EQ(plan->mode(), Mode::choose);
    // A demo name that is not known leaves no mode shown.
    plan->showDemo(QStringLiteral("anything"));
    EXPECT_EQ(plan->mode(), Mode::none);
}

TEST_F(Plan, PromptsAreRecordedAndSnoozed)
{
    // The first ask of the day is allowed and records the day, so later events on that day are
    // refused.
    EXPECT_TRUE(plan->shouldAsk(PlanEvent::launch, true, false, false));
    EXPECT_EQ(plan->book().lastPromptDay, "2025-03-07");
    EXPECT_FALSE(plan->shouldAsk(PlanEvent::wake, true, false, false)) << "once a day";
    plan->snooze();
    EXPECT_EQ(plan->book().snoozes, 1);
    // A snooze lasts two hours and is written to the file.
    EXPECT_EQ(saved().snoozedUntil, now + 2h);
    now += 2h;
    EXPECT_TRUE(plan->shouldAsk(PlanEvent::tick, true, false, false));
    // Asking again after the snooze clears it.
    EXPECT_FALSE(plan->book().snoozedUntil);
    plan->snooze();
    now += 3h;
    // The second snooze was taken, and no prompt is shown that day, even well past its end.
    EXPECT_FALSE(plan->shouldAsk(PlanEvent::tick, true, false, false)) << "two snoozes a day";
    now = ny(2025, 3, 8, 9);
    // On a new day a clock tick does not prompt, but the first activity does.
    EXPECT_FALSE(plan->shouldAsk(PlanEvent::tick, true, false, false));
    EXPECT_TRUE(plan->shouldAsk(PlanEvent::firstActivity, true, false, false));
    EXPECT_EQ(plan->book().snoozes, 0) << "a new day starts the count again";
}

TEST_F(Plan, FocusMinutesOfTheDay)
{
    const auto record = [](SysTime start, SysTime end, std::int64_t seconds) {
        FocusRecord r;
        r.id = QUuid::createUuid();
        r.start = start;
        r.end = end;
        r.focusedSeconds = seconds;
        r.outcome = FocusOutcome::gaveUp;
        return r;
    };
    start({record(ny(2025, 3, 7, 8), ny(2025, 3, 7, 8, 25), 1500), record(ny(2025, 3, 6, 23, 50), ny(2025, 3, 7, 0, 10), 1000),
           record(ny(2025, 3, 6, 20), ny(2025, 3, 6, 21), 3600)});
    // 41 is (1500 + 1000) / 60 rounded down: the record that crosses midnight into 7 March counts
    // in full, and the one wholly on 6 March does not count at all.
    EXPECT_EQ(plan->focusMinutesToday(), 41);
}

TEST_F(Plan, TheReviewIsDueAtTheWallClockTime)
{
    PlanBook book;
    book.prefs.reviewOn = true;
    // The plans for 9 and 7 March have a task, while the plan for 6 March is empty.
    book.plans["2025-03-09"] = DayPlan{"2025-03-09", {TaskRef::reminder(QStringLiteral("r"))}, now, {}, {}, {}};
    book.plans["2025-03-07"] = DayPlan{"2025-03-07", {TaskRef::reminder(QStringLiteral("r"))}, now, {}, {}, {}};
    book.plans["2025-03-06"] = DayPlan{"2025-03-06", {}, now, {}, {}, {}};
    ASSERT_FALSE(VersionedFile<PlanBook>(dir.path() / "plans.json").save(book));
    makePlan();
    struct Row {
        SysTime at;
        bool due;
    };
    // 9 March has 23 hours: at 18:00 only 1020 minutes have passed since midnight.
    const Row rows[] = {{ny(2025, 3, 7, 17, 59), false}, {ny(2025, 3, 7, 18), true}, {ny(2025, 3, 9, 17, 59), false},
                        {ny(2025, 3, 9, 18), true},      {ny(2025, 3, 6, 19), false}};
    for (const Row& row : rows) {
        now = row.at;
        EXPECT_EQ(plan->reviewDue(), row.due) << DayKey::of(row.at, newYork()) << " "
                                              << newYork().components(row.at).hour;
    }
    now = ny(2025, 3, 7, 18);
    // Once the review has been offered, it is not due again that day.
    plan->markReviewAsked();
    EXPECT_FALSE(plan->reviewDue()) << "offered once a day";
    plan->setReviewAt(1500);
    // The review time is clamped to a minute of the day, 0 to 1439.
    EXPECT_EQ(plan->book().prefs.reviewAt, 1439);
    plan->setReviewAt(-10);
    EXPECT_EQ(plan->book().prefs.reviewAt, 0);
}

TEST_F(Plan, FinishingTheReviewCarriesOpenTasksToTomorrow)
{
    showReminders({storeReminder(QStringLiteral("r1"), QStringLiteral("Milk"), ny(2025, 3, 7))});
    const QUuid timed = addTask(QStringLiteral("Call"), ny(2025, 3, 7, 9, 30), true);
    const QUuid left = addTask(QStringLiteral("Left"), ny(2025, 3, 7));
    const QUuid done = addTask(QStringLiteral("Done"), ny(2025, 3, 7));
    commit({TaskRef::planner(timed), TaskRef::planner(left), TaskRef::planner(done), TaskRef::reminder(QStringLiteral("r1"))});
    planner->toggleDone(done);
    settle();
    now = ny(2025, 3, 7, 19);
    plan->beginReview();
    EXPECT_EQ(plan->mode(), Mode::review);
    // Call, Left and the reminder are open; the finished task is not offered for carrying.
    EXPECT_EQ(plan->carry().size(), 3);
    // Toggling Left takes it out of the set to carry.
    plan->toggleCarry(TaskRef::planner(left));
    plan->finishReview();
    EXPECT_EQ(plan->mode(), Mode::none);
    EXPECT_TRUE(plan->carry().isEmpty());
    // Call moves to the next day at the same wall-clock time.
    EXPECT_EQ(planner->task(timed)->due, ny(2025, 3, 8, 9, 30)) << "keeps its time";
    EXPECT_EQ(planner->task(left)->due, ny(2025, 3, 7)) << "not carried";
    const DayReview review = *saved().plans.at("2025-03-07").review;
    EXPECT_EQ(review.doneCount, 1);
    // The review counts all four planned entries, of which only Done was finished.
    EXPECT_EQ(review.plannedCount, 4);
    EXPECT_EQ(review.carried, (std::vector<TaskRef>{TaskRef::planner(timed), TaskRef::reminder(QStringLiteral("r1"))}));
    EXPECT_FALSE(plan->reviewDue());
    // The carried reminder is due tomorrow in its own list, and off today's.
    settle();
    ASSERT_EQ(reminders.storedReminders().size(), 1u);
    EXPECT_EQ(reminders.storedReminders()[0].due, ny(2025, 3, 8));
    // After the reminder's due date moves to tomorrow, today's task list is empty.
    EXPECT_TRUE(tasks->items().empty());

    // Tomorrow the carried ones lead the suggestions.
    now = ny(2025, 3, 8, 8);
    const std::vector<TaskRef> yesterday = plan->yesterdayRefs();
    // The items carried from yesterday come first, both in yesterday's references and among the
    // suggestions.
    EXPECT_EQ(yesterday.front(), TaskRef::planner(timed));
    EXPECT_EQ(plan->candidates().front().ref, TaskRef::planner(timed));
}

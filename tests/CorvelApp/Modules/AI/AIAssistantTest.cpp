// The assistant's jobs over the real planner, reminders (a demonstration
// store), focus session and daily plan, talking to a scripted chat-completions
// server on 127.0.0.1: what each job sends, what it publishes, its fixed
// failure sentences, one job at a time, and cancelled jobs whose late answers
// change nothing. New York, Friday 2025-03-07 10:00.
#include "Modules/AI/AIAssistant.h"

#include "Base/Defaults.h"
#include "Modules/Focus/FocusSession.h"
#include "Modules/Focus/FocusStore.h"
#include "Modules/Planner/DailyPlanState.h"
#include "Modules/Tasks/TasksState.h"
#include "Platform/EventStore.h"

#include "AwaitTask.h"
#include "PlannerHarness.h"
#include "ScriptedServer.h"

#include <QCoreApplication>
#include <QFuture>
#include <QTest>

#include <gtest/gtest.h>

using namespace corvel::test;
using Job = AIAssistant::Job;
using Mode = DailyPlanState::Mode;

namespace {

// Builds a chat-completions reply body with one choice whose assistant message carries the given
// text. Each test queues it on the scripted server as the model's answer.
QByteArray assistantAnswer(const std::string& content)
{
    const corvel::Json body = {{"choices", {{{"message", {{"role", "assistant"}, {"content", content}}}}}}};
    return QByteArray::fromStdString(body.dump());
}

// These are the fixed sentences tip() shows after a failure. A refused or failing HTTP status
// gives unreachable. An answer the assistant cannot parse, or one with nothing usable in it (blank
// steps, an empty task list), gives unusable.
const QString unreachable = QStringLiteral("The AI helper is not reachable right now.");
const QString unusable = QStringLiteral("The AI helper gave an answer that could not be used. Try again.");

// The assistant under test is owned by a DailyPlanState built over a real PlannerStore, a
// TasksState on the demonstration store, a FocusSession and an AIClient aimed at the scripted
// server. Members are destroyed in reverse order, so plan, which refers to all the others, goes
// first.
class Assistant : public PlannerHarness, public ::testing::Test {
protected:
    // Sets QB_AI_KEY for the whole fixture so the client has a key. One test unsets it for a while
    // with its own ScopedEnv.
    ScopedEnv key{"QB_AI_KEY", std::string("sk-plan")};
    ScriptedServer server;
    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    std::unique_ptr<AIClient> client;
    DemoEventStore reminders;
    // The store is opened when the fixture is built. Later calls to open() read the same file
    // again, so tests can check what this store has written.
    std::unique_ptr<PlannerStore> planner = open();
    std::unique_ptr<TasksState> tasks;
    std::unique_ptr<FocusSession> focus;
    std::unique_ptr<DailyPlanState> plan;

    void SetUp() override
    {
        // Every request the client makes goes to the scripted server's /v1 endpoint.
        defaults->setString(QStringLiteral("ai.base"), server.base() + QStringLiteral("/v1"));
        AIClient::Setup setup;
        setup.defaults = defaults.get();
        // This key file is never created, so when QB_AI_KEY is unset the assistant reports that
        // there is no key.
        setup.keyFile = dir / "no-key-file";
        client = std::make_unique<AIClient>(setup);
        TasksState::Setup reminderSetup;
        reminderSetup.store = &reminders;
        // Each clock reads now on every call. Changing now, as the first test does to reach the
        // next day, is seen by every part at once.
        reminderSetup.clock = [this] { return now; };
        reminderSetup.calendar = [] { return newYork(); };
        tasks = std::make_unique<TasksState>(reminderSetup);
        FocusSession::Environment environment;
        environment.clock = [this] { return now; };
        environment.calendar = newYork();
        environment.store = std::make_unique<FocusStore>(dir.path(), [this] { return now; });
        // The book read comes back as an already finished future, so waitForBook below can return
        // without any disk work left pending.
        environment.readBook = [](const VersionedFile<FocusBook>& file) {
            return QtFuture::makeReadyFuture(FocusStore::readBook(file));
        };
        focus = std::make_unique<FocusSession>(std::move(environment));
        focus->waitForBook();
        makePlan();
    }
    // Builds a new plan over the same plans.json, so a book the test has saved there is read back.
    // Assigning to plan also destroys the old plan and its assistant.
    void makePlan()
    {
        plan = std::make_unique<DailyPlanState>(
            *planner, *tasks, *focus, std::make_unique<PlanStore>(dir.path() / "plans.json"),
            [this] { return now; }, [] { return newYork(); }, client.get());
        settle();
    }
    // Runs five rounds of the event loop so that queued store-change signals reach the plan. It
    // does not wait for network replies; await and qWaitFor do that.
    static void settle()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // The assistant belongs to the plan. makePlan and plan.reset() therefore replace it or destroy
    // it.
    AIAssistant& ai() { return plan->ai(); }

    // By default a task is due today, Friday 7 March, with no time and priority 0.
    QUuid addTask(QString title, std::optional<corvel::SysTime> due = ny(2025, 3, 7), bool hasTime = false,
                  int priority = 0)
    {
        PlannerStore::Task t = task(std::move(title), due, hasTime, priority);
        planner->add(t);
        settle();
        return t.id;
    }
    // Goes through the planning ritual in order (begin, set picks, commit), so the ids become the
    // plan's entries.
    void commit(const std::vector<QUuid>& ids)
    {
        plan->beginPlanning();
        std::vector<TaskRef> refs;
        for (const QUuid& id : ids)
            refs.push_back(TaskRef::planner(id));
        plan->setPicks(refs);
        plan->commitPicked();
        settle();
    }

    // Parses the JSON body of request i. A negative i means the most recent request.
    corvel::Json sent(int i = -1) const
    {
        const auto& all = server.requests();
        return corvel::Json::parse(all.at(i < 0 ? all.size() - 1 : i).body.toStdString());
    }
    // messages[0] holds the system prompt and messages[1] the user prompt.
    static std::string system(const corvel::Json& body) { return body["messages"][0]["content"]; }
    static std::string user(const corvel::Json& body) { return body["messages"][1]["content"]; }
};

TEST_F(Assistant, PlanDayKeepsTheEarliestBlocksAndPicksThemWhilePlanning)
{
    // The limit of 3 is written to plans.json before makePlan, so the new plan reads it.
    PlanBook book = plan->book();
    book.prefs.maxPlanned = 3;
    // A false result from save counts as success here.
    ASSERT_FALSE(VersionedFile<PlanBook>(dir.path() / "plans.json").save(book));
    makePlan();
    for (const char* title : {"Write report", "Call Ana", "Pay rent", "Book flights", "Tidy desk"})
        addTask(QString::fromLatin1(title));
    const std::vector<TodayItem> candidates = plan->candidates();
    ASSERT_EQ(candidates.size(), 5u);
    plan->beginPlanning();
    // beginPlanning preselects the first three candidates, as the check against before shows
    // later.
    const std::vector<TaskRef> before = plan->picked();

    // The answer is wrapped in a json code fence, its slots are out of order, and one start is
    // written as "1pm". The starts are task 4 at 10:30, task 0 at 11:30, task 2 at 13:00, task 1
    // at 15:15 and task 3 at 16:00. The three earliest, 4, 0 and 2, are kept.
    server.queue(200, assistantAnswer(R"(```json
{"slots":[{"task":3,"start":"16:00","minutes":20,"note":"last"},
          {"task":0,"start":"11:30","minutes":90,"note":"deep work"},
          {"task":2,"start":"1pm","minutes":15},
          {"task":1,"start":"15:15","minutes":25},
          {"task":4,"start":"10:30","minutes":30}],
 "tip":"Start with the report."}
```)"));
    CalendarNext::Event lunch;
    lunch.title = QStringLiteral("Lunch");
    lunch.start = ny(2025, 3, 7, 12);
    lunch.end = ny(2025, 3, 7, 12, 15);
    // Lunch from 12:00 to 12:15 goes into the prompt as a meeting line. await blocks until the
    // job's future has finished.
    await(ai().planDay(*plan, {lunch}, now));

    const corvel::Json body = sent();
    EXPECT_EQ(body["max_tokens"], 800);
    EXPECT_EQ(body["model"], "zai.glm-5");
    EXPECT_NE(system(body).find("Choose the 3 tasks that matter most today at most"), std::string::npos);
    EXPECT_EQ(QString::fromStdString(user(body)),
              AIPlanning::schedulePrompt(AIPlanning::lines(candidates, now, newYork()),
                                         {AIPlanning::meetingLine(lunch, newYork())}, now, newYork()));
    ASSERT_EQ(ai().daySlots().size(), 3u) << "the three that start earliest";
    EXPECT_EQ(ai().daySlots()[0].title, candidates[4].title);
    EXPECT_EQ(ai().daySlots()[0].ref, candidates[4].ref);
    EXPECT_EQ(ai().daySlots()[1].ref, candidates[0].ref);
    EXPECT_EQ(ai().daySlots()[1].note, "deep work");
    EXPECT_EQ(ai().daySlots()[2].start, ny(2025, 3, 7, 13)) << "1pm is the afternoon";
    EXPECT_EQ(before, (std::vector<TaskRef>{candidates[0].ref, candidates[1].ref, candidates[2].ref}));
    // The picks are replaced by the kept blocks, in start order, because the planning ritual is
    // open.
    EXPECT_EQ(plan->picked(),
              (std::vector<TaskRef>{candidates[4].ref, candidates[0].ref, candidates[2].ref}));
    EXPECT_EQ(ai().tip(), "Start with the report.");
    EXPECT_FALSE(ai().isBusy());
    EXPECT_EQ(ai().slot(candidates[0].ref)->start, ny(2025, 3, 7, 11, 30));
    EXPECT_EQ(ai().slot(candidates[1].ref), std::nullopt) << "cut by the plan's limit";

    // Outside the planning ritual the picks stay as they were.
    plan->cancelPlanning();
    // With planning cancelled the picks stay empty, but the one proposed block is still kept. The
    // tip is empty because the answer has none.
    server.queue(200, assistantAnswer(R"({"slots":[{"task":3,"start":"11:00"}]})"));
    await(ai().planDay(*plan, {}, now));
    EXPECT_TRUE(plan->picked().empty());
    EXPECT_EQ(ai().daySlots().size(), 1u);
    EXPECT_EQ(ai().tip(), "");

    // Proposed blocks are not shown the next day.
    now = ny(2025, 3, 8, 0, 5);
    EXPECT_EQ(ai().slot(candidates[3].ref), std::nullopt);
}

TEST_F(Assistant, NothingToPlanSaysSoEvenWhileAJobRuns)
{
    const QUuid a = addTask(QStringLiteral("A"));
    // With holds set, the server keeps each request open until answerHeld is called, so the
    // schedule job stays busy.
    server.holds = true;
    ai().schedule(*plan, {}, now);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openHeld() == 1; }, 10000));
    EXPECT_TRUE(ai().isBusy());
    // Marking the only task done leaves the plan with no candidates.
    planner->toggleDone(a);
    settle();
    ASSERT_TRUE(plan->candidates().empty());
    // With no candidates, planDay answers at once with addTasksFirst and sends nothing. The held
    // schedule job stays the busy one.
    await(ai().planDay(*plan, {}, now));
    EXPECT_EQ(ai().tip(), AIAssistant::addTasksFirst());
    EXPECT_TRUE(ai().daySlots().empty());
    EXPECT_EQ(ai().busy()->job, Job::schedule) << "the running job goes on";
    await(ai().suggestPicks(*plan));
    // The one request is the held schedule request. Neither planDay nor suggestPicks added
    // another.
    EXPECT_EQ(server.requests().size(), 1) << "neither sent anything";
}

TEST_F(Assistant, ScheduleAndCoachChooseTheOpenTasksOfThePlan)
{
    std::vector<QUuid> ids;
    for (int i = 0; i < 12; ++i)
        ids.push_back(addTask(QStringLiteral("Task %1").arg(i, 2, 10, QLatin1Char('0'))));
    const std::vector<TodayItem> items = plan->items();

    // No plan: the first 10 of today's items for the coach, the first 8 for the schedule.
    server.queue(200, assistantAnswer(R"({"task":"1","minutes":120,"break":0,"why":" Quick win. "})"));
    await(ai().coachMe(*plan, 120, {}, now));
    EXPECT_EQ(user(sent()),
              AIPlanning::coachPrompt(QStringList(AIPlanning::lines(items, now, newYork()).mid(0, 10)), {}, 0,
                                      120, now, newYork())
                  .toStdString());
    EXPECT_EQ(sent()["max_tokens"], 300);
    ASSERT_TRUE(ai().coach());
    EXPECT_EQ(*ai().coach(),
              (FocusPick{1, items[1].title, 90, 1, QStringLiteral("Quick win."), items[1].ref}));

    server.queue(200, assistantAnswer(R"({"slots":[{"task":7,"start":"10:15","minutes":40}],"tip":"One thing."})"));
    await(ai().schedule(*plan, {}, now));
    // A schedule without a plan sends only items 0 to 7, so there is a line "7. " but none
    // starting "8. ".
    EXPECT_NE(user(sent()).find("7. " + items[7].title.toStdString()), std::string::npos);
    EXPECT_EQ(user(sent()).find("8. "), std::string::npos);
    EXPECT_EQ(sent()["max_tokens"], 700);
    ASSERT_EQ(ai().daySlots().size(), 1u);
    EXPECT_EQ(ai().daySlots()[0].ref, items[7].ref);

    // A plan with open entries: only those, in the order of today's items.
    commit({ids[5], ids[2]});
    server.queue(200, assistantAnswer(R"({"slots":[{"task":1,"start":"11:00"},{"task":0,"start":"10:30"}]})"));
    await(ai().schedule(*plan, {}, now));
    EXPECT_EQ(user(sent()).substr(user(sent()).find("Tasks:")), "Tasks:\n0. Task 02\n1. Task 05");
    ASSERT_EQ(ai().daySlots().size(), 2u) << "no cut to the plan's limit";

    // Every entry done: back to the first 8 of today.
    planner->toggleDone(ids[5]);
    planner->toggleDone(ids[2]);
    settle();
    server.queue(200, assistantAnswer(R"({"slots":[{"task":0,"start":"11:00"}]})"));
    await(ai().schedule(*plan, {}, now));
    EXPECT_NE(user(sent()).find("7. Task 09"), std::string::npos);

    // Open entries no longer among today's items: nothing to lay out.
    commit({ids[0]});
    PlannerStore::Task moved = *planner->task(ids[0]);
    moved.due = ny(2025, 3, 20);
    planner->update(moved);
    settle();
    const int sentBefore = int(server.requests().size());
    await(ai().schedule(*plan, {}, now));
    EXPECT_EQ(ai().tip(), AIAssistant::addTasksFirst());
    EXPECT_EQ(int(server.requests().size()), sentBefore);

    // No tasks at all: the coach's suggestion goes.
    for (const QUuid& id : ids)
        planner->remove(id);
    settle();
    await(ai().coachMe(*plan, 60, {}, now));
    EXPECT_EQ(ai().coach(), std::nullopt);
    EXPECT_EQ(ai().tip(), AIAssistant::addTasksFirst());
}

TEST_F(Assistant, SuggestedPicksAndASpokenPlan)
{
    for (const char* title : {"A", "B", "C", "D", "E"})
        addTask(QString::fromLatin1(title));
    const std::vector<TodayItem> candidates = plan->candidates();
    // With five candidates, 7 and 40 are out of range and the repeated 2 counts once. Only
    // candidates[2] is picked, even though no planning ritual was begun.
    server.queue(200, assistantAnswer(R"({"top":[7,2,2,40],"tip":"Just one."})"));
    await(ai().suggestPicks(*plan));
    EXPECT_EQ(sent()["max_tokens"], 200);
    EXPECT_EQ(system(sent()).rfind("You help one person plan a calm, realistic day.", 0), 0u);
    EXPECT_EQ(plan->picked(), std::vector<TaskRef>{candidates[2].ref}) << "whatever the plan's mode";
    EXPECT_EQ(ai().tip(), "Just one.");

    // A spoken plan while another job runs: nothing.
    server.holds = true;
    ai().schedule(*plan, {}, now);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openHeld() == 1; }, 10000));
    // While another job is busy, planFromSpeech returns false and changes nothing.
    EXPECT_FALSE(await(ai().planFromSpeech({QStringLiteral("gym at six")}, *plan, {}, now)));
    EXPECT_TRUE(ai().voiceItems().empty());
    // Answering the held request ends the schedule job. Holding is switched off only after that,
    // so the next request is answered from the queue.
    ASSERT_TRUE(server.answerHeld({200, assistantAnswer(R"({"slots":[{"task":0,"start":"11:00"}]})")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ai().isBusy(); }, 10000));
    server.holds = false;

    // The standup ended at 9:15, before now (10:00), so only the review is sent as a meeting.
    CalendarNext::Event past, later;
    past.title = QStringLiteral("Standup");
    past.start = ny(2025, 3, 7, 9);
    past.end = ny(2025, 3, 7, 9, 15);
    later.title = QStringLiteral("Review");
    later.start = ny(2025, 3, 7, 15);
    later.end = ny(2025, 3, 7, 16);
    // The answer's say is empty, so the assistant writes its own sentence from the count. The
    // start "6pm" becomes 18:00.
    server.queue(200,
                 assistantAnswer(R"({"items":[{"existing":null,"title":"Go to the gym","start":"6pm","minutes":60}],
                                 "say":""})"));
    EXPECT_TRUE(await(ai().planFromSpeech({QStringLiteral("gym at six"), QStringLiteral("for an hour")},
                                          *plan, {past, later}, now)));
    EXPECT_EQ(sent()["max_tokens"], 900);
    EXPECT_NE(user(sent()).find("Meetings today: Review "), std::string::npos) << "only meetings still ahead";
    EXPECT_NE(user(sent()).find("What they said:\n1. gym at six\n2. for an hour"), std::string::npos);
    ASSERT_EQ(ai().voiceItems().size(), 1u);
    EXPECT_EQ(ai().voiceItems()[0].start, ny(2025, 3, 7, 18));
    EXPECT_EQ(ai().voiceSay(), "I planned 1 thing. Is that right?");

    // loadVoiceDemo replaces the spoken plan with three fixed demo items and their own sentence.
    ai().loadVoiceDemo(now);
    ASSERT_EQ(ai().voiceItems().size(), 3u);
    EXPECT_EQ(ai().voiceItems()[1].title, "Finish the Q4 deck");
    EXPECT_EQ(ai().voiceItems()[2].start, ny(2025, 3, 7, 18));
    EXPECT_EQ(ai().voiceSay(), "Three things planned for today. Is that right?");
}

TEST_F(Assistant, FailuresBecomeOneSentenceAndKeepEarlierResults)
{
    addTask(QStringLiteral("A"));
    // A first successful schedule leaves one block, which every failure below must keep.
    server.queue(200, assistantAnswer(R"({"slots":[{"task":0,"start":"11:00"}],"tip":"ok"})"));
    await(ai().schedule(*plan, {}, now));
    ASSERT_EQ(ai().daySlots().size(), 1u);

    struct Row {
        const char* name;
        std::vector<ScriptedServer::Reply> replies;
        int requests;
        QString tip;
    };
    // Each row runs the schedule once against fresh replies. A 404 is retried once with the
    // fallback model. That row still ends with one block, now the answer's 12:00 block, and with
    // an empty tip because the answer has no tip.
    const std::vector<Row> rows = {
        {"refused 401", {{401, "{}"}}, 1, unreachable},
        {"server error", {{500, "{}"}}, 1, unreachable},
        {"unusable answer", {{200, assistantAnswer("I would start with A.")}}, 1, unusable},
        {"404, then the fallback model answers",
         {{404, "{}"}, {200, assistantAnswer(R"({"slots":[{"task":0,"start":"12:00"}]})")}},
         2,
         QString()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.clear();
        for (const auto& reply : row.replies)
            server.queue(reply);
        await(ai().schedule(*plan, {}, now));
        EXPECT_EQ(server.requests().size(), row.requests);
        EXPECT_EQ(ai().tip(), row.tip);
        EXPECT_FALSE(ai().isBusy());
        EXPECT_EQ(ai().daySlots().size(), 1u) << "results from before stay";
    }
    // Request 1 of the last row is the retry, and it must name the fallback model.
    EXPECT_EQ(sent(1)["model"], AIClient::fallbackModel);

    server.clear();
    // With the assistant switched off it refuses before sending. Removing the setting switches it
    // back on for the key check.
    defaults->setBool(QStringLiteral("ai.enabled"), false);
    await(ai().schedule(*plan, {}, now));
    EXPECT_EQ(ai().tip(), "The AI helper is switched off in Settings.");
    defaults->remove(QStringLiteral("ai.enabled"));
    {
        ScopedEnv noKey{"QB_AI_KEY", std::nullopt};
        await(ai().ask(QStringLiteral("What first?"), *plan, {}, now));
        EXPECT_EQ(ai().tip(), "The AI helper has no key on this computer yet.");
    }
    // Neither the switched-off case nor the missing-key case reached the server.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(Assistant, BreakDownAddsStepsToTheTask)
{
    const QUuid id = addTask(QStringLiteral("Plan the trip"));
    // An id that no task has returns 0 at once, with no tip and no request.
    EXPECT_EQ(await(ai().breakDown(QUuid::createUuid(), *planner)), 0);
    EXPECT_EQ(ai().tip(), "");
    EXPECT_TRUE(server.requests().isEmpty());

    // Steps that are blank after trimming count as an unusable answer, and nothing is added.
    server.queue(200, assistantAnswer(R"({"steps":["  ", ""]})"));
    EXPECT_EQ(await(ai().breakDown(id, *planner)), 0);
    EXPECT_EQ(ai().tip(), unusable);
    EXPECT_TRUE(planner->task(id)->subtasks.empty());
    EXPECT_EQ(user(sent()), "Task: Plan the trip");
    EXPECT_EQ(sent()["max_tokens"], 300);

    server.queue(200, assistantAnswer(R"({"steps":["Pick the dates"]})"));
    EXPECT_EQ(await(ai().breakDown(id, *planner)), 1);
    EXPECT_EQ(ai().tip(), QStringLiteral("Added 1 steps to \u201CPlan the trip\u201D."));
    // The JSON comes after leading prose and is still found. " Tell Ana " is trimmed, so 1 + 3
    // gives 4 subtasks.
    server.queue(200, assistantAnswer(R"(Steps: {"steps":["Book the train","Pack"," Tell Ana "]})"));
    EXPECT_EQ(await(ai().breakDown(id, *planner)), 3);
    // Flushing and reading the file again shows the steps were saved, not only kept in memory.
    planner->flush();
    const std::unique_ptr<PlannerStore> reread = open();
    const auto subtasks = reread->task(id)->subtasks;
    ASSERT_EQ(subtasks.size(), 4u) << "saved";
    EXPECT_EQ(subtasks[3].title, "Tell Ana");
    EXPECT_FALSE(subtasks[3].done);

    // The task deleted while the model thinks: nothing added, nothing claimed.
    server.holds = true;
    ai().breakDown(id, *planner);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openHeld() == 1; }, 10000));
    EXPECT_EQ(ai().busy(), (AIAssistant::Busy{Job::breakdown, id}));
    planner->remove(id);
    const QString tipBefore = ai().tip();
    ASSERT_TRUE(server.answerHeld({200, assistantAnswer(R"({"steps":["One","Two","Three"]})")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ai().isBusy(); }, 10000));
    EXPECT_EQ(ai().tip(), tipBefore);
    EXPECT_EQ(planner->count(), 0);
}

TEST_F(Assistant, CaptureMakesTasksFromABrainDump)
{
    // Text that is only whitespace sends nothing and returns 0.
    EXPECT_EQ(await(ai().capture(QStringLiteral(" \n\t "), *planner)), 0);
    EXPECT_TRUE(server.requests().isEmpty());

    server.queue(
        200, assistantAnswer(R"({"tasks":["Call mum tomorrow 5pm","Buy milk !high #home","  ","Send the invoice"]})"));
    // The text is trimmed before it is sent. The blank entry is dropped, leaving 3 tasks.
    // "tomorrow 5pm" becomes Saturday at 17:00 with a time, "!high" becomes priority 3, "#home"
    // becomes a tag, and a task with no date gets no due date and is created at now.
    EXPECT_EQ(await(ai().capture(QStringLiteral("  call mum tomorrow at 5, milk, invoice!  "), *planner)), 3);
    EXPECT_EQ(user(sent()), "call mum tomorrow at 5, milk, invoice!");
    EXPECT_EQ(sent()["max_tokens"], 500);
    EXPECT_EQ(ai().tip(), "Added 3 tasks.");
    ASSERT_EQ(planner->count(), 3);
    const PlannerStore::Task& call = planner->tasks()[0];
    EXPECT_EQ(call.title, "Call mum");
    EXPECT_EQ(call.due, ny(2025, 3, 8, 17));
    EXPECT_TRUE(call.hasTime);
    EXPECT_EQ(planner->tasks()[1].priority, 3);
    EXPECT_EQ(planner->tasks()[1].tags, QStringList{"home"});
    EXPECT_EQ(planner->tasks()[2].due, std::nullopt);
    EXPECT_EQ(planner->tasks()[2].created, now);
    planner->flush();
    EXPECT_EQ(open()->count(), 3) << "written";

    // One task gives the singular "Added 1 task.".
    server.queue(200, assistantAnswer(R"({"tasks":["Water plants"]})"));
    EXPECT_EQ(await(ai().capture(QStringLiteral("plants"), *planner)), 1);
    EXPECT_EQ(ai().tip(), "Added 1 task.");

    // An empty list is an unusable answer, and the count stays at the 4 tasks from before.
    server.queue(200, assistantAnswer(R"({"tasks":[]})"));
    EXPECT_EQ(await(ai().capture(QStringLiteral("nothing really"), *planner)), 0);
    EXPECT_EQ(ai().tip(), unusable);
    EXPECT_EQ(planner->count(), 4);

    // A demonstration list keeps them in memory only.
    planner->flush();
    // The saved file is read before the demonstration list is loaded. It must be unchanged
    // afterwards, even after a flush.
    const std::string before = slurp(file);
    planner->loadDemo();
    const int demo = planner->count();
    server.queue(200, assistantAnswer(R"({"tasks":["One","Two"]})"));
    EXPECT_EQ(await(ai().capture(QStringLiteral("one two"), *planner)), 2);
    EXPECT_EQ(planner->count(), demo + 2);
    planner->flush();
    EXPECT_EQ(slurp(file), before);
}

TEST_F(Assistant, EveningNoteAndQuestions)
{
    const QUuid a = addTask(QStringLiteral("Write report"));
    const QUuid b = addTask(QStringLiteral("Call the bank"));
    commit({a, b});
    planner->toggleDone(a);
    settle();
    server.queue(200, assistantAnswer("  Good work on the report. Call the bank first tomorrow.  "));
    await(ai().eveningNote(*plan));
    // The prompt reports planned, finished and focused counts and names each open entry left over.
    // The reply is stored trimmed.
    EXPECT_EQ(user(sent()), "Planned 2, finished 1, focused 0 minutes. Left over: Call the bank");
    EXPECT_EQ(sent()["max_tokens"], 160);
    EXPECT_EQ(ai().note(), "Good work on the report. Call the bank first tomorrow.");

    planner->toggleDone(b);
    settle();
    server.queue(200, assistantAnswer("All done."));
    await(ai().eveningNote(*plan));
    EXPECT_EQ(user(sent()), "Planned 2, finished 2, focused 0 minutes. Left over: nothing");

    // A failed evening note keeps the previous note.
    server.queue(500, "{}");
    await(ai().eveningNote(*plan));
    EXPECT_EQ(ai().note(), "All done.") << "kept after a failure";

    const int count = int(server.requests().size());
    // A question that is only whitespace sends nothing.
    await(ai().ask(QStringLiteral("   "), *plan, {}, now));
    EXPECT_EQ(int(server.requests().size()), count);
    addTask(QStringLiteral("Buy milk"));
    server.queue(200, assistantAnswer("Buy milk."));
    await(ai().ask(QStringLiteral(" What is left? "), *plan, {}, now));
    // The question is trimmed. Only Buy milk is listed, because the two other tasks are done.
    EXPECT_EQ(user(sent()),
              "Now: Friday 10:00.\nMeetings today: none\nOpen tasks: Buy milk\nQuestion: What is left?");
    EXPECT_EQ(system(sent()).rfind("You are a calm day-planning helper inside a Linux desktop app.", 0), 0u);
    EXPECT_EQ(sent()["max_tokens"], 260);
    EXPECT_EQ(ai().answer(), "Buy milk.");
}

TEST_F(Assistant, ACancelledJobIsAbortedAndItsLateAnswerChangesNothing)
{
    addTask(QStringLiteral("A"));
    // Holding is never switched off in this test, so every request below stays open until answered
    // or closed.
    server.holds = true;
    plan->beginPlanning();
    ai().planDay(*plan, {}, now);
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openHeld() == 1; }, 10000));
    EXPECT_EQ(ai().busy()->job, Job::plan);

    // Closing the planning ritual ends its job; the request goes with it.
    plan->cancelPlanning();
    EXPECT_FALSE(ai().isBusy());
    // A new job starts before the old one's end has come back.
    ai().ask(QStringLiteral("What first?"), *plan, {}, now);
    EXPECT_EQ(ai().busy()->job, Job::ask);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return server.openHeld() == 1 && server.requests().size() == 2; }, 10000))
        << "the first request was closed, the second waits";
    // Events from the aborted job's ending are let through here. They must neither free the
    // assistant nor set a tip.
    settle();
    EXPECT_EQ(ai().busy()->job, Job::ask) << "the cancelled job's end did not free the assistant";
    EXPECT_EQ(ai().tip(), "") << "nor did it say anything";
    EXPECT_TRUE(ai().daySlots().empty());

    ASSERT_TRUE(server.answerHeld({200, assistantAnswer("Start with A.")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ai().isBusy(); }, 10000));
    EXPECT_EQ(ai().answer(), "Start with A.");

    // The views' cancel, and an assistant that goes while its job waits.
    ai().startSchedule();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openHeld() == 1; }, 10000));
    // Calling cancel by name through the meta-object system must end the job and close its
    // request.
    QMetaObject::invokeMethod(&ai(), "cancel");
    EXPECT_FALSE(ai().isBusy());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openHeld() == 0; }, 10000));
    ai().startEveningNote();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.openHeld() == 1; }, 10000));
    // Destroying the plan, and with it the assistant, while a request is held must close that
    // request.
    plan.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.openHeld() == 0; }, 10000));
    settle();
}

TEST_F(Assistant, TheViewsStartJobsOnTheOwningPlan)
{
    addTask(QStringLiteral("A"));
    // startPlanDay reads the meetings through this function on the owning plan.
    plan->meetings = [] {
        CalendarNext::Event e;
        e.title = QStringLiteral("Sync");
        e.start = ny(2025, 3, 7, 14);
        e.end = ny(2025, 3, 7, 14, 30);
        return QList<CalendarNext::Event>{e};
    };
    server.queue(200, assistantAnswer(R"({"slots":[{"task":0,"start":"11:00"}],"tip":"Go."})"));
    // The job is started by name, as a view would start it. The wait ends when the tip shows the
    // answer's "Go.".
    QMetaObject::invokeMethod(&ai(), "startPlanDay");
    ASSERT_TRUE(QTest::qWaitFor([&] { return ai().tip() == "Go."; }, 10000));
    EXPECT_NE(user(sent()).find("Meetings today: Sync "), std::string::npos);
    EXPECT_EQ(plan->property("ai").value<AIAssistant*>(), &ai());

    // The "confirm" demo switches the plan to voice mode and loads the three demo voice items.
    plan->showDemo(QStringLiteral("confirm"));
    EXPECT_EQ(plan->mode(), Mode::voice);
    EXPECT_EQ(ai().voiceItems().size(), 3u);
}

} // namespace

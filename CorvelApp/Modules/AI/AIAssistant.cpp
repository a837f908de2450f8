/*
 * Runs AI planning and task jobs against an AIClient, one at a time, and publishes their results
 * through setters that signal only on change. Each job first checks its input, then calls start to
 * claim the busy slot and get a generation and ticket, builds a prompt and awaits request. After
 * the await, current drops the answer of a destroyed assistant or a cancelled or replaced run. A
 * usable answer is parsed and published; otherwise fail puts the failure sentence into the tip.
 * finish and cancel release the busy slot, and cancel also bumps the generation. The start methods
 * fire jobs on the plan given through setPlan.
 */
#include "Modules/AI/AIAssistant.h"

#include "Modules/AI/AIDayPlanner.h"
#include "Modules/Garden/DayKey.h"
#include "Modules/Planner/DailyPlanState.h"
#include "Modules/Planner/PlannerStore.h"

#include <CorvelCore/QuickAdd.h>

#include <QSet>

#include <algorithm>

using corvel::SysTime;
using Failure = AIClient::Failure;

namespace {

// The open tasks of today's plan, in the order of today's items; without any
// (no plan, or all done) the first `fallback` of today's items.
std::vector<TodayItem> openPlanTasks(const DailyPlanState& plan, std::size_t fallback)
{
    // Today's items fix the order and the open entries only filter them. With items A, B, C and
    // plan entries C open and A done, the result is [C].
    const std::vector<TodayItem> items = plan.items();
    QSet<TaskRef> open;
    if (const std::optional<DayPlan> today = plan.todayPlan())
        for (const PlannedEntry& entry : plan.entries(*today))
            if (!entry.done)
                open.insert(entry.ref);
    std::vector<TodayItem> out;
    if (!open.isEmpty()) {
        std::copy_if(items.begin(), items.end(), std::back_inserter(out),
                     [&](const TodayItem& item) { return open.contains(item.ref); });
        return out;
    }
    // The min keeps the slice inside the list: a fallback of 8 with 3 items copies all 3, and no
    // items gives an empty result.
    out.assign(items.begin(), items.begin() + std::ptrdiff_t(std::min(fallback, items.size())));
    return out;
}

QStringList titlesOf(const std::vector<TodayItem>& items)
{
    QStringList out;
    for (const TodayItem& item : items)
        out.append(item.title);
    return out;
}

AIAssistant::Meetings endingAfter(const AIAssistant::Meetings& meetings, SysTime now)
{
    AIAssistant::Meetings out;
    for (const CalendarNext::Event& event : meetings)
        if (event.end > now)
            out.append(event);
    return out;
}

} // namespace

AIAssistant::AIAssistant(AIClient* client, Clock clock, CalendarSource calendar, QObject* parent)
    : QObject(parent), m_client(client),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })),
      m_calendar(calendar ? std::move(calendar) : CalendarSource([] { return corvel::Calendar::current(); }))
{}

AIAssistant::~AIAssistant() = default;

// MARK: - the runner

std::optional<AIAssistant::Run> AIAssistant::start(Busy busy)
{
    // A job asked for while another runs is refused, not queued; every caller then returns without
    // publishing anything.
    if (m_busy)
        return std::nullopt;
    // Bumping the generation makes every earlier Run stale. The fresh ticket replaces any old one
    // and is handed to the request of this run.
    ++m_generation;
    m_ticket = std::make_unique<QObject>();
    setBusy(busy);
    return Run{m_generation, m_ticket.get()};
}

bool AIAssistant::current(const QPointer<AIAssistant>& self, const Run& run)
{
    // self turns null when the assistant was destroyed during the await, so this check must come
    // before any member is touched after a co_await.
    return self && self->m_generation == run.generation;
}

void AIAssistant::finish()
{
    // Releasing the ticket and the busy slot is all that finishing does; the tip and the published
    // results stay as they are.
    m_ticket.reset();
    setBusy(std::nullopt);
}

void AIAssistant::fail(const Failure& failure)
{
    // The failure sentence replaces the tip, and results published by earlier jobs are kept.
    setTip(AIClient::sentence(failure));
    finish();
}

void AIAssistant::cancel()
{
    if (!m_busy)
        return;
    // The generation is bumped before the ticket goes, so a job resumed by the abort sees current
    // false and returns without publishing or calling finish.
    ++m_generation;
    m_ticket.reset(); // aborts the request
    setBusy(std::nullopt);
}

QCoro::Task<AIClient::Result> AIAssistant::request(QString system, QString user, int maxTokens,
                                                   QObject* ticket)
{
    // Without a client the job fails at once as switched off instead of awaiting anything.
    if (!m_client)
        co_return Failure::off();
    co_return co_await m_client->complete(std::move(system), std::move(user), maxTokens, ticket);
}

// MARK: - planning jobs

QCoro::Task<void> AIAssistant::planDay(DailyPlanState& plan, Meetings meetings, SysTime now)
{
    const std::vector<TodayItem> candidates = plan.candidates();
    // With no candidates the old blocks are cleared as well. schedule leaves them in place.
    if (candidates.empty()) {
        setTip(addTasksFirst());
        setSlots({});
        co_return;
    }
    // The empty check comes before start, so "Add a few tasks first." is shown without the
    // assistant ever turning busy.
    const std::optional<Run> run = start({Job::plan, {}});
    if (!run)
        co_return;
    // Clears the last tip so that no stale sentence shows while the model works.
    setTip({});
    const int maxPlanned = plan.book().prefs.maxPlanned;
    const corvel::Calendar calendar = m_calendar();
    const QString user =
        AIPlanning::schedulePrompt(AIPlanning::lines(candidates, now, calendar),
                                   AIPlanning::meetingLines(meetings, calendar), now, calendar);
    // The QPointer is taken before the await, because this may be gone when the request completes.
    QPointer<AIAssistant> self(this);
    const AIClient::Result answer = co_await request(planDayPrompt(maxPlanned), user, 800, run->ticket);
    if (!current(self, *run))
        co_return;
    if (!answer)
        co_return fail(answer.failure());
    std::optional<AIPlanning::Schedule> parsed =
        AIPlanning::parseSchedule(answer.value(), titlesOf(candidates), now, calendar);
    if (!parsed)
        co_return fail(Failure::badAnswer());
    std::vector<DaySlot> slots = std::move(parsed->daySlots);
    // A negative maxPlanned counts as zero. Five parsed blocks with maxPlanned 3 keep the first
    // three.
    if (slots.size() > std::size_t(std::max(0, maxPlanned)))
        slots.resize(std::size_t(std::max(0, maxPlanned)));
    std::vector<TaskRef> refs;
    for (DaySlot& slot : slots) {
        // The parsed index numbers the candidates list whose titles were sent, so it maps each
        // block back to its task.
        slot.ref = candidates[std::size_t(slot.index)].ref;
        refs.push_back(*slot.ref);
    }
    setSlots(std::move(slots));
    // The picks follow the blocks only during the planning ritual; in any other mode only the
    // blocks are published.
    if (plan.mode() == DailyPlanState::Mode::planning)
        plan.setPicks(refs);
    setTip(parsed->tip);
    finish();
}

QCoro::Task<void> AIAssistant::schedule(DailyPlanState& plan, Meetings meetings, SysTime now)
{
    // The open tasks of today's plan, or the first 8 of today's items when none are open.
    const std::vector<TodayItem> tasks = openPlanTasks(plan, 8);
    if (tasks.empty()) {
        setTip(addTasksFirst());
        co_return;
    }
    const std::optional<Run> run = start({Job::schedule, {}});
    if (!run)
        co_return;
    const corvel::Calendar calendar = m_calendar();
    const QString user = AIPlanning::schedulePrompt(
        AIPlanning::lines(tasks, now, calendar), AIPlanning::meetingLines(meetings, calendar), now, calendar);
    QPointer<AIAssistant> self(this);
    const AIClient::Result answer = co_await request(schedulePrompt(), user, 700, run->ticket);
    if (!current(self, *run))
        co_return;
    if (!answer)
        co_return fail(answer.failure());
    std::optional<AIPlanning::Schedule> parsed =
        AIPlanning::parseSchedule(answer.value(), titlesOf(tasks), now, calendar);
    if (!parsed)
        co_return fail(Failure::badAnswer());
    // Unlike planDay, the number of blocks is not capped and the picks are left alone.
    for (DaySlot& slot : parsed->daySlots)
        slot.ref = tasks[std::size_t(slot.index)].ref;
    setSlots(std::move(parsed->daySlots));
    setTip(parsed->tip);
    finish();
}

QCoro::Task<void> AIAssistant::coachMe(DailyPlanState& plan, int goalMinutes, Meetings meetings, SysTime now)
{
    // Ten items at most in the fallback, so the coach sees a slightly longer list than schedule.
    const std::vector<TodayItem> tasks = openPlanTasks(plan, 10);
    if (tasks.empty()) {
        setCoach(std::nullopt);
        setTip(addTasksFirst());
        co_return;
    }
    const std::optional<Run> run = start({Job::coach, {}});
    if (!run)
        co_return;
    setTip({});
    const corvel::Calendar calendar = m_calendar();
    // The coach gets only the meetings not yet over, plus the minutes focused so far, to size a
    // session that ends before the next meeting.
    const QString user =
        AIPlanning::coachPrompt(AIPlanning::lines(tasks, now, calendar),
                                AIPlanning::meetingLines(endingAfter(meetings, now), calendar),
                                plan.reviewSummary().minutes, goalMinutes, now, calendar);
    QPointer<AIAssistant> self(this);
    const AIClient::Result answer = co_await request(coachPrompt(), user, 300, run->ticket);
    if (!current(self, *run))
        co_return;
    if (!answer)
        co_return fail(answer.failure());
    std::optional<FocusPick> pick = AIPlanning::parseCoach(answer.value(), titlesOf(tasks));
    if (!pick)
        co_return fail(Failure::badAnswer());
    // The parsed task number is turned back into the task's reference in the list that was sent.
    pick->ref = tasks[std::size_t(pick->index)].ref;
    setCoach(std::move(pick));
    finish();
}

QCoro::Task<void> AIAssistant::suggestPicks(DailyPlanState& plan)
{
    const std::vector<TodayItem> candidates = plan.candidates();
    if (candidates.empty()) {
        setTip(addTasksFirst());
        co_return;
    }
    const std::optional<Run> run = start({Job::suggest, {}});
    if (!run)
        co_return;
    // This job reads the time from m_clock itself instead of taking a now argument.
    const SysTime now = m_clock();
    const corvel::Calendar calendar = m_calendar();
    QPointer<AIAssistant> self(this);
    // The client check comes after start, so a missing client still goes through fail: the
    // switched-off sentence is shown and the busy slot is released.
    if (!m_client)
        co_return fail(Failure::off());
    const Outcome<AIDayPlanner::Suggestion, Failure> suggestion = co_await AIDayPlanner::suggest(
        *m_client, AIPlanning::lines(candidates, now, calendar), now, calendar, run->ticket);
    if (!current(self, *run))
        co_return;
    if (!suggestion)
        co_return fail(suggestion.failure());
    std::vector<TaskRef> refs;
    // top holds candidate indexes in the model's order, and the picks keep that order.
    for (int index : suggestion.value().top)
        refs.push_back(candidates[std::size_t(index)].ref);
    plan.setPicks(refs);
    setTip(suggestion.value().tip);
    finish();
}

QCoro::Task<bool> AIAssistant::planFromSpeech(QStringList said, DailyPlanState& plan, Meetings meetings,
                                              SysTime now)
{
    // Returns false when refused, stale or failed; true only once the spoken plan is published.
    const std::optional<Run> run = start({Job::voice, {}});
    if (!run)
        co_return false;
    setTip({});
    const std::vector<TodayItem> existing = plan.items();
    const corvel::Calendar calendar = m_calendar();
    const QString user = AIPlanning::voicePrompt(
        said, AIPlanning::lines(existing, now, calendar),
        AIPlanning::meetingLines(endingAfter(meetings, now), calendar), now, calendar);
    QPointer<AIAssistant> self(this);
    const AIClient::Result answer = co_await request(voicePrompt(), user, 900, run->ticket);
    if (!current(self, *run))
        co_return false;
    if (!answer) {
        fail(answer.failure());
        co_return false;
    }
    std::optional<AIPlanning::VoicePlan> parsed =
        AIPlanning::parseVoicePlan(answer.value(), existing, now, calendar);
    if (!parsed) {
        fail(Failure::badAnswer());
        co_return false;
    }
    const std::size_t count = parsed->items.size();
    const QString say = !parsed->say.isEmpty()
                            ? parsed->say
                            : QStringLiteral("I planned %1 %2. Is that right?")
                                  .arg(count)
                                  .arg(count == 1 ? QStringLiteral("thing") : QStringLiteral("things"));
    setVoice(std::move(parsed->items), say);
    finish();
    co_return true;
}

// Publishes directly, without start, so it neither claims nor checks the busy slot.
void AIAssistant::loadVoiceDemo(SysTime now)
{
    const corvel::Calendar calendar = m_calendar();
    // A time of day on now's date; if the calendar cannot set that time, now itself is used.
    const auto at = [&](int hour, int minute) {
        return calendar.settingTime(hour, minute, 0, now).value_or(now);
    };
    std::vector<VoicePlanItem> items(3);
    items[0].title = QStringLiteral("Call Maya");
    items[0].start = at(10, 0);
    items[0].minutes = 20;
    items[1].title = QStringLiteral("Finish the Q4 deck");
    items[1].start = at(10, 30);
    items[1].minutes = 90;
    items[2].title = QStringLiteral("Gym");
    items[2].start = at(18, 0);
    items[2].minutes = 60;
    setVoice(std::move(items), QStringLiteral("Three things planned for today. Is that right?"));
}

std::optional<DaySlot> AIAssistant::slot(const TaskRef& ref) const
{
    const corvel::Calendar calendar = m_calendar();
    // A block counts only if it starts on the same calendar day as the clock's now, so yesterday's
    // proposal for the task is ignored. The first match wins.
    const std::string today = DayKey::of(m_clock(), calendar);
    for (const DaySlot& slot : m_slots)
        if (slot.ref == ref && DayKey::of(slot.start, calendar) == today)
            return slot;
    return std::nullopt;
}

// MARK: - task jobs

QCoro::Task<int> AIAssistant::breakDown(QUuid id, PlannerStore& planner)
{
    // An unknown id returns 0 before start, so the assistant never turns busy for it.
    const std::optional<PlannerStore::Task> task = planner.task(id);
    if (!task)
        co_return 0;
    // Break-down is the job that records a task id in Busy.
    const std::optional<Run> run = start({Job::breakdown, id});
    if (!run)
        co_return 0;
    // The title is copied before the await so the prompt and the final tip use the same text.
    const QString title = task->title;
    QPointer<AIAssistant> self(this);
    const AIClient::Result answer =
        co_await request(breakDownPrompt(), QStringLiteral("Task: ") + title, 300, run->ticket);
    if (!current(self, *run))
        co_return 0;
    if (!answer) {
        fail(answer.failure());
        co_return 0;
    }
    const QStringList steps = AIPlanning::parseSteps(answer.value());
    if (steps.isEmpty()) {
        fail(Failure::badAnswer());
        co_return 0;
    }
    // The task may have gone while the model thought: nothing is added, and
    // nothing claims it was.
    if (!planner.task(id)) {
        finish();
        co_return 0;
    }
    // Steps are added as checklist items in the order parsed.
    for (const QString& step : steps)
        planner.addSubtask(id, step);
    // Four steps for the task "Call bank" give "Added 4 steps to “Call bank”."
    setTip(QStringLiteral("Added %1 steps to \u201C%2\u201D.").arg(steps.size()).arg(title));
    finish();
    co_return int(steps.size());
}

QCoro::Task<int> AIAssistant::capture(QString text, PlannerStore& planner)
{
    // Only surrounding whitespace is trimmed; a blank dump returns 0 without claiming the busy
    // slot.
    const QString dump = text.trimmed();
    if (dump.isEmpty())
        co_return 0;
    const std::optional<Run> run = start({Job::capture, {}});
    if (!run)
        co_return 0;
    QPointer<AIAssistant> self(this);
    const AIClient::Result answer = co_await request(capturePrompt(), dump, 500, run->ticket);
    if (!current(self, *run))
        co_return 0;
    if (!answer) {
        fail(answer.failure());
        co_return 0;
    }
    const QStringList lines = AIPlanning::parseTasks(answer.value());
    if (lines.isEmpty()) {
        fail(Failure::badAnswer());
        co_return 0;
    }
    int count = 0;
    // Blank lines are skipped and not counted, so count can be lower than lines.size() and even 0,
    // which shows "Added 0 tasks."
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        // now is read per line, so relative dates such as "tomorrow 5pm" and the creation time
        // resolve against the moment each task is made.
        const SysTime now = m_clock();
        // QuickAdd pulls the due date, time flag, priority, tags and recurrence out of the line;
        // the title is what it leaves.
        const corvel::QuickTask parsed = corvel::QuickAdd::parse(line.toStdString(), now, m_calendar());
        PlannerStore::Task task;
        task.id = QUuid::createUuid();
        task.title = QString::fromStdString(parsed.title);
        task.due = parsed.due;
        task.hasTime = parsed.hasTime;
        task.priority = parsed.priority;
        for (const std::string& tag : parsed.tags)
            task.tags.append(QString::fromStdString(tag));
        task.recurrence = parsed.recurrence;
        task.created = now;
        planner.add(task);
        ++count;
    }
    // One task gives the singular sentence; any other count, including 0, uses the plural form.
    setTip(count == 1 ? QStringLiteral("Added 1 task.") : QStringLiteral("Added %1 tasks.").arg(count));
    finish();
    co_return count;
}

QCoro::Task<void> AIAssistant::eveningNote(DailyPlanState& plan)
{
    // The summary is taken before start; this job runs even on a day with nothing planned.
    const DailyPlanState::ReviewSummary summary = plan.reviewSummary();
    const std::optional<Run> run = start({Job::note, {}});
    if (!run)
        co_return;
    QStringList left;
    for (const PlannedEntry& entry : summary.open)
        left.append(entry.title);
    // Planned 5, done 3, 40 minutes and open entries A and B give "Planned 5, finished 3, focused
    // 40 minutes. Left over: A; B".
    const QString line =
        QStringLiteral("Planned %1, finished %2, focused %3 minutes. Left over: %4")
            .arg(summary.planned)
            .arg(summary.done)
            .arg(summary.minutes)
            .arg(left.isEmpty() ? QStringLiteral("nothing") : left.join(QStringLiteral("; ")));
    QPointer<AIAssistant> self(this);
    const AIClient::Result answer = co_await request(eveningNotePrompt(), line, 160, run->ticket);
    if (!current(self, *run))
        co_return;
    if (!answer)
        co_return fail(answer.failure());
    // The model's text becomes the note unchanged, with no parsing step that could fail.
    setNote(answer.value());
    finish();
}

QCoro::Task<void> AIAssistant::ask(QString question, DailyPlanState& plan, Meetings meetings, SysTime now)
{
    // A blank question returns silently: no tip, no busy state.
    const QString asked = question.trimmed();
    if (asked.isEmpty())
        co_return;
    const std::optional<Run> run = start({Job::ask, {}});
    if (!run)
        co_return;
    const corvel::Calendar calendar = m_calendar();
    // The context is all of today's items, done or not, plus every meeting passed in, including
    // ones already over.
    const QString user = AIPlanning::askPrompt(asked, AIPlanning::lines(plan.items(), now, calendar),
                                               AIPlanning::meetingLines(meetings, calendar), now, calendar);
    QPointer<AIAssistant> self(this);
    const AIClient::Result answer = co_await request(askPrompt(), user, 260, run->ticket);
    if (!current(self, *run))
        co_return;
    if (!answer)
        co_return fail(answer.failure());
    setAnswer(answer.value());
    finish();
}

// MARK: - starting jobs from the views

void AIAssistant::startPlanDay()
{
    // The returned task is not awaited, so the view's call returns while the job goes on and
    // publishes through the signals.
    if (m_plan)
        planDay(*m_plan, m_plan->meetings(), m_clock());
}

void AIAssistant::startSchedule()
{
    if (m_plan)
        schedule(*m_plan, m_plan->meetings(), m_clock());
}

void AIAssistant::startCoach(int goalMinutes)
{
    if (m_plan)
        coachMe(*m_plan, goalMinutes, m_plan->meetings(), m_clock());
}

void AIAssistant::startSuggest()
{
    if (m_plan)
        suggestPicks(*m_plan);
}

void AIAssistant::startBreakDown(const QString& taskId)
{
    if (m_plan)
        breakDown(QUuid::fromString(taskId), m_plan->planner());
}

void AIAssistant::startCapture(const QString& text)
{
    if (m_plan)
        capture(text, m_plan->planner());
}

void AIAssistant::startEveningNote()
{
    if (m_plan)
        eveningNote(*m_plan);
}

void AIAssistant::startAsk(const QString& question)
{
    if (m_plan)
        ask(question, *m_plan, m_plan->meetings(), m_clock());
}

// MARK: - published fields

void AIAssistant::setBusy(std::optional<Busy> busy)
{
    // Each setter signals only on a real change, so setting an equal value again emits nothing.
    if (busy == m_busy)
        return;
    m_busy = busy;
    Q_EMIT busyChanged();
}

void AIAssistant::setTip(const QString& tip)
{
    if (tip == m_tip)
        return;
    m_tip = tip;
    Q_EMIT tipChanged();
}

void AIAssistant::setSlots(std::vector<DaySlot> slots)
{
    if (slots == m_slots)
        return;
    m_slots = std::move(slots);
    Q_EMIT slotsChanged();
}

void AIAssistant::setNote(const QString& note)
{
    if (note == m_note)
        return;
    m_note = note;
    Q_EMIT noteChanged();
}

void AIAssistant::setAnswer(const QString& answer)
{
    if (answer == m_answer)
        return;
    m_answer = answer;
    Q_EMIT answerChanged();
}

void AIAssistant::setCoach(std::optional<FocusPick> coach)
{
    if (coach == m_coach)
        return;
    m_coach = std::move(coach);
    Q_EMIT coachChanged();
}

void AIAssistant::setVoice(std::vector<VoicePlanItem> items, const QString& say)
{
    // A change in either the items or the sentence publishes both and sends one voiceChanged.
    if (items == m_voiceItems && say == m_voiceSay)
        return;
    m_voiceItems = std::move(items);
    m_voiceSay = say;
    Q_EMIT voiceChanged();
}

// MARK: - system prompts

QString AIAssistant::planDayPrompt(int maxPlanned)
{
    // maxPlanned is put into the sentence as the cap, so 5 gives "Choose the 5 tasks that matter
    // most today at most".
    return QStringLiteral("You plan one person's whole day. You get the time now, the meetings already in "
                          "their calendar and a "
                          "numbered list of open tasks (carried-over and overdue ones first). Choose the ") +
           QString::number(maxPlanned) +
           QStringLiteral(" tasks that matter most today at most (overdue, high priority and timed ones "
                          "first, then quick wins) "
                          "and give each one block that does not overlap a meeting or another block, starts "
                          "at or after now and "
                          "ends before 19:00. Put the hardest task in the first free block and leave a short "
                          "gap between blocks. "
                          "Estimate minutes from the task (10 to 120). Answer with JSON only, no other text: "
                          "{\"slots\":[{\"task\":number,\"start\":\"HH:mm\",\"minutes\":number,\"note\":"
                          "\"under 8 words\"}],"
                          "\"tip\":\"one short friendly sentence\"}. No emojis. No em-dashes.");
}

QString AIAssistant::schedulePrompt()
{
    // The answer format matches planDayPrompt's, since both answers go through parseSchedule.
    return QStringLiteral(
        "You lay out one person's day as time blocks. You get the time now, the meetings already in their "
        "calendar "
        "and a numbered list of tasks to do today. Give every task one block that does not overlap a meeting "
        "or "
        "another block, starts at or after now and ends before 19:00. Put the hardest task in the first free "
        "block, "
        "quick ones after meetings, and leave a short gap between blocks. Estimate minutes from the task (10 "
        "to 120). "
        "Answer with JSON only, no other text: "
        "{\"slots\":[{\"task\":number,\"start\":\"HH:mm\",\"minutes\":number,\"note\":\"under 8 words\"}],"
        "\"tip\":\"one short friendly sentence\"}. No emojis. No em-dashes.");
}

QString AIAssistant::coachPrompt()
{
    return QStringLiteral("You are a calm focus coach. You get the time now, the meetings still ahead today, "
                          "how many minutes the "
                          "person has focused of their daily goal, and a numbered list of open tasks. Pick "
                          "ONE task to focus on next "
                          "(overdue, high priority or timed first) and a session length in minutes (15, 25, "
                          "45, 50, 60 or 90) that "
                          "ends before the next meeting, with a break length (3 to 20 minutes). Answer with "
                          "JSON only, no other text: "
                          "{\"task\":number,\"minutes\":number,\"break\":number,\"why\":\"one short friendly "
                          "sentence\"}. No emojis. "
                          "No em-dashes.");
}

QString AIAssistant::voicePrompt()
{
    // The "existing" number refers to the numbered open tasks, the list of plan items passed to
    // parseVoicePlan with the answer.
    return QStringLiteral("You turn what a person said about their day into a plan. You get the time now, "
                          "today's meetings, their "
                          "numbered open tasks and what they said (several lines in order: a later line "
                          "corrects or adds to the "
                          "earlier ones). Build the plan: reuse an open task when they mean it (give its "
                          "number in \"existing\"), "
                          "otherwise add a new task with a short title that starts with a verb. Never invent "
                          "tasks they did not say. "
                          "Give each item a start time (\"HH:mm\", at or after now, not overlapping a "
                          "meeting or another item, before "
                          "20:00) and minutes (10 to 120). Then write one short spoken sentence that says "
                          "how many things are planned "
                          "and asks whether it is right. Answer with JSON only, no other text: "
                          "{\"items\":[{\"existing\":number or "
                          "null,\"title\":\"text\",\"start\":\"HH:mm\",\"minutes\":number}],"
                          "\"say\":\"sentence\"}. No emojis. No em-dashes.");
}

QString AIAssistant::breakDownPrompt()
{
    return QStringLiteral("You split one task into 3 to 6 small concrete steps, in the order to do them. "
                          "Each step starts with a verb "
                          "and is under 8 words. No numbering. Answer with JSON only, no other text: "
                          "{\"steps\":[\"step\"]}. No "
                          "emojis. No em-dashes.");
}

QString AIAssistant::capturePrompt()
{
    return QStringLiteral("You turn a person's brain dump into separate tasks, in the order they said them. "
                          "Keep each task short, "
                          "starting with a verb. Keep a day or time they gave (\"tomorrow 5pm\", \"friday\") "
                          "at the end of the task. "
                          "Add \"!high\" only when they said it is urgent or important. Do not invent tasks. "
                          "Answer with JSON only, no "
                          "other text: {\"tasks\":[\"task\"]}. No emojis. No em-dashes.");
}

QString AIAssistant::eveningNotePrompt()
{
    return QStringLiteral("You write a short, warm and honest end-of-day note for one person from their "
                          "numbers. Two sentences at "
                          "most. Say what went well first, then one gentle suggestion for tomorrow if "
                          "something was left over. No "
                          "emojis. No em-dashes. Plain text only.");
}

QString AIAssistant::askPrompt()
{
    return QStringLiteral("You are a calm day-planning helper inside a Linux desktop app. Answer the "
                          "person's question using only the "
                          "context you are given: their open tasks and today's meetings. At most 3 short "
                          "sentences. If the answer is "
                          "not in the context, say so. No emojis. No em-dashes. Plain text only.");
}

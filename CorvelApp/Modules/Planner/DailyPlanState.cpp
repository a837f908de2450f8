/*
 * Keeps the book of daily plans and drives the rituals around it: picking the day's tasks by hand
 * or by voice, watching the plan get done, and the evening review. Plans are keyed by day key and
 * refer to planner tasks or reminders through TaskRef. Titles, done state and candidates are
 * worked out on each call from the planner store and the reminder list. All state changes go
 * through setBook, setPicked, setCarry or setMode, which emit only on a real change, and changes
 * to a real book are followed by save(). The clock and calendar are injected, so every "today"
 * here is the clock's current day in that calendar.
 */
#include "Modules/Planner/DailyPlanState.h"

#include "Modules/Focus/FocusSession.h"
#include "Modules/Garden/DayKey.h"
#include "Modules/Planner/PlannerStore.h"
#include "Modules/Tasks/TasksState.h"

#include <CorvelCore/QuickAdd.h>

#include <algorithm>

using corvel::SysTime;

namespace {

// Compared through day keys, so the calendar decides where midnight falls.
bool onSameDay(SysTime a, SysTime b, const corvel::Calendar& calendar)
{
    return DayKey::of(a, calendar) == DayKey::of(b, calendar);
}

bool contains(const std::vector<TaskRef>& refs, const TaskRef& ref)
{
    return std::find(refs.begin(), refs.end(), ref) != refs.end();
}

} // namespace

DailyPlanState::DailyPlanState(PlannerStore& planner, TasksState& tasks, FocusSession& focus,
                               std::unique_ptr<PlanStore> store, Clock clock, CalendarSource calendar,
                               AIClient* ai, QObject* parent)
    : QObject(parent), m_planner(planner), m_tasks(tasks), m_focus(focus), m_store(std::move(store)),
      m_clock(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })),
      m_calendar(calendar ? std::move(calendar) : CalendarSource([] { return corvel::Calendar::current(); })),
      m_ai(ai, m_clock, m_calendar)
{
    m_ai.setPlan(this);
    // Without a store the book starts empty and save() does nothing. A load that yields nothing
    // also leaves the default book.
    if (m_store) {
        if (std::optional<PlanBook> book = m_store->load())
            m_book = std::move(*book);
    }
    // Every change of the tasks or the reminders may finish the day's plan;
    // the views of the plan redraw with them and with the focus session.
    const auto follow = [this] {
        evaluate();
        Q_EMIT changed();
    };
    // Queued, so evaluate runs after the store or list has finished its own change and reads
    // settled state.
    connect(&m_planner, &PlannerStore::tasksChanged, this, follow, Qt::QueuedConnection);
    connect(&m_tasks, &TasksState::itemsChanged, this, follow, Qt::QueuedConnection);
    connect(&m_tasks, &TasksState::completedTodayChanged, this, follow, Qt::QueuedConnection);
    connect(&m_tasks, &TasksState::allowedChanged, this, &DailyPlanState::changed);
    connect(&m_focus, &FocusSession::bookChanged, this, &DailyPlanState::changed);
    connect(&m_focus, &FocusSession::phaseChanged, this, &DailyPlanState::changed);
    // The first evaluation is queued past construction. Hooks such as onPlannedDay that are
    // assigned right after the constructor are then in place if the loaded plan is already
    // finished.
    QMetaObject::invokeMethod(this, [this] { evaluate(); }, Qt::QueuedConnection);
}

DailyPlanState::~DailyPlanState() = default;

// MARK: - state

void DailyPlanState::setMode(Mode mode)
{
    if (assignIfChanged(m_mode, mode)) {
        Q_EMIT modeChanged();
        Q_EMIT changed();
    }
}

void DailyPlanState::setBook(PlanBook book)
{
    // An equal book changes nothing and emits nothing. Callers build a modified copy and hand it
    // in here.
    if (book == m_book)
        return;
    m_book = std::move(book);
    Q_EMIT bookChanged();
    Q_EMIT changed();
}

void DailyPlanState::setPicked(std::vector<TaskRef> picked)
{
    if (picked == m_picked)
        return;
    m_picked = std::move(picked);
    Q_EMIT pickedChanged();
    Q_EMIT changed();
}

void DailyPlanState::setCarry(QSet<TaskRef> carry)
{
    if (carry == m_carry)
        return;
    m_carry = std::move(carry);
    Q_EMIT carryChanged();
    Q_EMIT changed();
}

// Saved with the current clock and calendar. Demonstrations change the book without calling this.
void DailyPlanState::save()
{
    if (m_store)
        m_store->save(m_book, m_clock(), m_calendar());
}

std::string DailyPlanState::todayKey() const
{
    return DayKey::of(m_clock(), m_calendar());
}

// MARK: - derived values

std::optional<DayPlan> DailyPlanState::todayPlan() const
{
    // Returns a copy, so changes to it reach the book only through setBook.
    const auto found = m_book.plans.find(todayKey());
    if (found == m_book.plans.end())
        return std::nullopt;
    return found->second;
}

std::vector<TodayItem> DailyPlanState::items() const
{
    return TodayTasks::items(m_planner.tasks(), m_tasks.items(), m_tasks.allowed(), m_clock(), m_calendar());
}

bool DailyPlanState::isDone(const TaskRef& ref, const DayPlan& plan) const
{
    // A reminder counts as done only once evaluate has recorded it in doneReminders, not merely
    // because it left the open list.
    if (const std::optional<QString> id = ref.reminderID())
        return std::find(plan.doneReminders.begin(), plan.doneReminders.end(), *id) != plan.doneReminders.end();
    // Any ref that is not a reminder is read as a planner ref. A task no longer in the store
    // counts as not done.
    const std::optional<PlannerStore::Task> task = m_planner.task(*ref.plannerID());
    if (!task)
        return false;
    if (task->status == PlannerStore::Status::done)
        return true;
    // A repeating task finished today has moved on but counts as done today.
    return task->lastCompleted && onSameDay(*task->lastCompleted, m_clock(), m_calendar());
}

std::vector<PlannedEntry> DailyPlanState::entries(const DayPlan& plan) const
{
    std::vector<PlannedEntry> out;
    // Reminder entries are always listed, while planner entries whose task is gone are skipped, so
    // the result can be shorter than plan.tasks.
    for (const TaskRef& ref : plan.tasks) {
        if (const std::optional<QString> id = ref.reminderID()) {
            QString title;
            // The title stored at commit wins, so a reminder that was completed and left the list
            // keeps its name. The live list comes next, and the word "Reminder" last.
            if (const auto stored = plan.reminderTitles.find(*id); stored != plan.reminderTitles.end()) {
                title = stored->second;
            } else {
                const auto& reminders = m_tasks.items();
                const auto found = std::find_if(reminders.begin(), reminders.end(),
                                                [&](const TasksState::Item& item) { return item.id == *id; });
                title = found != reminders.end() ? found->title : QStringLiteral("Reminder");
            }
            out.push_back(PlannedEntry{ref, title, isDone(ref, plan)});
            continue;
        }
        const std::optional<PlannerStore::Task> task = m_planner.task(*ref.plannerID());
        if (!task)
            continue; // deleted since it was planned
        out.push_back(PlannedEntry{ref, task->title, isDone(ref, plan)});
    }
    return out;
}

std::vector<TaskRef> DailyPlanState::yesterdayRefs() const
{
    const corvel::Calendar calendar = m_calendar();
    // Yesterday is the start of today moved back one calendar day. If the calendar cannot form
    // that date, there is nothing to carry.
    const std::optional<SysTime> yesterday =
        calendar.adding(corvel::CalendarUnit::day, -1, calendar.startOfDay(m_clock()));
    if (!yesterday)
        return {};
    const auto found = m_book.plans.find(DayKey::of(*yesterday, calendar));
    if (found == m_book.plans.end())
        return {};
    std::vector<TaskRef> refs;
    // Entries still open in yesterday's plan come first, then the refs its review carried forward,
    // and a ref can appear in both.
    for (const PlannedEntry& entry : entries(found->second))
        if (!entry.done)
            refs.push_back(entry.ref);
    if (found->second.review)
        refs.insert(refs.end(), found->second.review->carried.begin(), found->second.review->carried.end());
    return refs;
}

std::optional<TodayItem> DailyPlanState::item(const TaskRef& ref) const
{
    const SysTime now = m_clock();
    const corvel::Calendar calendar = m_calendar();
    // A reminder resolves only while it is in the live list. A planner task resolves only while it
    // exists and is not done.
    if (const std::optional<QString> id = ref.reminderID()) {
        const auto& reminders = m_tasks.items();
        const auto found = std::find_if(reminders.begin(), reminders.end(),
                                        [&](const TasksState::Item& item) { return item.id == *id; });
        if (found == reminders.end())
            return std::nullopt;
        return TodayItem{ref,
                         found->title,
                         found->due,
                         found->hasTime,
                         TodayTasks::overdue(found->due, found->hasTime, now, calendar),
                         TodayTasks::reminderPriority(found->priority),
                         TodayItem::Source::reminders};
    }
    const std::optional<PlannerStore::Task> task = m_planner.task(*ref.plannerID());
    if (!task || task->status == PlannerStore::Status::done)
        return std::nullopt;
    return TodayItem{ref,           task->title,
                     task->due,     task->hasTime,
                     task->overdue(now, calendar), task->priority,
                     TodayItem::Source::planner};
}

std::vector<TodayItem> DailyPlanState::candidates() const
{
    // Suggestions come first, in PlanSuggestions order. Picks missing from them are appended in
    // pick order, and dropped if item() cannot resolve them.
    std::vector<TodayItem> list = PlanSuggestions::order(yesterdayRefs(), items());
    // Picks made earlier (a new task, one the assistant chose) stay visible
    // even when they are not due today.
    for (const TaskRef& ref : m_picked) {
        if (std::any_of(list.begin(), list.end(), [&](const TodayItem& i) { return i.ref == ref; }))
            continue;
        if (std::optional<TodayItem> extra = item(ref))
            list.push_back(std::move(*extra));
    }
    return list;
}

std::vector<TaskRef> DailyPlanState::defaultPicks() const
{
    const std::vector<TodayItem> ordered = PlanSuggestions::order(yesterdayRefs(), items());
    std::vector<TaskRef> refs;
    for (const TodayItem& item : ordered) {
        // maxPlanned caps the default picks, and zero or less gives none.
        if (int(refs.size()) >= m_book.prefs.maxPlanned)
            break;
        refs.push_back(item.ref);
    }
    return refs;
}

DailyPlanState::Progress DailyPlanState::progress() const
{
    const std::optional<DayPlan> plan = todayPlan();
    // With no plan today, the default Progress is returned.
    if (!plan)
        return {};
    Progress progress;
    for (const PlannedEntry& entry : entries(*plan)) {
        ++progress.total;
        // done adds the bool, 1 for each done entry: three entries with two done give total 3 and
        // done 2.
        progress.done += entry.done;
    }
    return progress;
}

DailyPlanState::Remaining DailyPlanState::remainingToday() const
{
    Remaining remaining;
    // A plan with tasks lists only its open entries. No plan, or an empty one, falls back to
    // everything due today.
    if (const std::optional<DayPlan> plan = todayPlan(); plan && !plan->tasks.empty()) {
        for (const PlannedEntry& entry : entries(*plan)) {
            if (entry.done)
                continue;
            ++remaining.count;
            remaining.titles.append(entry.title);
        }
        return remaining;
    }
    for (const TodayItem& item : items()) {
        ++remaining.count;
        remaining.titles.append(item.title);
    }
    return remaining;
}

// MARK: - planning

std::vector<TaskRef> DailyPlanState::openRefsOfToday() const
{
    std::vector<TaskRef> refs;
    if (const std::optional<DayPlan> plan = todayPlan())
        for (const TaskRef& ref : plan->tasks)
            if (!isDone(ref, *plan))
                refs.push_back(ref); // a deleted planner task counts as open here
    return refs;
}

void DailyPlanState::beginPlanning()
{
    // Replanning a day starts from its open refs, so done entries are not offered again (commit
    // keeps them anyway). A first plan starts from the default picks.
    setPicked(todayPlan() ? openRefsOfToday() : defaultPicks());
    setMode(Mode::planning);
}

void DailyPlanState::togglePick(const TaskRef& ref)
{
    std::vector<TaskRef> picked = m_picked;
    // A toggle removes only the first copy of a ref.
    if (const auto found = std::find(picked.begin(), picked.end(), ref); found != picked.end())
        picked.erase(found);
    else
        picked.push_back(ref);
    setPicked(std::move(picked));
}

void DailyPlanState::setPicks(const std::vector<TaskRef>& refs)
{
    // Only refs among the current candidates survive, in the order given. Any other ref is dropped
    // silently.
    std::vector<TaskRef> allowed;
    for (const TodayItem& item : candidates())
        allowed.push_back(item.ref);
    std::vector<TaskRef> picked;
    for (const TaskRef& ref : refs)
        if (contains(allowed, ref))
            picked.push_back(ref);
    setPicked(std::move(picked));
}

std::optional<TaskRef> DailyPlanState::createTask(const QString& text)
{
    const QString line = text.trimmed();
    if (line.isEmpty())
        return std::nullopt;
    const SysTime now = m_clock();
    const corvel::Calendar calendar = m_calendar();
    // QuickAdd reads the title, due date, time, priority, tags and recurrence from the line. A
    // line without a date is due at the start of today.
    const corvel::QuickTask parsed = corvel::QuickAdd::parse(line.toStdString(), now, calendar);
    PlannerStore::Task task;
    task.title = QString::fromStdString(parsed.title);
    task.due = parsed.due ? *parsed.due : calendar.startOfDay(now);
    task.hasTime = parsed.hasTime;
    task.priority = parsed.priority;
    for (const std::string& tag : parsed.tags)
        task.tags.append(QString::fromStdString(tag));
    task.recurrence = parsed.recurrence;
    task.created = now;
    m_planner.add(task);
    return TaskRef::planner(task.id);
}

bool DailyPlanState::addNew(const QString& text)
{
    const std::optional<TaskRef> ref = createTask(text);
    if (!ref)
        return false;
    // The new ref is appended without a duplicate check, since it was just made.
    std::vector<TaskRef> picked = m_picked;
    picked.push_back(*ref);
    setPicked(std::move(picked));
    return true;
}

void DailyPlanState::commitPicked()
{
    commit(m_picked);
}

void DailyPlanState::commit(const std::vector<TaskRef>& refs)
{
    const std::string key = todayKey();
    const std::optional<DayPlan> existing = todayPlan();
    // Nothing picked: the ritual closes and the plan stays as it was. A plan
    // cut down to the entries already done would otherwise count as a planned
    // day finished, and grant the badge for planning nothing.
    if (refs.empty()) {
        setMode(Mode::none);
        setPicked({});
        evaluate();
        return;
    }
    // The new list keeps the existing plan's done entries first, then the given refs in order
    // without repeats. For example, existing [A done, B open] with refs [C, A] gives [A, C], and B
    // leaves the plan.
    std::vector<TaskRef> list;
    if (existing)
        for (const TaskRef& ref : existing->tasks)
            if (isDone(ref, *existing))
                list.push_back(ref);
    for (const TaskRef& ref : refs)
        if (!contains(list, ref))
            list.push_back(ref);

    DayPlan plan;
    plan.day = key;
    plan.tasks = list;
    // Creation time, review, stored titles and done reminders survive a replan, so a second plan
    // on the same day keeps that history.
    plan.created = existing ? existing->created : m_clock();
    plan.review = existing ? existing->review : std::nullopt;
    if (existing) {
        plan.reminderTitles = existing->reminderTitles;
        plan.doneReminders = existing->doneReminders;
    }
    for (const TaskRef& ref : list) {
        const std::optional<QString> id = ref.reminderID();
        if (!id)
            continue;
        // Titles are refreshed from the live list for each reminder in the plan. A reminder not in
        // the list keeps its stored title, if it has one.
        for (const TasksState::Item& item : m_tasks.items())
            if (item.id == *id)
                plan.reminderTitles[*id] = item.title;
    }
    PlanBook book = m_book;
    book.plans[key] = std::move(plan);
    setBook(std::move(book));
    save();
    setMode(Mode::none);
    setPicked({});
    // Evaluated at once, so a plan whose entries are all done already earns its badge without
    // waiting for another change.
    evaluate();
}

void DailyPlanState::cancelPlanning()
{
    // The ritual's own jobs end with it: a late answer would pick for a plan no longer being made.
    if (const std::optional<AIAssistant::Busy>& busy = m_ai.busy();
        busy && (busy->job == AIAssistant::Job::plan || busy->job == AIAssistant::Job::suggest ||
                 busy->job == AIAssistant::Job::voice))
        m_ai.cancel();
    // Each voice hook is optional and is skipped when unset.
    if (voice.cancel)
        voice.cancel();
    if (voice.clear)
        voice.clear();
    setMode(Mode::none);
    setPicked({});
}

void DailyPlanState::evaluate()
{
    std::optional<DayPlan> plan = todayPlan();
    if (!plan)
        return;
    // Without access to the reminders, done reminders are not updated, but planner entries are
    // still checked below.
    if (m_tasks.allowed()) {
        // Only a completion seen in the task list counts: a reminder that merely
        // left the open list (deleted, or the list unreadable for a moment) does not.
        const QSet<QString>& completed = m_tasks.completedToday();
        bool added = false;
        for (const TaskRef& ref : plan->tasks) {
            const std::optional<QString> id = ref.reminderID();
            if (!id || !completed.contains(*id))
                continue;
            // Ids already recorded are skipped, so repeated evaluations add each reminder once and
            // save only when something was added.
            if (std::find(plan->doneReminders.begin(), plan->doneReminders.end(), *id) != plan->doneReminders.end())
                continue;
            plan->doneReminders.push_back(*id);
            added = true;
        }
        if (added) {
            PlanBook book = m_book;
            book.plans[plan->day] = *plan;
            setBook(std::move(book));
            save();
        }
    }
    const std::vector<PlannedEntry> list = entries(*plan);
    // An empty list never completes, so a day planned with nothing, or with only deleted tasks,
    // earns no badge.
    if (list.empty() || !std::all_of(list.begin(), list.end(), [](const PlannedEntry& e) { return e.done; }))
        return;
    // awardPlannedDay decides whether a badge is given. The callback runs only when one comes back
    // and onPlannedDay is set.
    if (const std::optional<FocusAchievement> badge = m_focus.awardPlannedDay(); badge && onPlannedDay)
        onPlannedDay(*badge);
}

bool DailyPlanState::shouldAsk(PlanEvent event, bool signedIn, bool focusRunning, bool commandOrVoiceOpen)
{
    const std::optional<DayPlan> plan = todayPlan();
    PlanContext context;
    context.now = m_clock();
    context.signedIn = signedIn;
    context.promptOn = m_book.prefs.promptOn;
    // A plan with no tasks counts as no plan for prompting.
    context.hasPlanToday = plan && !plan->tasks.empty();
    context.lastPromptDay = m_book.lastPromptDay;
    context.snoozedUntil = m_book.snoozedUntil;
    context.snoozes = m_book.snoozes;
    context.focusRunning = focusRunning;
    context.commandOrVoiceOpen = commandOrVoiceOpen;
    context.event = event;
    context.calendar = m_calendar();
    const bool ask = PlanTrigger::shouldPrompt(context);
    // Showing the prompt records today as the prompted day and lifts any snooze. The snooze count
    // restarts only on the first prompt of a new day, so snoozes add up within one day.
    if (ask) {
        const std::string key = DayKey::of(context.now, context.calendar);
        PlanBook book = m_book;
        if (book.lastPromptDay != key)
            book.snoozes = 0;
        book.lastPromptDay = key;
        book.snoozedUntil.reset();
        setBook(std::move(book));
        save();
    }
    return ask;
}

void DailyPlanState::snooze()
{
    PlanBook book = m_book;
    // Two hours (7200 s) from now. The raised count goes into the next shouldAsk context.
    book.snoozedUntil = m_clock() + std::chrono::seconds(7200);
    book.snoozes += 1;
    setBook(std::move(book));
    save();
}

// MARK: - planning by voice

void DailyPlanState::beginVoice()
{
    // Voice planning starts from today's open refs only, which is empty when there is no plan yet.
    // This differs from beginPlanning's default picks.
    setPicked(openRefsOfToday());
    setMode(Mode::voice);
    if (voice.start)
        voice.start(*this);
}

void DailyPlanState::editVoice()
{
    if (voice.listen)
        voice.listen();
}

void DailyPlanState::confirmVoice()
{
    // Spoken items that name an existing ref are added once. Free titles become new planner tasks,
    // and an empty title adds nothing.
    std::vector<TaskRef> picked = m_picked;
    if (voice.items) {
        for (const VoiceItem& spoken : voice.items()) {
            if (spoken.ref) {
                if (!contains(picked, *spoken.ref))
                    picked.push_back(*spoken.ref);
            } else if (const std::optional<TaskRef> made = createTask(spoken.title)) {
                picked.push_back(*made);
            }
        }
    }
    setPicked(picked);
    // The voice session is stopped before commit, which then closes the ritual and clears the
    // picks set just above.
    if (voice.cancel)
        voice.cancel();
    commit(picked);
}

void DailyPlanState::typeInstead()
{
    // Refs are collected before the session is cancelled and beginPlanning replaces the picks.
    // They are then added to the typed picks without repeats.
    std::vector<TaskRef> kept;
    if (voice.items)
        for (const VoiceItem& spoken : voice.items())
            if (spoken.ref)
                kept.push_back(*spoken.ref);
    if (voice.cancel)
        voice.cancel();
    beginPlanning();
    std::vector<TaskRef> picked = m_picked;
    for (const TaskRef& ref : kept)
        if (!contains(picked, ref))
            picked.push_back(ref);
    setPicked(std::move(picked));
}

// MARK: - the evening review

int DailyPlanState::focusMinutesToday() const
{
    const SysTime now = m_clock();
    const corvel::Calendar calendar = m_calendar();
    std::int64_t seconds = 0;
    // Records count by the day their session ended. Seconds are summed before dividing, so 150 s
    // and 100 s give 4 minutes.
    for (const FocusRecord& record : m_focus.book().records)
        if (onSameDay(record.end, now, calendar))
            seconds += record.focusedSeconds;
    return int(seconds / 60);
}

DailyPlanState::ReviewSummary DailyPlanState::reviewSummary() const
{
    ReviewSummary summary;
    summary.minutes = focusMinutesToday();
    if (const std::optional<DayPlan> plan = todayPlan()) {
        for (const PlannedEntry& entry : entries(*plan)) {
            ++summary.planned;
            if (entry.done)
                ++summary.done;
            else
                summary.open.push_back(entry);
        }
    }
    return summary;
}

void DailyPlanState::beginReview()
{
    QSet<TaskRef> carry;
    // Every open entry starts out carried, and the user unticks whatever should stay behind.
    for (const PlannedEntry& entry : reviewSummary().open)
        carry.insert(entry.ref);
    setCarry(std::move(carry));
    setMode(Mode::review);
}

void DailyPlanState::toggleCarry(const TaskRef& ref)
{
    QSet<TaskRef> carry = m_carry;
    if (carry.contains(ref))
        carry.remove(ref);
    else
        carry.insert(ref);
    setCarry(std::move(carry));
}

void DailyPlanState::finishReview()
{
    std::optional<DayPlan> plan = todayPlan();
    if (!plan) {
        setMode(Mode::none);
        setCarry({});
        return;
    }
    const ReviewSummary summary = reviewSummary();
    const SysTime now = m_clock();
    const corvel::Calendar calendar = m_calendar();
    // Tomorrow is the start of the next calendar day. If the calendar cannot form it, now is used
    // instead.
    const SysTime tomorrow = calendar.adding(corvel::CalendarUnit::day, 1, calendar.startOfDay(now)).value_or(now);
    std::vector<TaskRef> carried;
    for (const PlannedEntry& entry : summary.open) {
        // Refs in the carry set that are not open entries of today's plan are ignored.
        if (!m_carry.contains(entry.ref))
            continue;
        // A planner task is scheduled on tomorrow; a reminder gets its new due
        // date in its own list, its time of day kept as a planner task's is.
        if (const std::optional<QUuid> id = entry.ref.plannerID())
            m_planner.schedule(*id, tomorrow);
        else if (const std::optional<QString> reminder = entry.ref.reminderID())
            m_tasks.moveToDay(*reminder, tomorrow);
        carried.push_back(entry.ref);
    }
    // Recording the review makes reviewDue false for the rest of today, and lets tomorrow's
    // yesterdayRefs offer the carried refs.
    plan->review = DayReview{now, summary.done, summary.planned, summary.minutes, carried};
    PlanBook book = m_book;
    book.plans[plan->day] = *plan;
    setBook(std::move(book));
    save();
    setMode(Mode::none);
    setCarry({});
}

bool DailyPlanState::reviewDue() const
{
    if (!m_book.prefs.reviewOn)
        return false;
    const std::optional<DayPlan> plan = todayPlan();
    // Asked only for a non-empty plan without a review, and at most once a day through
    // lastReviewPromptDay.
    if (!plan || plan->tasks.empty() || plan->review)
        return false;
    if (m_book.lastReviewPromptDay == todayKey())
        return false;
    // The wall clock's time, not the minutes since midnight: on the day the
    // clocks change those differ by an hour.
    const corvel::DateComponents time = m_calendar().components(m_clock());
    // reviewAt counts minutes after midnight on the wall clock. For example, 1260 means 21:00 and
    // is reached at 21:00 or any later time that day.
    return time.hour * 60 + time.minute >= m_book.prefs.reviewAt;
}

void DailyPlanState::markReviewAsked()
{
    PlanBook book = m_book;
    book.lastReviewPromptDay = todayKey();
    setBook(std::move(book));
    save();
}

void DailyPlanState::setReviewAt(int minutes)
{
    PlanBook book = m_book;
    // Clamped to one day's minutes, from 0 (00:00) to 1439 (23:59).
    book.prefs.reviewAt = std::clamp(minutes, 0, 1439);
    setBook(std::move(book));
    save();
}

void DailyPlanState::setPromptOn(bool on)
{
    // An unchanged value skips the save.
    if (m_book.prefs.promptOn == on)
        return;
    PlanBook book = m_book;
    book.prefs.promptOn = on;
    setBook(std::move(book));
    save();
}

void DailyPlanState::setReviewOn(bool on)
{
    if (m_book.prefs.reviewOn == on)
        return;
    PlanBook book = m_book;
    book.prefs.reviewOn = on;
    setBook(std::move(book));
    save();
}

// MARK: - demonstrations

void DailyPlanState::loadDemo()
{
    std::vector<TaskRef> refs;
    const std::vector<PlannerStore::Task>& tasks = m_planner.tasks();
    // The demo plan takes the first done task, if there is one, then open tasks in store order. It
    // stops at four tasks with a done one, or three without.
    const auto done = std::find_if(tasks.begin(), tasks.end(),
                                   [](const PlannerStore::Task& t) { return t.status == PlannerStore::Status::done; });
    if (done != tasks.end())
        refs.push_back(TaskRef::planner(done->id));
    for (const PlannerStore::Task& task : tasks) {
        if (task.status == PlannerStore::Status::done)
            continue;
        if (int(refs.size()) >= (done != tasks.end() ? 4 : 3))
            break;
        refs.push_back(TaskRef::planner(task.id));
    }
    DayPlan plan;
    plan.day = todayKey();
    plan.tasks = refs;
    plan.created = m_clock();
    PlanBook book = m_book;
    book.plans[plan.day] = std::move(plan);
    // The demo book also records today as the prompted day, which shouldAsk later passes on to
    // PlanTrigger.
    book.lastPromptDay = todayKey();
    setBook(std::move(book)); // a demonstration is never saved
}

void DailyPlanState::showDemo(const QString& name)
{
    if (name == QLatin1String("choose")) {
        setMode(Mode::choose);
    } else if (name == QLatin1String("listening")) {
        // The listening and confirming screens belong to planning by voice.
        setMode(Mode::voice);
        if (voice.demo)
            voice.demo(name);
    } else if (name == QLatin1String("confirm")) {
        setMode(Mode::voice);
        // The confirming screen shows spoken items, which the assistant's voice demo loads for the
        // current time.
        m_ai.loadVoiceDemo(m_clock());
        if (voice.demo)
            voice.demo(name);
    } else {
        // Any other name closes the ritual, ending the planning jobs and the voice session just as
        // a real cancel does.
        cancelPlanning();
    }
}

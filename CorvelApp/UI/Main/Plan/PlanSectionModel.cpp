/*
 * Builds everything the Plan section draws from the daily plan, the planner store, today's
 * reminders and the AI helper, and passes the view's actions back to them. setFeatures connects
 * each of those states' change signals to refresh, which rebuilds every row list and text in one
 * pass and emits changed once at the end. Actions take row keys ("p:<uuid>", "r:<id>") or planner
 * task ids as text, parse them with refOf or idOf, and return without effect when parsing fails or
 * no Features is set. The AI jobs other than breakDown start only when the helper is ready and
 * idle, and the brain dump runs as a coroutine holding guarded pointers, so it can finish after
 * its box or the section is gone.
 */
#include "UI/Main/Plan/PlanSectionModel.h"

#include "UI/Main/Kit/Field.h"
#include "UI/Main/Plan/PlanText.h"

#include "Base/Defaults.h"
#include "Modules/AI/AIAssistant.h"
#include "Modules/AI/AIClient.h"
#include "Modules/Features.h"
#include "Modules/Focus/LenientJson.h"
#include "Modules/Garden/DayKey.h"
#include "Modules/Planner/DailyPlanState.h"
#include "Modules/Planner/PlanTrigger.h"
#include "Modules/Planner/PlannerStore.h"
#include "Modules/Planner/TodayTasks.h"
#include "Modules/Tasks/TasksState.h"

#include <CorvelCore/QuickAdd.h>

#include <QCoroTask>

using corvel::SysTime;

namespace {

// Stored in the AI client's defaults: read once in setFeatures, written by setShowReminders.
const QString showRemindersKey = QStringLiteral("plan.showReminders");

// Makes the taskId text rows carry; idOf turns it back into an id when the view hands it to an
// action.
QString idText(const QUuid& id)
{
    return QString::fromStdString(LenientJson::uuidText(id));
}

// Text QUuid cannot parse comes back as a null QUuid, which is reported as no id, so an action
// given a bad id returns without touching the store.
std::optional<QUuid> idOf(const QString& text)
{
    const QUuid id = QUuid::fromString(text);
    if (id.isNull())
        return std::nullopt;
    return id;
}

// Turns dueLabel's "no label" (no due date, or due today with no time) into the empty string that
// PlanRow.due uses for none.
QString dueText(const std::optional<SysTime>& due, bool hasTime, SysTime now,
                const corvel::Calendar& calendar)
{
    return PlanText::dueLabel(due, hasTime, now, calendar).value_or(QString());
}

// Row for one planner task, shared by the upcoming, inbox, done and board lists; on, header,
// source, detail and bar keep their defaults.
PlanRow taskRow(const PlannerStore::Task& task, SysTime now, const corvel::Calendar& calendar)
{
    PlanRow row;
    row.key = TodayItem::key(TaskRef::planner(task.id));
    row.taskId = idText(task.id);
    row.title = task.title;
    row.due = dueText(task.due, task.hasTime, now, calendar);
    row.overdue = task.overdue(now, calendar);
    row.priority = task.priority;
    row.tags = task.tags;
    row.done = task.status == PlannerStore::Status::done;
    return row;
}

// Only reminders get a source label; planner entries leave it empty.
QString sourceOf(const TaskRef& ref)
{
    return ref.kind() == TaskRef::Kind::reminder ? QStringLiteral("Reminders") : QString();
}

// The brain dump's job: the box is emptied only when the job made tasks, and
// only if the box and the section are still there when it ends.
QCoro::Task<> capture(QPointer<AIAssistant> ai, PlannerStore* planner, QString text, QPointer<Field> box,
                      QPointer<PlanSectionModel> section)
{
    // The text was copied out of the box before the job started, so typing in the box while the
    // job runs does not change what is sent.
    const int made = co_await ai->capture(std::move(text), *planner);
    // Zero or a negative count leaves the box's text in place and emits nothing.
    if (made <= 0)
        co_return;
    if (box)
        box->setValue(QString());
    if (section)
        Q_EMIT section->made(made);
}

} // namespace

PlanSectionModel::PlanSectionModel(QObject* parent) : QObject(parent) {}

PlanSectionModel::~PlanSectionModel() = default;

// The same pointer returns early so connections are never doubled. Old connections are cut before
// new ones are made so a replaced Features stops driving refresh; setting null still refreshes,
// which empties every list.
void PlanSectionModel::setFeatures(Features* features)
{
    if (features == m_features)
        return;
    for (const QMetaObject::Connection& watch : std::as_const(m_watches))
        disconnect(watch);
    m_watches.clear();
    m_features = features;
    if (features) {
        // The switch is read once, when the section is made.
        m_showReminders = features->ai().defaults().boolean(showRemindersKey).value_or(true);
        // Keeps each connection so the next setFeatures call can cut it; generic so one helper
        // serves every sender and signal type.
        const auto watch = [this](auto* sender, auto signal) {
            m_watches.append(connect(sender, signal, this, &PlanSectionModel::refresh));
        };
        watch(&features->planner(), &PlannerStore::tasksChanged);
        watch(&features->tasks(), &TasksState::itemsChanged);
        watch(&features->tasks(), &TasksState::allowedChanged);
        watch(&features->plan(), &DailyPlanState::changed);
        watch(&features->plan(), &DailyPlanState::carryChanged);
        watch(&features->plan().ai(), &AIAssistant::busyChanged);
        watch(&features->plan().ai(), &AIAssistant::slotsChanged);
        watch(&features->ai(), &AIClient::settingsChanged);
    }
    refresh();
    Q_EMIT featuresChanged();
}

// These accessors return null without Features; every caller checks m_features first.
PlannerStore* PlanSectionModel::planner() const
{
    return m_features ? &m_features->planner() : nullptr;
}

TasksState* PlanSectionModel::tasks() const
{
    return m_features ? &m_features->tasks() : nullptr;
}

DailyPlanState* PlanSectionModel::plan() const
{
    return m_features ? &m_features->plan() : nullptr;
}

AIAssistant* PlanSectionModel::assistant() const
{
    return m_features ? &m_features->plan().ai() : nullptr;
}

AIClient* PlanSectionModel::client() const
{
    return m_features ? &m_features->ai() : nullptr;
}

// "p:" needs a parseable uuid after it and "r:" at least one character: "p:xyz" and "r:" give
// none, and so do header ("day:") and block ("slot:") keys, so those rows never reach an action.
std::optional<TaskRef> PlanSectionModel::refOf(const QString& key)
{
    if (key.startsWith(QLatin1String("p:"))) {
        if (const std::optional<QUuid> id = idOf(key.mid(2)))
            return TaskRef::planner(*id);
        return std::nullopt;
    }
    if (key.startsWith(QLatin1String("r:")) && key.size() > 2)
        return TaskRef::reminder(key.mid(2));
    return std::nullopt;
}

// A mode value outside the enum matches no case and is treated like none. Example: mode none with
// hasPlan false gives Empty, with hasPlan true gives Planned.
PlanSectionModel::Card PlanSectionModel::cardFor(int mode, bool hasPlan)
{
    switch (DailyPlanState::Mode(mode)) {
    case DailyPlanState::Mode::planning:
        return Card::Picker;
    case DailyPlanState::Mode::review:
        return Card::Review;
    case DailyPlanState::Mode::choose:
        return Card::Choose;
    case DailyPlanState::Mode::voice:
        return Card::Voice;
    case DailyPlanState::Mode::none:
        break;
    }
    return hasPlan ? Card::Planned : Card::Empty;
}

// Rebuilds every list from scratch on any watched signal; PlanRows::set keeps delegates when a
// list's keys are unchanged, and the single changed signal at the end covers every scalar
// property.
void PlanSectionModel::refresh()
{
    if (!m_features) {
        // Only the lists are cleared here; the texts and flags keep their last values.
        for (PlanRows* rows : {&m_planned, &m_candidates, &m_leftOver, &m_today, &m_upcoming, &m_inbox,
                               &m_done, &m_board[0], &m_board[1], &m_board[2], &m_timeline})
            rows->set({});
        Q_EMIT changed();
        return;
    }
    // These are references into Features, so none is null while m_features is set.
    const DailyPlanState& day = *plan();
    const PlannerStore& store = *planner();
    const TasksState& reminders = *tasks();
    const AIAssistant& ai = *assistant();
    // Read once so every label and list built in this pass uses the same instant and calendar.
    const SysTime now = day.now();
    const corvel::Calendar calendar = day.calendar();

    m_subtitle = PlanText::date(now, calendar, PlanText::DateStyle::longDay);

    // The plan card.
    const std::optional<DayPlan> todayPlan = day.todayPlan();
    // A stored plan with no tasks counts as no plan, so the card shows Empty rather than Planned.
    m_hasPlan = todayPlan && !todayPlan->tasks.empty();
    m_card = cardFor(int(day.mode()), m_hasPlan);
    // Only the count of suggestions that PlanSuggestions::order gives from yesterday's refs and
    // today's items is shown.
    m_waitingText = PlanText::waiting(int(PlanSuggestions::order(day.yesterdayRefs(), day.items()).size()));
    const DailyPlanState::Progress progress = day.progress();
    m_progressText = PlanText::progress(progress.done, progress.total);
    // Needs a non-zero total: 3 of 3 is all done, 0 of 0 is not.
    m_allDone = progress.total > 0 && progress.done == progress.total;
    m_progress = PlanText::fraction(progress.done, progress.total);
    m_promptOn = day.book().prefs.promptOn;
    m_reviewOn = day.book().prefs.reviewOn;
    m_reviewAt = day.book().prefs.reviewAt;
    // The wrap-up prompt shows only while the review is switched on and today's plan exists
    // without a stored review.
    m_showWrapUp = m_reviewOn && todayPlan && !todayPlan->review;
    std::vector<PlanRow> planned;
    // Planned rows carry key, title, done and source only; no due date or taskId.
    if (todayPlan)
        for (const PlannedEntry& entry : day.entries(*todayPlan)) {
            PlanRow row;
            row.key = entry.key();
            row.title = entry.title;
            row.done = entry.done;
            row.source = sourceOf(entry.ref);
            planned.push_back(std::move(row));
        }
    m_planned.set(std::move(planned));

    // The picker.
    std::vector<PlanRow> candidates;
    for (const TodayItem& item : day.candidates()) {
        PlanRow row;
        row.key = item.key();
        row.title = item.title;
        row.due = dueText(item.due, item.hasTime, now, calendar);
        row.overdue = item.overdue;
        row.source = sourceOf(item.ref);
        // On marks a candidate already picked, found by comparing refs against the picked list.
        row.on = std::find(day.picked().begin(), day.picked().end(), item.ref) != day.picked().end();
        candidates.push_back(std::move(row));
    }
    m_candidates.set(std::move(candidates));
    // Empty until the picked count goes above the plan's maximum.
    m_limitNote = PlanText::limitNote(day.pickedCount(), day.book().prefs.maxPlanned);

    // The review.
    const DailyPlanState::ReviewSummary summary = day.reviewSummary();
    m_reviewLine = PlanText::reviewLine(summary.done, summary.planned, summary.minutes);
    std::vector<PlanRow> leftOver;
    for (const PlannedEntry& entry : summary.open) {
        PlanRow row;
        row.key = entry.key();
        row.title = entry.title;
        row.source = sourceOf(entry.ref);
        // Only planner entries get a taskId; reminder entries leave it empty.
        if (const std::optional<QUuid> id = entry.ref.plannerID())
            row.taskId = idText(*id);
        // On marks an entry set to carry to tomorrow.
        row.on = day.carry().contains(entry.ref);
        leftOver.push_back(std::move(row));
    }
    m_leftOver.set(std::move(leftOver));

    // The tasks card.
    m_remindersAllowed = reminders.allowed();
    std::vector<PlanRow> today;
    for (const TodayItem& item : TodayTasks::items(store.tasks(), reminders.items(),
                                                   reminders.allowed() && m_showReminders, now, calendar)) {
        PlanRow row;
        row.key = item.key();
        row.title = item.title;
        row.due = dueText(item.due, item.hasTime, now, calendar);
        row.overdue = item.overdue;
        row.priority = item.priority;
        row.source = sourceOf(item.ref);
        if (const std::optional<QUuid> id = item.ref.plannerID()) {
            row.taskId = idText(*id);
            // Tags come from the store's copy of the task; a task the store no longer has gets
            // none.
            if (const std::optional<PlannerStore::Task> task = store.task(*id))
                row.tags = task->tags;
        }
        today.push_back(std::move(row));
    }
    m_today.set(std::move(today));

    // Each upcoming day gets a header row ahead of its tasks; the header's key comes from the day
    // key, so it stays the same across refreshes of the same day.
    const PlannerStore::Views& views = store.views(now);
    std::vector<PlanRow> upcoming;
    for (const auto& [start, dayTasks] : views.upcoming) {
        PlanRow header;
        header.key = QStringLiteral("day:") + QString::fromStdString(DayKey::of(start, calendar));
        header.title = PlanText::date(start, calendar, PlanText::DateStyle::weekdayShortDay);
        header.header = true;
        upcoming.push_back(std::move(header));
        for (const PlannerStore::Task& task : dayTasks)
            upcoming.push_back(taskRow(task, now, calendar));
    }
    m_upcoming.set(std::move(upcoming));

    std::vector<PlanRow> inbox;
    for (const PlannerStore::Task& task : views.inbox)
        inbox.push_back(taskRow(task, now, calendar));
    m_inbox.set(std::move(inbox));

    std::vector<PlanRow> done;
    for (const PlannerStore::Task& task : PlanText::doneList(store.tasks()))
        done.push_back(taskRow(task, now, calendar));
    m_done.set(std::move(done));

    // Columns 0, 1 and 2 are published as boardTodo, boardDoing and boardDone.
    for (std::size_t column = 0; column < 3; ++column) {
        std::vector<PlanRow> cards;
        for (const PlannerStore::Task& task : views.board[column])
            cards.push_back(taskRow(task, now, calendar));
        m_board[column].set(std::move(cards));
    }

    // The AI helper.
    const AIClient& aiClient = *client();
    m_aiEnabled = aiClient.enabled();
    // Only the presence of a key is checked, not whether it works.
    const bool hasKey = aiClient.key().has_value();
    m_aiReady = m_aiEnabled && hasKey;
    m_aiUnavailable = PlanText::aiUnavailable(m_aiEnabled, hasKey);
    // True only while the running job is a day plan; other jobs leave it false.
    m_planningDay = ai.busy() && ai.busy()->job == AIAssistant::Job::plan;
    std::vector<PlanRow> blocks;
    // Only blocks starting today are shown; each key comes from the block's index, so a block
    // keeps its delegate while its index stays the same.
    for (const DaySlot& slot : PlanText::todaySlots(ai.daySlots(), now, calendar)) {
        PlanRow row;
        row.key = QStringLiteral("slot:") + QString::number(slot.index);
        row.title = slot.title;
        row.due = PlanText::date(slot.start, calendar, PlanText::DateStyle::shortTime);
        row.detail = PlanText::slotDetail(slot.minutes, slot.note);
        row.bar = PlanText::slotBar(slot.minutes);
        blocks.push_back(std::move(row));
    }
    m_timeline.set(std::move(blocks));

    Q_EMIT changed();
}

// Without Features nothing is stored and the switch does not move.
void PlanSectionModel::setShowReminders(bool on)
{
    if (!m_features)
        return;
    // The value is written before the comparison, so it is stored even when unchanged; only a real
    // change triggers refresh.
    m_features->ai().defaults().setBool(showRemindersKey, on);
    if (on == m_showReminders)
        return;
    m_showReminders = on;
    refresh();
}

// MARK: - actions

void PlanSectionModel::appear()
{
    // Reading is switched on only when access was granted; nothing here switches it off.
    if (TasksState* state = tasks(); state && state->allowed())
        state->setActive(true);
}

void PlanSectionModel::toggle(const QString& key)
{
    const std::optional<TaskRef> ref = refOf(key);
    if (!ref || !m_features)
        return;
    // A reminder is looked up among the current items; one no longer listed is ignored, and a
    // found one is completed (never reopened) by passing a copy of it.
    if (const std::optional<QString> reminder = ref->reminderID()) {
        const std::vector<TasksState::Item>& items = tasks()->items();
        const auto found = std::find_if(items.begin(), items.end(),
                                        [&](const TasksState::Item& item) { return item.id == *reminder; });
        if (found != items.end())
            tasks()->complete(TasksState::Item(*found));
        return;
    }
    // refOf makes only reminder and planner refs, so whatever is not a reminder is a planner task.
    planner()->toggleDone(*ref->plannerID());
}

bool PlanSectionModel::addTask(const QString& text)
{
    // A line that is blank after trimming returns false and emits nothing.
    const QString line = text.trimmed();
    if (line.isEmpty() || !m_features)
        return false;
    const SysTime now = plan()->now();
    const corvel::Calendar calendar = plan()->calendar();
    // Dates in the line are read against the plan's own now and calendar, the same ones refresh
    // uses.
    const corvel::QuickTask parsed = corvel::QuickAdd::parse(line.toStdString(), now, calendar);
    PlannerStore::Task task;
    task.title = QString::fromStdString(parsed.title).trimmed();
    // A line of nothing but marks ("#home !high") keeps its words as the title.
    if (task.title.isEmpty())
        task.title = line;
    task.due = parsed.due;
    task.hasTime = parsed.hasTime;
    task.priority = parsed.priority;
    for (const std::string& tag : parsed.tags)
        task.tags.append(QString::fromStdString(tag));
    task.recurrence = parsed.recurrence;
    task.created = now;
    // Every added task emits made(1) so the view plays its cue.
    planner()->add(task);
    Q_EMIT made(1);
    return true;
}

void PlanSectionModel::schedule(const QString& taskId, int days)
{
    const std::optional<QUuid> id = idOf(taskId);
    if (!id || !m_features)
        return;
    // Negative days clears the date, 0 schedules at now itself, and a positive count adds that
    // many calendar days to now; if adding fails nothing is scheduled.
    if (days < 0) {
        planner()->schedule(*id, std::nullopt);
        return;
    }
    const SysTime now = plan()->now();
    const std::optional<SysTime> day =
        days == 0 ? now : plan()->calendar().adding(corvel::CalendarUnit::day, days, now);
    if (day)
        planner()->schedule(*id, *day);
}

void PlanSectionModel::deleteTask(const QString& taskId)
{
    if (const std::optional<QUuid> id = idOf(taskId); id && m_features)
        planner()->remove(*id);
}

void PlanSectionModel::setStatus(const QString& taskId, int status)
{
    const std::optional<QUuid> id = idOf(taskId);
    // Accepts only 0, 1 or 2, which index allStatuses; anything else is ignored.
    if (!id || !m_features || status < 0 || status > 2)
        return;
    planner()->setStatus(*id, PlannerStore::allStatuses[std::size_t(status)]);
}

void PlanSectionModel::breakDown(const QString& taskId)
{
    const std::optional<QUuid> id = idOf(taskId);
    // Needs a ready helper but, unlike the other AI jobs, does not check whether one is already
    // running.
    if (!id || !m_features || !aiReady())
        return;
    assistant()->breakDown(*id, *planner());
}

void PlanSectionModel::requestAccess()
{
    if (m_features)
        tasks()->requestAccess();
}

void PlanSectionModel::startPlanning()
{
    if (!m_features)
        return;
    // Asks the client directly instead of the cached aiReady: a ready client opens the choice
    // card, otherwise the picker opens.
    if (client()->ready())
        plan()->setMode(DailyPlanState::Mode::choose);
    else
        plan()->beginPlanning();
}

void PlanSectionModel::typeIt()
{
    if (!m_features)
        return;
    // From voice mode this switches to typing; from anything else it starts the picker.
    if (plan()->mode() == DailyPlanState::Mode::voice)
        plan()->typeInstead();
    else
        plan()->beginPlanning();
}

void PlanSectionModel::beginReview()
{
    if (m_features)
        plan()->beginReview();
}

void PlanSectionModel::togglePick(const QString& key)
{
    if (const std::optional<TaskRef> ref = refOf(key); ref && m_features)
        plan()->togglePick(*ref);
}

bool PlanSectionModel::addPick(const QString& text)
{
    // Nothing is emitted when the plan refuses the text.
    if (!m_features || !plan()->addNew(text))
        return false;
    Q_EMIT made(1);
    return true;
}

void PlanSectionModel::startDay()
{
    if (m_features)
        plan()->commitPicked();
}

void PlanSectionModel::cancelPlanning()
{
    if (m_features)
        plan()->cancelPlanning();
}

void PlanSectionModel::toggleCarry(const QString& key)
{
    const std::optional<TaskRef> ref = refOf(key);
    if (!ref || !m_features)
        return;
    plan()->toggleCarry(*ref);
}

void PlanSectionModel::finishReview()
{
    if (m_features)
        plan()->finishReview();
}

void PlanSectionModel::notNow()
{
    if (!m_features)
        return;
    DailyPlanState& day = *plan();
    day.setMode(DailyPlanState::Mode::none);
    // Iterates a copy because each toggle changes the carry set; toggling every carried ref
    // removes them all, leaving nothing to carry.
    const QSet<TaskRef> carry = day.carry();
    for (const TaskRef& ref : carry)
        day.toggleCarry(ref);
}

void PlanSectionModel::setPromptOn(bool on)
{
    if (m_features)
        plan()->setPromptOn(on);
}

void PlanSectionModel::setReviewOn(bool on)
{
    if (m_features)
        plan()->setReviewOn(on);
}

void PlanSectionModel::setReviewAt(int minutes)
{
    if (m_features)
        plan()->setReviewAt(minutes);
}

void PlanSectionModel::planDay()
{
    // Each AI job needs Features, a ready helper and no job running.
    if (m_features && aiReady() && !assistant()->isBusy())
        assistant()->planDay(*plan(), plan()->meetings(), plan()->now());
}

void PlanSectionModel::scheduleDay()
{
    if (m_features && aiReady() && !assistant()->isBusy())
        assistant()->schedule(*plan(), plan()->meetings(), plan()->now());
}

void PlanSectionModel::suggestPicks()
{
    if (m_features && aiReady() && !assistant()->isBusy())
        assistant()->suggestPicks(*plan());
}

void PlanSectionModel::eveningNote()
{
    if (m_features && aiReady() && !assistant()->isBusy())
        assistant()->eveningNote(*plan());
}

void PlanSectionModel::captureDump(Field* dump)
{
    // A missing box, a helper that is not ready or one already busy leaves the box untouched.
    if (!m_features || !dump || !aiReady() || assistant()->isBusy())
        return;
    // The returned task is not awaited: the job runs on and ends through its guarded pointers.
    capture(assistant(), planner(), dump->value().toString(), dump, this);
}

void PlanSectionModel::ask(const QString& question)
{
    // Questions also get the calendar's events, which no other AI job receives here.
    if (m_features && aiReady() && !assistant()->isBusy())
        assistant()->ask(question, *plan(), m_features->calendar().events(), plan()->now());
}

/*
 * Edits one PlannerStore task through a working copy that the view binds to. Typing in title,
 * notes or tags sets a bit in m_dirty and rearms a delayed save. flush then writes only the dirty
 * fields onto the store's current copy through patch, so fields another view changed meanwhile
 * survive. Click actions flush pending typing first and then patch or call the store at once. When
 * the store reports tasksChanged, load refreshes the copy but keeps dirty fields as typed.
 * Switching planner or task, and destruction, flush first, so typing lands on the task it was
 * typed for.
 */
#include "UI/PanelParts/Plan/TaskEdit.h"

#include "UI/PanelParts/Plan/PlanChips.h"
#include "UI/PanelParts/Plan/PlanDates.h"
#include "UI/PanelParts/Plan/PlanPageModel.h"

#include <QDesktopServices>
#include <QVariantMap>

#include <algorithm>

using corvel::SysTime;

// By default the editor owns a TimerDelays; setDelays only repoints m_delays, and the owned one
// stays alive. Links open through the desktop unless setOpener replaces the opener.
TaskEdit::TaskEdit(QObject* parent)
    : QObject(parent), m_ownDelays(std::make_unique<TimerDelays>()), m_delays(m_ownDelays.get()),
      m_opener([](const QUrl& url) { return QDesktopServices::openUrl(url); })
{}

TaskEdit::~TaskEdit()
{
    // Writes any typing still waiting for its delayed save, so closing the editor loses nothing.
    flush();
}

std::optional<QUuid> TaskEdit::id() const
{
    // An empty or malformed id parses to a null QUuid and yields none, so every store call below
    // is skipped.
    const QUuid id = QUuid::fromString(m_taskId);
    return id.isNull() ? std::nullopt : std::optional(id);
}

void TaskEdit::setPlanner(PlannerStore* planner)
{
    if (planner == m_planner)
        return;
    // Flushes before switching, so pending typing is written to the store it was typed against.
    flush();
    // Removes every connection from the old store to this editor, not only tasksChanged.
    if (m_planner)
        disconnect(m_planner, nullptr, this, nullptr);
    m_planner = planner;
    if (planner)
        connect(planner, &PlannerStore::tasksChanged, this, &TaskEdit::load);
    load();
    Q_EMIT plannerChanged();
}

void TaskEdit::setTaskId(const QString& taskId)
{
    if (taskId == m_taskId)
        return;
    // The old task's typing is written before its dirty bits, tag text and draft are reset.
    // m_exists is cleared so the next load counts as the first one and rebuilds the tag text.
    flush();
    m_taskId = taskId;
    m_dirty = 0;
    m_tagsText.clear();
    m_subDraft.clear();
    m_exists = false;
    load();
    Q_EMIT taskIdChanged();
}

// The store's copy, but what the user typed and has not saved yet stays.
void TaskEdit::load()
{
    const auto id = this->id();
    const std::optional<PlannerStore::Task> stored = m_planner && id ? m_planner->task(*id) : std::nullopt;
    // The tag text is rebuilt only when the task was not present before. Later store updates
    // therefore leave the raw text alone, e.g. a trailing ", " the user has just typed.
    const bool first = !m_exists;
    m_exists = stored.has_value();
    // When the store has no such task, the working copy keeps its last values and only exists
    // turns false.
    if (stored) {
        PlannerStore::Task next = *stored;
        if (m_dirty & TitleField)
            next.title = m_task.title;
        if (m_dirty & NotesField)
            next.notes = m_task.notes;
        if (m_dirty & TagsField)
            next.tags = m_task.tags;
        m_task = std::move(next);
        if (first)
            m_tagsText = m_task.tags.join(QStringLiteral(", "));
    }
    Q_EMIT changed();
}

void TaskEdit::typed(Field field)
{
    m_dirty |= field;
    Q_EMIT changed();
    // Each keystroke replaces m_save and drops the earlier handle, so with saveSeconds at 0.5 the
    // write happens half a second after the last keystroke.
    m_save = m_delays->after(saveSeconds, [this] {
        // Dropping the handle here would end the closure that runs.
        std::unique_ptr<Delays::Pending> running = std::move(m_save);
        flush();
    });
}

void TaskEdit::setTitle(const QString& title)
{
    // An unchanged value returns early, so a binding writing back the same text neither marks the
    // field dirty nor rearms the save.
    if (title == m_task.title)
        return;
    m_task.title = title;
    typed(TitleField);
}

void TaskEdit::setNotes(const QString& notes)
{
    if (notes == m_task.notes)
        return;
    m_task.notes = notes;
    typed(NotesField);
}

void TaskEdit::setTags(const QString& text)
{
    if (text == m_tagsText)
        return;
    // The raw text is kept for display, while the task gets the parsed tag list that is actually
    // saved.
    m_tagsText = text;
    m_task.tags = PlanChips::tags(text);
    typed(TagsField);
}

void TaskEdit::setSubDraft(const QString& text)
{
    if (text == m_subDraft)
        return;
    // The draft is never dirty or saved on its own; only addSubtask consumes it.
    m_subDraft = text;
    Q_EMIT changed();
}

void TaskEdit::flush()
{
    // Dropping the handle cancels a pending delayed save, so an explicit flush is not followed by
    // a second one.
    m_save.reset();
    if (!m_dirty)
        return;
    // The dirty set and values are copied and cleared before the write. Any load that follows the
    // store update therefore takes the stored fields instead of keeping them as typed.
    const unsigned dirty = m_dirty;
    const PlannerStore::Task mine = m_task;
    m_dirty = 0;
    patch([&](PlannerStore::Task& task) {
        if (dirty & TitleField)
            task.title = mine.title;
        if (dirty & NotesField)
            task.notes = mine.notes;
        if (dirty & TagsField)
            task.tags = mine.tags;
    });
}

// Reads the store's current task, not the working copy, so only what `change` touches differs from
// the store. A missing store, id or task makes it a no-op.
void TaskEdit::patch(const std::function<void(PlannerStore::Task&)>& change)
{
    const auto id = this->id();
    if (!m_planner || !id)
        return;
    std::optional<PlannerStore::Task> current = m_planner->task(*id);
    if (!current)
        return;
    change(*current);
    m_planner->update(*current);
}

void TaskEdit::setPriority(int priority)
{
    // Each click action flushes first, so the store's copy that the patch starts from already
    // holds the typed fields.
    flush();
    patch([&](PlannerStore::Task& task) { task.priority = priority; });
}

void TaskEdit::setRepeat(int recurrence)
{
    flush();
    std::optional<corvel::Recurrence> chosen;
    // Any index outside allRecurrences, such as -1, clears the repetition.
    if (recurrence >= 0 && recurrence < int(corvel::allRecurrences.size()))
        chosen = corvel::allRecurrences[std::size_t(recurrence)];
    patch([&](PlannerStore::Task& task) { task.recurrence = chosen; });
    // A repeating task always has a date: an undated one starts today.
    const auto id = this->id();
    if (chosen && m_planner && id) {
        // The due date is read back from the store after the patch, and only an undated task is
        // scheduled, for the store's current time.
        if (const auto task = m_planner->task(*id); task && !task->due)
            m_planner->schedule(*id, m_planner->now());
    }
}

void TaskEdit::setStatus(int status)
{
    const auto id = this->id();
    // Only 0, 1 and 2 are mapped to a Status; any other value is ignored without flushing.
    if (!m_planner || !id || status < 0 || status > 2)
        return;
    flush();
    m_planner->setStatus(*id, PlannerStore::Status(status));
}

void TaskEdit::scheduleOn(const QString& which)
{
    const auto id = this->id();
    if (!m_planner || !id)
        return;
    flush();
    const SysTime now = m_planner->now();
    const corvel::Calendar calendar = m_planner->calendar();
    // Any word other than the four listed flushes the typing but changes no date.
    if (which == QLatin1String("today"))
        m_planner->schedule(*id, now);
    else if (which == QLatin1String("tomorrow"))
        m_planner->schedule(*id, PlanDates::tomorrow(now, calendar));
    else if (which == QLatin1String("nextWeek"))
        m_planner->schedule(*id, PlanDates::nextWeek(now, calendar));
    else if (which == QLatin1String("none"))
        m_planner->schedule(*id, std::nullopt);
}

bool TaskEdit::addSubtask()
{
    // Trims only spaces and tabs from both ends, e.g. "  call back\t" becomes "call back". Other
    // whitespace stays.
    const QString title = [&] {
        qsizetype start = 0;
        qsizetype end = m_subDraft.size();
        const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
        while (start < end && blank(m_subDraft.at(start)))
            ++start;
        while (end > start && blank(m_subDraft.at(end - 1)))
            --end;
        return m_subDraft.mid(start, end - start);
    }();
    // A blank title, or a task the store no longer has, returns false and keeps the draft.
    if (title.isEmpty() || !m_exists)
        return false;
    flush();
    // The new subtask gets a fresh id, starts not done and is appended at the end of the store's
    // list.
    patch([&](PlannerStore::Task& task) { task.subtasks.push_back({QUuid::createUuid(), title, false}); });
    setSubDraft(QString());
    return true;
}

void TaskEdit::toggleSubtask(const QString& subtaskId)
{
    const QUuid sub = QUuid::fromString(subtaskId);
    flush();
    // Flips the one item as the store now has it, whatever else changed in the list.
    patch([&](PlannerStore::Task& task) {
        const auto item = std::find_if(task.subtasks.begin(), task.subtasks.end(),
                                       [&](const PlannerStore::Subtask& s) { return s.id == sub; });
        // An id that matches no subtask, including a malformed one, leaves the list unchanged.
        if (item != task.subtasks.end())
            item->done = !item->done;
    });
}

void TaskEdit::remove()
{
    const auto id = this->id();
    // Pending typing is discarded rather than written, so no later flush patches a task that was
    // just removed.
    m_save.reset();
    m_dirty = 0;
    if (m_planner && id)
        m_planner->remove(*id);
}

bool TaskEdit::openLink()
{
    if (!m_task.link)
        return false;
    // Only a link PlanPageModel::safeLink accepts is opened; the result is whatever the opener
    // reports.
    const auto url = PlanPageModel::safeLink(*m_task.link);
    return url && m_opener(*url);
}

bool TaskEdit::hasLink() const
{
    return m_task.link && PlanPageModel::safeLink(*m_task.link).has_value();
}

QString TaskEdit::repeatTitle() const
{
    return m_task.recurrence ? QString::fromUtf8(corvel::title(*m_task.recurrence))
                             : QStringLiteral("Repeat");
}

QVariantList TaskEdit::subtasks() const
{
    QVariantList list;
    for (const PlannerStore::Subtask& s : m_task.subtasks)
        list.append(QVariantMap{{QStringLiteral("id"), s.id.toString(QUuid::WithoutBraces)},
                                {QStringLiteral("title"), s.title},
                                {QStringLiteral("done"), s.done}});
    return list;
}

bool TaskEdit::dueToday() const
{
    // Day comparisons use the store's clock and calendar, so they follow its zone.
    return m_task.due && m_planner &&
           PlanDates::sameDay(*m_task.due, m_planner->now(), m_planner->calendar());
}

bool TaskEdit::dueTomorrow() const
{
    if (!m_task.due || !m_planner)
        return false;
    const corvel::Calendar calendar = m_planner->calendar();
    return PlanDates::sameDay(*m_task.due, PlanDates::tomorrow(m_planner->now(), calendar), calendar);
}

bool TaskEdit::dueNextWeek() const
{
    if (!m_task.due || !m_planner)
        return false;
    const corvel::Calendar calendar = m_planner->calendar();
    return PlanDates::sameDay(*m_task.due, PlanDates::nextWeek(m_planner->now(), calendar), calendar);
}

bool TaskEdit::dueOther() const
{
    // True for a date that is none of today, tomorrow or next week's day; false for an undated
    // task.
    return m_task.due && !dueToday() && !dueTomorrow() && !dueNextWeek();
}

QString TaskEdit::otherDay() const
{
    if (!m_task.due || !m_planner)
        return {};
    return PlanDates::day(*m_task.due, m_planner->now(), m_planner->calendar());
}

QColor TaskEdit::priorityColor(int priority)
{
    return PlanDates::color(priority);
}

QString TaskEdit::priorityName(int priority)
{
    return PlanChips::priorityName(priority);
}

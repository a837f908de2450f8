/*
 * Keeps the planner's task list in memory, loads it from the task file (reading an older array
 * form too), and writes it back in the background after changes. The constructor loads the list,
 * dates undated tasks, sets any lasting read-only reason, routes each background save's outcome
 * into the error text, and migrates an older file. Every operation edits m_tasks and then calls
 * changed(), which bumps the generation, submits a save and updates the done-today count. views()
 * caches the Today, Inbox, board and upcoming lists, tied to the generation, the time zone and a
 * time window.
 */
#include "Modules/Planner/PlannerStore.h"

#include "Base/Logging.h"
#include "Base/PanelColors.h"
#include "Base/StoredJson.h"
#include "Modules/Focus/LenientJson.h"

#include <algorithm>
#include <cmath>
#include <limits>

using corvel::Json;
using corvel::SysTime;
namespace L = LenientJson;

namespace {

// Seconds from the Unix epoch to 1 January 2001, the older form's date origin.
constexpr double referenceEpoch = 978307200;

enum class DateForm { text, reference };

// Text dates go to the lenient reader. Older numbers are seconds from the reference origin, so
// 86400 becomes one day after it. Non-finite values and magnitudes above 1e11 give no date at all.
std::optional<SysTime> dateOf(const Json* value, DateForm form)
{
    if (form == DateForm::text)
        return L::date(value);
    const std::optional<double> seconds = L::number(value);
    if (!seconds || !std::isfinite(*seconds) || std::abs(*seconds) > 1e11)
        return std::nullopt;
    return SysTime(std::chrono::duration_cast<SysTime::duration>(
        std::chrono::duration<double>(*seconds + referenceEpoch)));
}

// Only the title is required. A missing title throws, and the caller drops the item. A missing id
// gets a fresh UUID, so such an item has a new id on every load until it is saved again.
PlannerStore::Subtask subtaskFromJson(const Json& json)
{
    const std::optional<QString> title = L::string(L::member(json, "title"));
    if (!title)
        throw Json::out_of_range::create(403, "subtask without a title", &json);
    PlannerStore::Subtask subtask;
    subtask.id = L::uuid(L::member(json, "id")).value_or(QUuid::createUuid());
    subtask.title = *title;
    subtask.done = L::boolean(L::member(json, "done")).value_or(false);
    return subtask;
}

// A missing title throws. Every other field is read leniently: a missing or wrongly typed field
// falls back to a default instead of failing the task.
PlannerStore::Task taskFromJson(const Json& json, DateForm form)
{
    const std::optional<QString> title = L::string(L::member(json, "title"));
    if (!title)
        throw Json::out_of_range::create(403, "task without a title", &json);
    PlannerStore::Task task;
    task.id = L::uuid(L::member(json, "id")).value_or(QUuid::createUuid());
    task.title = *title;
    task.notes = L::string(L::member(json, "notes")).value_or(QString());
    if (const Json* status = L::member(json, "status"); status && status->is_string())
        task.status = PlannerStore::statusFromRaw(status->get_ref<const std::string&>()).value_or(PlannerStore::Status::todo);
    task.due = dateOf(L::member(json, "due"), form);
    task.hasTime = L::boolean(L::member(json, "hasTime")).value_or(false);
    const std::optional<std::int64_t> priority = L::integer(L::member(json, "priority"));
    // A priority outside int's range becomes 0 rather than being truncated, so 2^40 loads as 0.
    task.priority = priority && *priority >= std::numeric_limits<int>::min() && *priority <= std::numeric_limits<int>::max()
                        ? int(*priority)
                        : 0;
    // Tags are all or nothing: one non-string entry discards the whole list and keeps the default.
    if (const Json* tags = L::member(json, "tags"); tags && tags->is_array()) {
        QStringList list;
        bool ok = true;
        for (const Json& tag : *tags) {
            if (!tag.is_string()) {
                ok = false;
                break;
            }
            list.append(QString::fromStdString(tag.get_ref<const std::string&>()));
        }
        if (ok)
            task.tags = list;
    }
    if (const Json* subtasks = L::member(json, "subtasks"); subtasks && subtasks->is_array()) {
        for (const Json& element : *subtasks) {
            try {
                task.subtasks.push_back(subtaskFromJson(element));
            } catch (const std::exception&) {
                // One unreadable item of a checklist goes; the task and the rest stay.
            }
        }
    }
    if (const Json* recurrence = L::member(json, "recurrence"))
        task.recurrence = corvel::recurrenceFromJson(*recurrence);
    // The undated marker is replaced with the load time by the constructor.
    task.created = dateOf(L::member(json, "created"), form).value_or(PlannerStore::undated);
    task.completedAt = dateOf(L::member(json, "completedAt"), form);
    task.lastCompleted = dateOf(L::member(json, "lastCompleted"), form);
    task.link = L::string(L::member(json, "link"));
    task.focusSeconds = L::integer(L::member(json, "focusSeconds")).value_or(0);
    return task;
}

// A non-array throws a type error, so the whole payload counts as unreadable. Inside the array,
// each bad entry is dropped on its own.
std::vector<PlannerStore::Task> lossyTasks(const Json& array, DateForm form)
{
    if (!array.is_array())
        throw Json::type_error::create(302, "type must be array, but is " + std::string(array.type_name()), &array);
    std::vector<PlannerStore::Task> tasks;
    tasks.reserve(array.size());
    for (const Json& element : array) {
        try {
            tasks.push_back(taskFromJson(element, form));
        } catch (const std::exception&) {
            // An entry this build cannot read is dropped; the others load.
        }
    }
    return tasks;
}

// Dates are written in text form, which is why from_json reads them back with DateForm::text.
// Optional fields are written only when set.
Json taskToJson(const PlannerStore::Task& task)
{
    Json json = Json::object();
    json["id"] = L::uuidText(task.id);
    json["title"] = task.title.toStdString();
    json["notes"] = task.notes.toStdString();
    json["status"] = std::string(PlannerStore::rawValue(task.status));
    if (task.due)
        json["due"] = DocumentDate::toJson(*task.due);
    json["hasTime"] = task.hasTime;
    json["priority"] = task.priority;
    Json tags = Json::array();
    for (const QString& tag : task.tags)
        tags.push_back(tag.toStdString());
    json["tags"] = std::move(tags);
    Json subtasks = Json::array();
    for (const PlannerStore::Subtask& subtask : task.subtasks)
        subtasks.push_back(
            Json{{"id", L::uuidText(subtask.id)}, {"title", subtask.title.toStdString()}, {"done", subtask.done}});
    json["subtasks"] = std::move(subtasks);
    if (task.recurrence)
        json["recurrence"] = std::string(corvel::rawValue(*task.recurrence));
    json["created"] = DocumentDate::toJson(task.created);
    if (task.completedAt)
        json["completedAt"] = DocumentDate::toJson(*task.completedAt);
    if (task.lastCompleted)
        json["lastCompleted"] = DocumentDate::toJson(*task.lastCompleted);
    if (task.link)
        json["link"] = task.link->toStdString();
    json["focusSeconds"] = task.focusSeconds;
    return json;
}

// Compares calendar year, month and day in the calendar's zone, not a 24-hour distance, so 23:59
// and 00:01 the next day differ.
bool sameDay(SysTime a, SysTime b, const corvel::Calendar& calendar)
{
    const corvel::DateComponents x = calendar.components(a);
    const corvel::DateComponents y = calendar.components(b);
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

// Only spaces and tabs are trimmed, so "\t Buy milk  " becomes "Buy milk" while newlines stay.
QString trimmedSpacesAndTabs(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text.at(begin) == QLatin1Char(' ') || text.at(begin) == QLatin1Char('\t')))
        ++begin;
    while (end > begin && (text.at(end - 1) == QLatin1Char(' ') || text.at(end - 1) == QLatin1Char('\t')))
        --end;
    return text.mid(begin, end - begin);
}

// These are the lasting read-only reasons that setError shows in place of any other error.
const QString newerText = QStringLiteral(
    "Your tasks were saved by a newer version of Quelby, so changes made here are not kept.");
const QString unreadableText =
    QStringLiteral("Your task file could not be read, so changes made here are not kept.");
const QString replacedText = QStringLiteral("Your task file was replaced by something else since Quelby read it, "
                                            "so changes made here are kept only until Quelby quits.");
const QString folderRefusedText = QStringLiteral("Your tasks folder could not be used when Quelby started, "
                                                 "so changes made here are kept only until Quelby quits.");

} // namespace

void to_json(Json& json, const PlannerStore::Payload& payload)
{
    Json tasks = Json::array();
    for (const PlannerStore::Task& task : payload.tasks)
        tasks.push_back(taskToJson(task));
    json = Json{{"tasks", std::move(tasks)}};
}

// The payload must be an object. A missing "tasks" member loads as an empty list rather than an
// error.
void from_json(const Json& json, PlannerStore::Payload& payload)
{
    if (!json.is_object())
        throw Json::type_error::create(302, "type must be object, but is " + std::string(json.type_name()), &json);
    const Json* tasks = L::member(json, "tasks");
    payload.tasks = tasks ? lossyTasks(*tasks, DateForm::text) : std::vector<PlannerStore::Task>{};
}

// Writes the same document as to_json, key by key in sorted order, so both paths produce the same
// layout. Any writer failure gives nullopt, which save() reports as illegal_byte_sequence.
std::optional<std::string> PlannerStore::storedPayload(const std::vector<Task>& tasks)
{
    std::string out;
    // Only a capacity hint of about 520 bytes per task; the string grows past it when needed.
    out.reserve(tasks.size() * 520 + 64);
    StoredJson::Writer w(out, 1);
    // Keys in sorted order, as the document writer sorts them.
    w.beginObject();
    w.key("tasks");
    w.beginArray();
    for (const Task& task : tasks) {
        w.beginObject();
        if (task.completedAt) {
            w.key("completedAt");
            w.date(*task.completedAt);
        }
        w.key("created");
        w.date(task.created);
        if (task.due) {
            w.key("due");
            w.date(*task.due);
        }
        w.key("focusSeconds");
        w.integer(task.focusSeconds);
        w.key("hasTime");
        w.boolean(task.hasTime);
        w.key("id");
        w.uuid(task.id);
        if (task.lastCompleted) {
            w.key("lastCompleted");
            w.date(*task.lastCompleted);
        }
        if (task.link) {
            w.key("link");
            w.string(QStringView(*task.link));
        }
        w.key("notes");
        w.string(QStringView(task.notes));
        w.key("priority");
        w.integer(task.priority);
        if (task.recurrence) {
            w.key("recurrence");
            w.string(corvel::rawValue(*task.recurrence));
        }
        w.key("status");
        w.string(rawValue(task.status));
        w.key("subtasks");
        w.beginArray();
        for (const Subtask& subtask : task.subtasks) {
            w.beginObject();
            w.key("done");
            w.boolean(subtask.done);
            w.key("id");
            w.uuid(subtask.id);
            w.key("title");
            w.string(QStringView(subtask.title));
            w.endObject();
        }
        w.endArray();
        w.key("tags");
        w.beginArray();
        for (const QString& tag : task.tags)
            w.string(QStringView(tag));
        w.endArray();
        w.key("title");
        w.string(QStringView(task.title));
        w.endObject();
    }
    w.endArray();
    w.endObject();
    if (!w.ok())
        return std::nullopt;
    return out;
}

// The older form is a bare array whose dates are seconds from the reference origin. Anything else
// gives nullopt.
std::optional<PlannerStore::Payload> PlannerStore::readLegacy(const std::string& bytes)
{
    // Through the core's reader: it refuses a NUL byte, which the bare reader takes for the end.
    const std::optional<Json> json = corvel::JsonText::parse(bytes);
    if (!json || !json->is_array())
        return std::nullopt;
    return Payload{lossyTasks(*json, DateForm::reference)};
}

// MARK: - statuses and colours

QString PlannerStore::title(Status status)
{
    switch (status) {
    case Status::todo:
        return QStringLiteral("To do");
    case Status::doing:
        return QStringLiteral("Doing");
    case Status::done:
        return QStringLiteral("Done");
    }
    return {};
}

QColor PlannerStore::color(Status status)
{
    switch (status) {
    case Status::todo:
        return PanelColors::gray();
    case Status::doing:
        return PanelColors::accent();
    case Status::done:
        return PanelColors::green();
    }
    return PanelColors::gray();
}

std::string_view PlannerStore::rawValue(Status status)
{
    switch (status) {
    case Status::todo:
        return "todo";
    case Status::doing:
        return "doing";
    case Status::done:
        return "done";
    }
    return "todo";
}

// Linear search over allStatuses; an unknown string gives nullopt.
std::optional<PlannerStore::Status> PlannerStore::statusFromRaw(std::string_view raw)
{
    for (Status status : allStatuses)
        if (rawValue(status) == raw)
            return status;
    return std::nullopt;
}

// Done or undated tasks are never overdue. A timed task becomes overdue once its due instant
// passes. A dated-only task becomes overdue only from the next day: due today is not overdue, due
// yesterday is.
bool PlannerStore::Task::overdue(SysTime now, const corvel::Calendar& calendar) const
{
    if (!due || status == Status::done)
        return false;
    return hasTime ? *due < now : *due < calendar.startOfDay(now);
}

// Priorities 1 to 4 rise in urgency. Any other value, 0 and negatives included, is gray.
QColor PlannerStore::priorityColor(int priority)
{
    switch (priority) {
    case 1:
        return PanelColors::accent();
    case 2:
        return PanelColors::yellow();
    case 3:
        return PanelColors::orange();
    case 4:
        return PanelColors::red();
    default:
        return PanelColors::gray();
    }
}

// MARK: - loading and saving

namespace {

PlannerStore::Setup setupOf(std::filesystem::path file)
{
    PlannerStore::Setup setup;
    setup.file = std::move(file);
    return setup;
}

} // namespace

PlannerStore::PlannerStore(std::filesystem::path file, QObject* parent) : PlannerStore(setupOf(std::move(file)), parent) {}

// When no clock or calendar is supplied, the store uses the system clock and the current calendar.
PlannerStore::PlannerStore(Setup setup, QObject* parent)
    : QObject(parent), m_file(setup.file, 1, setup.fileClock), m_persists(setup.persists),
      m_clock(setup.clock ? std::move(setup.clock) : Clock([] { return std::chrono::system_clock::now(); })),
      m_calendarSource(setup.calendar ? std::move(setup.calendar)
                                      : CalendarSource([] { return corvel::Calendar::current(); }))
{
    LoadResult<Payload> loaded;
    try {
        // readLegacy is the fallback reader for the older form. If loading throws, the state is
        // unreadable and the file is held read-only, so save() never writes over it.
        loaded = m_file.load([](const std::string& bytes) { return readLegacy(bytes); });
    } catch (const std::exception&) {
        loaded = {std::nullopt, LoadStatus::unreadable, std::make_error_code(std::errc::not_enough_memory)};
        m_file.hold(corvel::FileError::heldReadOnly);
    }
    m_loadStatus = loaded.status;
    if (loaded.payload)
        m_tasks = std::move(loaded.payload->tasks);
    // A task saved without its date of creation is dated now, by this store's clock.
    const SysTime loadedAt = m_clock();
    for (Task& task : m_tasks) {
        if (task.created == undated)
            task.created = loadedAt;
    }
    // Newer and unreadable files both set a lasting read-only reason; a refused folder gets its
    // own text.
    if (m_loadStatus == LoadStatus::newer)
        m_readOnlyError = newerText;
    else if (m_loadStatus == LoadStatus::unreadable)
        m_readOnlyError =
            m_file.held() == corvel::FileError::folderRefused ? folderRefusedText : unreadableText;
    m_error = m_readOnlyError;
    connect(&m_writes, &QueuedWrites::written, this, [this](std::error_code error) {
        // The list in memory stays either way; the next change tries again. A
        // save's outcome arrives after whatever happened since: it clears only
        // its own sentence, never another.
        const QString failed =
            error ? QStringLiteral("Your tasks could not be saved (%1). They are kept until the next try.")
                        .arg(QString::fromStdString(error.message()))
                  : QString();
        // Something else took the file's place: it stays, and so does this sentence.
        if (error == corvel::FileError::changedSinceRead)
            m_readOnlyError = replacedText;
        // Success clears the error only if it still shows this writer's last failure. For example,
        // save A fails and shows its text; save B succeeds, m_error equals m_saveError, so it
        // clears. Had something else set m_error in between, it stays.
        if (error || m_error == m_saveError)
            setError(failed);
        // Remembered so the next outcome can tell whether the shown error is this writer's.
        m_saveError = failed;
    });
    // The older form is kept once beside the new one, then replaced by it;
    // a run that keeps no files leaves both as they are.
    if (m_loadStatus == LoadStatus::migrated && m_persists) {
        m_file.backupLegacy();
        save();
    }
    // Starts from the current count, so the first changed() emits doneTodayChanged only if the
    // count really moves.
    m_doneToday = doneTodayCount(m_tasks, m_clock(), m_calendarSource());
}

PlannerStore::~PlannerStore()
{
    m_writes.flush();
}

void PlannerStore::save()
{
    // Demo lists and runs that keep no files never write. They still get a ready, successful
    // m_lastSave, so anything waiting on it sees success.
    if (m_demo || !m_persists) {
        m_lastSave = QtFuture::makeReadyFuture(std::error_code());
        return;
    }
    // A held file asks nothing of the writer: its answer is known now.
    if (const std::error_code held = m_file.held()) {
        // The held error is the result; the writer is not asked.
        m_lastSave = QtFuture::makeReadyFuture(held);
        return;
    }
    // The writer takes a copy of the list as it is now (the texts are shared, not copied).
    m_lastSave = m_writes.submit([file = m_file, tasks = m_tasks]() -> std::error_code {
        const std::optional<std::string> payload = storedPayload(tasks);
        if (!payload)
            return std::make_error_code(std::errc::illegal_byte_sequence);
        return file.saveStored(*payload);
    });
}

void PlannerStore::flush()
{
    m_writes.flush();
}

void PlannerStore::setError(const QString& error)
{
    // A file this build must not write over is the lasting reason.
    const QString shown = m_readOnlyError.isEmpty() ? error : m_readOnlyError;
    // An unchanged message emits nothing.
    if (shown == m_error)
        return;
    m_error = shown;
    Q_EMIT errorChanged();
}

// The generation bump comes before tasksChanged so listeners that call views() get fresh lists,
// not the cache. doneTodayChanged fires only when the count differs.
void PlannerStore::changed()
{
    ++m_generation;
    save();
    const int done = doneTodayCount(m_tasks, m_clock(), m_calendarSource());
    Q_EMIT tasksChanged();
    if (done != m_doneToday) {
        m_doneToday = done;
        Q_EMIT doneTodayChanged();
    }
}

// Used when only the date moved: nothing is saved, and the cache is dropped outright because its
// time window may no longer fit.
void PlannerStore::republish()
{
    // Nothing changed in the list, but the day did: the views start over.
    ++m_generation;
    m_views.reset();
    const int done = doneTodayCount(m_tasks, m_clock(), m_calendarSource());
    Q_EMIT tasksChanged();
    if (done != m_doneToday) {
        m_doneToday = done;
        Q_EMIT doneTodayChanged();
    }
}

// The pointer points into m_tasks and is invalidated by any add or remove; use it before the next
// change.
PlannerStore::Task* PlannerStore::find(const QUuid& id)
{
    const auto it = std::find_if(m_tasks.begin(), m_tasks.end(), [&](const Task& task) { return task.id == id; });
    return it == m_tasks.end() ? nullptr : &*it;
}

// Returns a copy; nullopt for an unknown id.
std::optional<PlannerStore::Task> PlannerStore::task(const QUuid& id) const
{
    const auto it = std::find_if(m_tasks.begin(), m_tasks.end(), [&](const Task& task) { return task.id == id; });
    if (it == m_tasks.end())
        return std::nullopt;
    return *it;
}

// MARK: - operations

void PlannerStore::add(const Task& task)
{
    m_tasks.push_back(task);
    changed();
}

void PlannerStore::update(const Task& task)
{
    // An unknown id does nothing: no save and no signals. A known id has the whole task replaced.
    Task* found = find(task.id);
    if (!found)
        return;
    *found = task;
    changed();
}

void PlannerStore::addSubtask(const QUuid& id, const QString& title)
{
    // A title that is blank after trimming, or an unknown id, does nothing.
    const QString trimmed = trimmedSpacesAndTabs(title);
    Task* task = find(id);
    if (trimmed.isEmpty() || !task)
        return;
    task->subtasks.push_back(Subtask{QUuid::createUuid(), trimmed, false});
    changed();
}

void PlannerStore::schedule(const QUuid& id, std::optional<SysTime> day)
{
    Task* task = find(id);
    if (!task)
        return;
    const corvel::Calendar calendar = m_calendarSource();
    // Clearing the date also clears the time flag. For a timed task, hour and minute carry over
    // with seconds zeroed: due Monday 14:30, moved to Thursday, becomes Thursday 14:30.
    if (!day) {
        task->due.reset();
        task->hasTime = false;
    } else if (task->hasTime && task->due) {
        // Same time of day on the new day; a time the clock skips there becomes the next one that exists.
        const corvel::DateComponents old = calendar.components(*task->due);
        const corvel::DateComponents on = calendar.components(*day);
        task->due = calendar.date({on.year, on.month, on.day, old.hour, old.minute, 0}).value_or(calendar.startOfDay(*day));
    } else {
        task->due = calendar.startOfDay(*day);
    }
    changed();
}

void PlannerStore::remove(const QUuid& id)
{
    // Removes every task with this id and calls changed() even when none matched.
    std::erase_if(m_tasks, [&](const Task& task) { return task.id == id; });
    changed();
}

void PlannerStore::toggleDone(const QUuid& id)
{
    Task* task = find(id);
    if (!task)
        return;
    const SysTime now = m_clock();
    const corvel::Calendar calendar = m_calendarSource();
    if (task->status == Status::done) {
        task->status = Status::todo;
        task->completedAt.reset();
    } else if (task->recurrence && task->due) {
        // An overdue task moves on from today, not from its old date.
        const SysTime today = calendar.startOfDay(now);
        const SysTime base = today >= *task->due ? today : *task->due;
        SysTime next = corvel::next(*task->recurrence, base, calendar);
        if (task->hasTime) {
            // The next date keeps the task's own time of day (moving on from
            // the start of today would otherwise drop it to midnight).
            const corvel::DateComponents time = calendar.components(*task->due);
            // If the time cannot be set on that date, the bare next date is kept.
            next = calendar.settingTime(time.hour, time.minute, 0, next).value_or(next);
        }
        task->due = next;
        for (Subtask& subtask : task->subtasks)
            subtask.done = false;
        task->status = Status::todo;
        task->lastCompleted = now;
    } else {
        task->status = Status::done;
        task->completedAt = now;
    }
    changed();
}

void PlannerStore::setStatus(const QUuid& id, Status status)
{
    Task* task = find(id);
    if (!task)
        return;
    // Moving into done goes through toggleDone, so a repeating task advances instead of staying
    // done.
    if (status == Status::done && task->status != Status::done) {
        toggleDone(id);
        return;
    }
    task->status = status;
    if (status == Status::done)
        task->completedAt = m_clock();
    else
        task->completedAt.reset();
    changed();
}

// Replaces the list with a sample set around today. m_demo makes save() skip writing, so the
// sample never reaches the task file. at(offset, hour) is that day at the hour, falling back to
// the day's start.
void PlannerStore::loadDemo()
{
    const SysTime now = m_clock();
    const corvel::Calendar calendar = m_calendarSource();
    const SysTime today = calendar.startOfDay(now);
    const auto day = [&](int offset) { return calendar.adding(corvel::CalendarUnit::day, offset, today).value_or(today); };
    const auto at = [&](int offset, int hour) { return calendar.settingTime(hour, 0, 0, day(offset)).value_or(day(offset)); };
    const auto make = [&](QString title, Status status, std::optional<SysTime> due, bool hasTime, int priority) {
        Task task;
        task.title = std::move(title);
        task.status = status;
        task.due = due;
        task.hasTime = hasTime;
        task.priority = priority;
        // All samples are created 30 hours ago, so ordering ties fall back to list order.
        task.created = now - std::chrono::hours(30);
        return task;
    };
    std::vector<Task> tasks;
    Task launch = make(QStringLiteral("Finish the launch checklist"), Status::doing, at(0, 17), true, 4);
    launch.notes = QStringLiteral("Everything the release needs before Friday.");
    launch.tags = {QStringLiteral("work"), QStringLiteral("launch")};
    launch.subtasks = {{QUuid::createUuid(), QStringLiteral("Write the release notes"), true},
                       {QUuid::createUuid(), QStringLiteral("Check the download page"), false},
                       {QUuid::createUuid(), QStringLiteral("Tell the support team"), false}};
    tasks.push_back(launch);
    tasks.push_back(make(QStringLiteral("Send the invoice"), Status::todo, day(-1), false, 2));
    tasks.push_back(make(QStringLiteral("Reply to Sam about the venue"), Status::todo, day(0), false, 1));
    Task walk = make(QStringLiteral("Evening walk"), Status::todo, at(0, 19), true, 0);
    walk.recurrence = corvel::Recurrence::weekdays;
    tasks.push_back(walk);
    tasks.push_back(make(QStringLiteral("Dentist"), Status::todo, at(1, 10), true, 3));
    tasks.push_back(make(QStringLiteral("Plan the team offsite"), Status::todo, day(2), false, 2));
    tasks.push_back(make(QStringLiteral("Renew the passport"), Status::todo, day(4), false, 1));
    tasks.push_back(make(QStringLiteral("Read the design notes"), Status::todo, std::nullopt, false, 0));
    tasks.push_back(make(QStringLiteral("Try the new coffee place"), Status::todo, std::nullopt, false, 0));
    Task groceries = make(QStringLiteral("Order groceries"), Status::done, day(0), false, 0);
    groceries.completedAt = now - std::chrono::hours(2);
    tasks.push_back(groceries);
    Task review = make(QStringLiteral("Review the pull request"), Status::done, day(0), false, 2);
    review.completedAt = now - std::chrono::minutes(40);
    tasks.push_back(review);
    m_tasks = std::move(tasks);
    if (!m_demo) {
        m_demo = true;
        Q_EMIT demoChanged();
    }
    changed();
}

// MARK: - views

int PlannerStore::doneTodayCount(const std::vector<Task>& tasks, SysTime now, const corvel::Calendar& calendar)
{
    int count = 0;
    for (const Task& task : tasks) {
        const bool completed = task.status == Status::done && task.completedAt && sameDay(*task.completedAt, now, calendar);
        const bool movedOn = task.lastCompleted && sameDay(*task.lastCompleted, now, calendar);
        count += completed || movedOn;
    }
    return count;
}

namespace {

// Ranks overdue first, then higher priority, dated before undated, earlier due, then earlier
// creation. Full ties compare as equal, and stable_sort keeps their input order.
bool ordered(const PlannerStore::Task& a, bool aOverdue, const PlannerStore::Task& b, bool bOverdue)
{
    if (aOverdue != bOverdue)
        return aOverdue;
    if (a.priority != b.priority)
        return a.priority > b.priority;
    if (a.due.has_value() != b.due.has_value())
        return a.due.has_value();
    if (a.due && b.due && *a.due != *b.due)
        return *a.due < *b.due;
    return a.created < b.created;
}

} // namespace

bool PlannerStore::order(const Task& a, const Task& b, SysTime now, const corvel::Calendar& calendar)
{
    return ordered(a, a.overdue(now, calendar), b, b.overdue(now, calendar));
}

PlannerStore::Views PlannerStore::computeViews(const std::vector<Task>& tasks, SysTime now, const corvel::Calendar& calendar)
{
    Views views;
    const SysTime startOfToday = calendar.startOfDay(now);
    const std::optional<SysTime> tomorrow = calendar.adding(corvel::CalendarUnit::day, 1, startOfToday);
    // If the calendar cannot add a day, Today ends at now.
    const SysTime todayEnd = tomorrow.value_or(now);

    // Overdue is read once per task, so sorting compares plain values.
    struct Keyed {
        const Task* task;
        bool overdue;
    };
    const auto sorted = [&](std::vector<const Task*> picked) {
        std::vector<Keyed> keyed;
        keyed.reserve(picked.size());
        for (const Task* task : picked)
            keyed.push_back({task, task->overdue(now, calendar)});
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& x, const Keyed& y) {
            return ordered(*x.task, x.overdue, *y.task, y.overdue);
        });
        std::vector<Task> out;
        out.reserve(keyed.size());
        for (const Keyed& k : keyed)
            out.push_back(*k.task);
        return out;
    };

    std::vector<const Task*> today, inbox;
    // The board is indexed by the status's enum value, one column for each of the three statuses.
    std::array<std::vector<const Task*>, 3> board;
    // Indices 1 to 7 are days after today; index 0 stays unused. Days the calendar cannot produce
    // are marked unknown.
    std::array<SysTime, 8> dayStarts{};
    std::array<bool, 8> dayKnown{};
    for (int offset = 1; offset <= 7; ++offset) {
        if (const std::optional<SysTime> d = calendar.adding(corvel::CalendarUnit::day, offset, startOfToday)) {
            dayStarts[std::size_t(offset)] = *d;
            dayKnown[std::size_t(offset)] = true;
        }
    }
    std::array<std::vector<const Task*>, 8> upcoming;
    const std::optional<SysTime> afterWeek = calendar.adding(corvel::CalendarUnit::day, 8, startOfToday);
    for (const Task& task : tasks) {
        if (task.status != Status::done) {
            // Today holds every doing task whatever its date, plus open tasks due before today
            // ends, overdue ones included.
            if (task.status == Status::doing || (task.due && *task.due < todayEnd))
                today.push_back(&task);
            if (task.status == Status::todo && !task.due)
                inbox.push_back(&task);
            if (task.due && *task.due >= todayEnd && (!afterWeek || *task.due < *afterWeek)) {
                // Scans from the farthest day down to the latest known day start at or before the
                // due date. A due date on day 3 at 15:00 fails offsets 7 to 4 and lands on 3. The
                // sameDay check keeps a task out when the matching day's start is unknown.
                for (int offset = 7; offset >= 1; --offset) {
                    if (dayKnown[std::size_t(offset)] && *task.due >= dayStarts[std::size_t(offset)]) {
                        if (sameDay(*task.due, dayStarts[std::size_t(offset)], calendar))
                            upcoming[std::size_t(offset)].push_back(&task);
                        break;
                    }
                }
            }
        }
        // The board shows open tasks plus done tasks completed today.
        if (task.status != Status::done || (task.completedAt && sameDay(*task.completedAt, now, calendar)))
            board[std::size_t(task.status)].push_back(&task);
    }
    views.today = sorted(std::move(today));
    views.inbox = sorted(std::move(inbox));
    for (std::size_t s = 0; s < 3; ++s)
        views.board[s] = sorted(std::move(board[s]));
    // Only days that have tasks are listed, in day order.
    for (int offset = 1; offset <= 7; ++offset) {
        if (!dayKnown[std::size_t(offset)] || upcoming[std::size_t(offset)].empty())
            continue;
        views.upcoming.emplace_back(dayStarts[std::size_t(offset)], sorted(std::move(upcoming[std::size_t(offset)])));
    }
    views.doneToday = doneTodayCount(tasks, now, calendar);
    return views;
}

// The cached lists stay valid while the generation and time zone are unchanged and now lies in
// [from, until). The returned reference stays valid until the next recomputation or republish.
const PlannerStore::Views& PlannerStore::views(SysTime now) const
{
    const corvel::Calendar calendar = m_calendarSource();
    if (m_views && m_views->generation == m_generation && m_views->zone == calendar.timeZoneID() &&
        now >= m_views->from && now < m_views->until)
        return m_views->views;
    CachedViews cached;
    cached.generation = m_generation;
    cached.from = now;
    cached.zone = calendar.timeZoneID();
    // What the views show changes only when the day ends or an open timed
    // task falls due (it becomes overdue): until then the answer holds.
    const SysTime startOfToday = calendar.startOfDay(now);
    // If the day cannot be added, the answer is rechecked after one minute.
    SysTime until = calendar.adding(corvel::CalendarUnit::day, 1, startOfToday).value_or(now + std::chrono::minutes(1));
    for (const Task& task : m_tasks)
        if (task.status != Status::done && task.hasTime && task.due && *task.due >= now && *task.due < until)
            until = *task.due + SysTime::duration(1);
    cached.until = until;
    cached.views = computeViews(m_tasks, now, calendar);
    ++m_viewComputations;
    m_views = std::move(cached);
    return m_views->views;
}

/*
 * Serves events and to-dos from a set of iCalendar files, and writes completions and due-date
 * moves back into them. Every read and edit is queued on a one-thread pool. Each job captures the
 * shared Worker, so the to-do cache and the completion hook stay alive while a job runs. To-do
 * reads reuse a file's last parse while its identity and the calendar's zone are unchanged; event
 * reads parse afresh on every call. A file or folder change restarts a single-shot settle timer,
 * whose timeout rebuilds the watch list and emits changed().
 */
#include "Platform/LinuxEventStore.h"

#include "Platform/IcsCalendar.h"

#include <CorvelCore/AtomicFile.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent>

#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Calendars of years of meetings are a few megabytes; this keeps a file that
// is not one from exhausting memory.
constexpr std::size_t maxCalendarBytes = 64u << 20;
// An edit whose file keeps changing under it gives up after this many tries.
constexpr int completionAttempts = 5;

// Returns the variable when it is set and non-empty, else the home folder plus the fallback; for
// example, with XDG_DATA_HOME unset and home /home/a, this gives /home/a/.local/share.
QString folderOf(const char* variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable);
    return value.isEmpty() ? QDir::homePath() + fallback : value;
}

// DisplayName and Color of an Evolution Data Server source file (a key file).
void readSourceFile(const QString& path, LinuxEventStore::Source& source)
{
    // A source file that cannot be read, or is larger than 64 KiB, is ignored; name and colour
    // then stay as they were.
    std::string bytes;
    if (corvel::AtomicFile::read(fs::path(path.toStdString()), bytes, 1u << 16))
        return;
    const QStringList lines = QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        // Only the first DisplayName and the first valid Color count, and later lines never
        // overwrite them. The offsets 12 and 6 are the lengths of the key prefixes, including the
        // '='.
        if (line.startsWith(QLatin1String("DisplayName=")) && source.name.isEmpty())
            source.name = line.mid(12).trimmed();
        else if (line.startsWith(QLatin1String("Color=")) && !source.color.isValid())
            source.color = QColor::fromString(line.mid(6).trimmed());
    }
}

using Identity = corvel::AtomicFile::FileIdentity;

std::optional<Identity> identityOf(const fs::path& file)
{
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0)
        return std::nullopt;
    return corvel::AtomicFile::identityOf(status);
}

// True only for an existing regular file that this process may read. A folder at the path, or a
// file without read permission, gives false.
bool readable(const fs::path& file)
{
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && ::access(file.c_str(), R_OK) == 0;
}

// Looks for a name in this order: the source's own name, then the calendar header's name, then the
// file name without its extension (work.ics gives work).
QString nameOf(const LinuxEventStore::Source& source, const IcsCalendar::Header& header)
{
    if (!source.name.isEmpty())
        return source.name;
    if (!header.name.isEmpty())
        return header.name;
    return QString::fromStdString(source.file.stem().string());
}

// A valid source colour wins; otherwise the header's colour is used, and that may itself be
// invalid.
QColor colorOf(const LinuxEventStore::Source& source, const IcsCalendar::Header& header)
{
    return source.color.isValid() ? source.color : header.color;
}

} // namespace

// What the worker thread keeps between jobs: the last good to-dos of each
// file. Only the worker thread touches the cache; the hook is set from the GUI thread.
struct LinuxEventStore::Worker {
    // One file's parsed to-dos, kept with the file identity they were read under, so a later stat
    // can tell whether the entry still matches the file.
    struct Parsed {
        Identity identity;
        std::vector<IcsCalendar::ToDo> toDos;
        IcsCalendar::Header header;
        std::string zone; // the calendar they were read in
    };
    // Keyed by path. An entry is dropped only when its file can no longer be stat'ed; otherwise it
    // is replaced by a newer good parse.
    std::map<fs::path, Parsed> toDoCache;
    std::mutex hookLock;
    std::function<void()> completionHook;

    // Copies the hook under the lock and calls the copy outside it. A hook that sets a new hook
    // therefore does not deadlock, and a replacement made from the GUI thread does not destroy the
    // function while it runs.
    void hook()
    {
        std::function<void()> copy;
        {
            const std::lock_guard lock(hookLock);
            copy = completionHook;
        }
        if (copy)
            copy();
    }

    enum class Written { written, notFound, failed };
    using Edit = std::function<IcsCalendar::EditResult(std::string_view bytes, std::string& edited)>;

    // Edits the first file that holds the to-do. When someone else writes the
    // file between our read and our write, the edit starts again from what
    // they wrote, so their change is kept and ours goes on top of it.
    Written editToDo(const std::vector<Source>& files, const Edit& edit)
    {
        // Each attempt scans the files in order. If the file changed under the edit, the whole
        // scan restarts; after five such restarts the edit reports failed without writing
        // anything.
        for (int attempt = 0; attempt < completionAttempts; ++attempt) {
            bool changedUnder = false;
            for (const Source& source : files) {
                std::string bytes;
                // A file that cannot be read, or is oversized, is skipped as though it did not
                // hold the to-do.
                if (corvel::AtomicFile::read(source.file, bytes, maxCalendarBytes))
                    continue;
                std::string edited;
                const IcsCalendar::EditResult result = edit(bytes, edited);
                if (result == IcsCalendar::EditResult::notFound)
                    continue;
                // If the edit cannot parse a file's bytes, the search ends as failed rather than
                // going on to later files.
                if (result == IcsCalendar::EditResult::unreadable)
                    return Written::failed;
                hook();
                std::string now;
                // Reads the file again and compares the bytes just before writing, so a write made
                // by someone else since the first read is not overwritten. A failed re-read counts
                // as a change.
                if (corvel::AtomicFile::read(source.file, now, maxCalendarBytes) || now != bytes) {
                    changedUnder = true;
                    break;
                }
                // AtomicFile::write reports failure with a true result, which maps to failed.
                return corvel::AtomicFile::write(source.file, edited) ? Written::failed : Written::written;
            }
            // No file changed under the edit and none held the to-do, so the result is notFound.
            if (!changedUnder)
                return Written::notFound;
        }
        return Written::failed;
    }

    const Parsed* toDosOf(const fs::path& file, const corvel::Calendar& calendar)
    {
        const std::optional<Identity> identity = identityOf(file);
        auto cached = toDoCache.find(file);
        if (!identity) {
            // Gone: nothing is there any more (a moment without the file is a
            // replacement in progress; the folder watch reads it again).
            toDoCache.erase(file);
            return nullptr;
        }
        // A cached entry is reused only when both the file identity and the calendar zone match. A
        // new zone forces a reparse, because the to-dos were read in the old zone.
        if (cached != toDoCache.end() && cached->second.identity == *identity &&
            cached->second.zone == calendar.timeZoneID())
            return &cached->second;
        std::string bytes;
        // A failed read falls back to the previous parse, or gives null when there is none; the
        // older entry stays cached.
        if (corvel::AtomicFile::read(file, bytes, maxCalendarBytes))
            return cached == toDoCache.end() ? nullptr : &cached->second;
        Parsed parsed;
        std::optional<std::vector<IcsCalendar::ToDo>> toDos = IcsCalendar::toDos(bytes, calendar, &parsed.header);
        if (!toDos) {
            // A half-written or damaged file keeps giving what it last held.
            return cached == toDoCache.end() ? nullptr : &cached->second;
        }
        parsed.identity = *identity;
        parsed.toDos = std::move(*toDos);
        parsed.zone = calendar.timeZoneID();
        // Inserts or overwrites the entry and returns its address in the map.
        return &(toDoCache[file] = std::move(parsed));
    }
};

// The paths follow XDG_DATA_HOME and XDG_CONFIG_HOME with their usual fallbacks. The files need
// not exist yet, because rewatch watches their nearest existing folder.
LinuxEventStore::Sources LinuxEventStore::standardSources()
{
    const QString data = folderOf("XDG_DATA_HOME", QStringLiteral("/.local/share"));
    const QString config = folderOf("XDG_CONFIG_HOME", QStringLiteral("/.config"));
    Source calendar{fs::path(data.toStdString()) / "evolution/calendar/system/calendar.ics", {}, {}};
    Source tasks{fs::path(data.toStdString()) / "evolution/tasks/system/tasks.ics", {}, {}};
    readSourceFile(config + QStringLiteral("/evolution/sources/system-calendar.source"), calendar);
    readSourceFile(config + QStringLiteral("/evolution/sources/system-task-list.source"), tasks);
    // The name the desktop gives both local stores when it names them at all.
    if (calendar.name.isEmpty())
        calendar.name = QStringLiteral("Personal");
    if (tasks.name.isEmpty())
        tasks.name = QStringLiteral("Personal");
    // The calendar goes into calendars and the task list into taskLists; extra starts empty.
    return Sources{{calendar}, {tasks}, {}};
}

LinuxEventStore::LinuxEventStore(Sources sources, Starter starter, QObject* parent)
    : EventStore(parent), m_sources(std::move(sources)), m_starter(std::move(starter)),
      m_worker(std::make_shared<Worker>())
{
    // With a single thread, jobs run one after another, which is what lets Worker's cache and
    // editToDo work without locks.
    m_pool.setMaxThreadCount(1);
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMs);
    // A burst of notifications keeps restarting the timer, so a single changed() follows 150 ms
    // after the last one. rewatch runs first, because a replaced file needs a fresh watch.
    connect(&m_settle, &QTimer::timeout, this, [this] {
        rewatch();
        Q_EMIT changed();
    });
    const auto touched = [this] {
        m_settle.start();
    };
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, touched);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, touched);
    rewatch();
}

LinuxEventStore::~LinuxEventStore()
{
    // A completion in flight is finished, never cut off half way.
    m_pool.waitForDone();
}

// Rebuilds the whole watch list from every source list. Each existing file is watched, plus its
// nearest existing ancestor folder, so that the creation of a missing file or folder is noticed.
void LinuxEventStore::rewatch()
{
    std::set<QString> wanted;
    const auto want = [&](const Source& source) {
        // The file itself, and the nearest existing folder above it (its own,
        // or an ancestor until the calendar program first makes it).
        if (std::error_code unseen; fs::exists(source.file, unseen))
            wanted.insert(QString::fromStdString(source.file.string()));
        for (fs::path folder = source.file.parent_path(); !folder.empty(); folder = folder.parent_path()) {
            std::error_code ignored;
            if (fs::is_directory(folder, ignored)) {
                wanted.insert(QString::fromStdString(folder.string()));
                break;
            }
            // Stops at the root, because the root's parent is the root itself and the loop would
            // otherwise never end.
            if (folder == folder.root_path())
                break;
        }
    };
    for (const auto* list : {&m_sources.calendars, &m_sources.taskLists, &m_sources.extra})
        for (const Source& source : *list)
            want(source);
    // Everything is watched afresh: a replaced file is a new file.
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
    const QStringList add(wanted.begin(), wanted.end());
    if (!add.isEmpty())
        m_watcher.addPaths(add);
}

void LinuxEventStore::setExtraFiles(const std::vector<fs::path>& files)
{
    std::vector<Source> extra;
    for (const fs::path& file : files)
        extra.push_back(Source{file, {}, {}});
    // An unchanged list neither rewatches nor emits changed(). Sources compare equal on file, name
    // and colour.
    if (extra == m_sources.extra)
        return;
    m_sources.extra = std::move(extra);
    rewatch();
    Q_EMIT changed();
}

void LinuxEventStore::setCompletionHook(std::function<void()> hook)
{
    const std::lock_guard lock(m_worker->hookLock);
    m_worker->completionHook = std::move(hook);
}

// Returns full when any existing file in the kind's list, or in extra, is readable. Returns denied
// when files exist but none can be read, and notDetermined when none exists. For example,
// tasks.ics present with mode 000 and no extra files gives denied.
StoreAccess LinuxEventStore::access(Kind kind) const
{
    bool any = false;
    const auto check = [&](const std::vector<Source>& list) {
        for (const Source& source : list) {
            std::error_code ignored;
            if (!fs::exists(source.file, ignored))
                continue;
            any = true;
            if (readable(source.file))
                return true;
        }
        return false;
    };
    if (check(kind == Kind::events ? m_sources.calendars : m_sources.taskLists) || check(m_sources.extra))
        return StoreAccess::full;
    return any ? StoreAccess::denied : StoreAccess::notDetermined;
}

QFuture<std::vector<StoreReminder>> LinuxEventStore::reminders(const corvel::Calendar& calendar)
{
    std::vector<Source> files = m_sources.taskLists;
    files.insert(files.end(), m_sources.extra.begin(), m_sources.extra.end());
    // The source list is copied into the job, so a later setExtraFiles does not affect a job
    // already queued.
    return QtConcurrent::run(&m_pool, [worker = m_worker, files, calendar] {
        std::vector<StoreReminder> all;
        std::set<QString> seen;
        for (const Source& source : files) {
            const Worker::Parsed* parsed = worker->toDosOf(source.file, calendar);
            if (!parsed)
                continue;
            const QString list = nameOf(source, parsed->header);
            const QColor color = colorOf(source, parsed->header);
            for (const IcsCalendar::ToDo& todo : parsed->toDos) {
                // One to-do per identifier: the first file that holds it wins.
                if (!seen.insert(todo.uid).second)
                    continue;
                all.push_back(StoreReminder{todo.uid, todo.title, todo.due, todo.hasTime, todo.priority,
                                            todo.completed, todo.cancelled, todo.completedAt, list, color});
            }
        }
        return all;
    });
}

QFuture<std::vector<StoreEvent>> LinuxEventStore::events(corvel::SysTime from, corvel::SysTime to,
                                                         const corvel::Calendar& calendar)
{
    std::vector<Source> files = m_sources.calendars;
    files.insert(files.end(), m_sources.extra.begin(), m_sources.extra.end());
    // Events skip the to-do cache. A file that fails to read or parse adds nothing to this call.
    return QtConcurrent::run(&m_pool, [files, from, to, calendar] {
        std::vector<StoreEvent> all;
        for (const Source& source : files) {
            std::string bytes;
            if (corvel::AtomicFile::read(source.file, bytes, maxCalendarBytes))
                continue;
            IcsCalendar::Header header;
            const std::optional<std::vector<IcsCalendar::Occurrence>> found =
                IcsCalendar::occurrences(bytes, from, to, calendar, &header);
            if (!found)
                continue;
            const QString name = nameOf(source, header);
            const QColor color = colorOf(source, header);
            for (const IcsCalendar::Occurrence& o : *found)
                all.push_back(StoreEvent{o.uid, o.title, o.start, o.end, o.allDay, o.url, o.location, o.notes,
                                         name, color});
        }
        // The sort is stable, so events with equal starts keep their file order and, within a
        // file, the parser's order.
        std::stable_sort(all.begin(), all.end(),
                         [](const StoreEvent& a, const StoreEvent& b) { return a.start < b.start; });
        return all;
    });
}

QFuture<CompletionResult> LinuxEventStore::complete(const QString& id, corvel::SysTime at)
{
    std::vector<Source> files = m_sources.taskLists;
    files.insert(files.end(), m_sources.extra.begin(), m_sources.extra.end());
    // The id is passed to the edit as a UTF-8 std::string; the same scan-and-retry logic as
    // moveDue decides the result.
    return QtConcurrent::run(&m_pool, [worker = m_worker, files, uid = id.toStdString(), at] {
        switch (worker->editToDo(files, [&](std::string_view bytes, std::string& edited) {
            return IcsCalendar::complete(bytes, uid, at, edited);
        })) {
        case Worker::Written::written:
            return CompletionResult::completed;
        case Worker::Written::notFound:
            return CompletionResult::notFound;
        case Worker::Written::failed:
            break;
        }
        return CompletionResult::failed;
    });
}

QFuture<MoveResult> LinuxEventStore::moveDue(const QString& id, corvel::SysTime day, corvel::SysTime at,
                                             const corvel::Calendar& calendar)
{
    std::vector<Source> files = m_sources.taskLists;
    files.insert(files.end(), m_sources.extra.begin(), m_sources.extra.end());
    // The calendar is copied into the job; the edit uses it to place the new day and time.
    return QtConcurrent::run(&m_pool, [worker = m_worker, files, uid = id.toStdString(), day, at, calendar] {
        switch (worker->editToDo(files, [&](std::string_view bytes, std::string& edited) {
            return IcsCalendar::moveDue(bytes, uid, day, at, calendar, edited);
        })) {
        case Worker::Written::written:
            return MoveResult::moved;
        case Worker::Written::notFound:
            return MoveResult::notFound;
        case Worker::Written::failed:
            break;
        }
        return MoveResult::failed;
    });
}

// Without a starter, nothing can be launched. Candidates are tried in order: one whose program is
// not found on PATH is skipped, and the first that starts returns true.
bool LinuxEventStore::requestAccess(Kind kind)
{
    if (!m_starter)
        return false;
    // The desktop's own programs over these stores, most specific first.
    const std::vector<QStringList> candidates =
        kind == Kind::reminders
            ? std::vector<QStringList>{{QStringLiteral("gnome-todo")},
                                       {QStringLiteral("endeavour")},
                                       {QStringLiteral("evolution"), QStringLiteral("--component=tasks")}}
            : std::vector<QStringList>{{QStringLiteral("gnome-calendar")},
                                       {QStringLiteral("evolution"), QStringLiteral("--component=calendar")}};
    for (const QStringList& command : candidates) {
        if (QStandardPaths::findExecutable(command.first()).isEmpty())
            continue;
        // If a program is found but fails to start, the next candidate is tried.
        if (m_starter(command))
            return true;
    }
    return false;
}

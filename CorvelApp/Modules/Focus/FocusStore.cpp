/*
 * Keeps the focus book file and the running-session file. Loading goes through readBook(), which
 * can run on a worker, and adoptBook() on the GUI thread. When the book is missing, adoptBook()
 * builds it from an older build's defaults and writes it at once. Every write and delete is queued
 * on m_writes under its File key. Each job captures copies of the VersionedFile, the payload and
 * the observer, so it reads no store member. m_status and the files' held flags decide whether
 * save(), saveRunning() and clearRunning() act at all; the running file is read lazily on the
 * first check.
 */
#include "Modules/Focus/FocusStore.h"

#include "Base/Defaults.h"
#include "Base/LaunchOptions.h"
#include "Base/Logging.h"
#include "Modules/Garden/DayKey.h"

#include <limits>
#include <system_error>

using namespace std::chrono;

namespace {

// 730 days × 86,400 seconds.
constexpr seconds recordLifetime{63'072'000}; // 730 days

std::optional<std::int64_t> legacyInteger(const Defaults* defaults, const char16_t* key)
{
    if (!defaults)
        return std::nullopt;
    return defaults->integer(QString::fromUtf16(key));
}

// Zero, a negative value, a missing key, a null `defaults` or a value beyond int range all give
// `fallback`. For example, 25 gives 25 and -5 gives the fallback.
int positiveOr(const Defaults* defaults, const char16_t* key, int fallback)
{
    const auto value = legacyInteger(defaults, key);
    if (!value || *value <= 0 || *value > std::numeric_limits<int>::max())
        return fallback;
    return int(*value);
}

} // namespace

FocusStore::FocusStore(const std::filesystem::path& supportDirectory, Clock clock)
    : m_bookFile(supportDirectory / "focus.json", 1, clock),
      m_runningFile(supportDirectory / "focus-running.json", 1, clock)
{
    // Every finished write replaces m_lastError, so a later success clears an earlier failure.
    QObject::connect(&m_writes, &QueuedWrites::written, &m_writes,
                     [this](std::error_code error) { m_lastError = error; });
}

void FocusStore::flush()
{
    m_writes.flush();
}

bool FocusStore::persistsThisRun(const std::vector<std::string>& arguments)
{
    return LaunchOptions::keepsFilesFor(arguments);
}

FocusPrefs FocusStore::prefs(const Defaults* defaults)
{
    FocusPrefs prefs;
    prefs.minutes = positiveOr(defaults, u"focus.focusMinutes", prefs.minutes);
    prefs.breakMinutes = positiveOr(defaults, u"focus.shortBreakMinutes", prefs.breakMinutes);
    prefs.longBreakMinutes = positiveOr(defaults, u"focus.longBreakMinutes", prefs.longBreakMinutes);
    prefs.dailyGoalMinutes = positiveOr(defaults, u"focus.dailyGoalMinutes", prefs.dailyGoalMinutes);
    return prefs;
}

// A record is imported only when the stored day equals today's key and the minutes are between 1
// and 527,040 (24·60·366). It spans the m minutes ending now. The stage thresholds work as
// follows: 20 minutes gives stage 3, 30 gives 4, 60 gives 5, and 90 or more gives 6.
FocusBook FocusStore::migrate(const Defaults* defaults, FocusTime now, const corvel::Calendar& calendar)
{
    FocusBook book;
    book.prefs = prefs(defaults);
    const std::int64_t m = legacyInteger(defaults, u"focus.minutesToday").value_or(0);
    const std::optional<QString> day =
        defaults ? defaults->string(QStringLiteral("focus.day")) : std::nullopt;
    // A day's minutes never reach this bound; it keeps the arithmetic below in range.
    if (day && day->toStdString() == DayKey::of(now, calendar) && m > 0 && m <= 24 * 60 * 366) {
        FocusRecord record;
        record.id = QUuid::createUuid();
        record.start = now - minutes(m);
        record.end = now;
        // m is at most 527,040, so m·60 is 31,622,400 seconds.
        record.plannedSeconds = record.focusedSeconds = m * 60;
        record.mode = FocusMode::timer;
        record.outcome = FocusOutcome::completed;
        record.tagID = book.prefs.lastTagID;
        record.note = QStringLiteral("Imported");
        record.finalStage = m < 25 ? 3 : m < 60 ? 4 : m < 90 ? 5 : 6;
        book.records.push_back(std::move(record));
    }
    return book;
}

FocusBook FocusStore::loadBook(const Defaults* defaults, FocusTime now, const corvel::Calendar& calendar)
{
    return adoptBook(readBook(m_bookFile), defaults, now, calendar);
}

LoadResult<FocusBook> FocusStore::readBook(const VersionedFile<FocusBook>& file)
{
    // Any std::exception, not only bad_alloc, is reported as unreadable with that one error code.
    try {
        return file.load();
    } catch (const std::exception&) {
        // Out of memory on a huge book: nothing loaded, and nothing may be written over it.
        return {std::nullopt, LoadStatus::unreadable, std::make_error_code(std::errc::not_enough_memory)};
    }
}

FocusBook FocusStore::adoptBook(LoadResult<FocusBook> result, const Defaults* defaults, FocusTime now,
                                const corvel::Calendar& calendar)
{
    switch (result.status) {
    // The migrated book is written right away, so the next load finds a file instead of migrating
    // again.
    case LoadStatus::fresh: {
        m_status = LoadStatus::fresh;
        FocusBook book = migrate(defaults, now, calendar);
        writeBook(book);
        return book;
    }
    case LoadStatus::ok:
    case LoadStatus::migrated:
        if (result.payload) {
            // A migrated load is reported as ok.
            m_status = LoadStatus::ok;
            return std::move(*result.payload);
        }
        break;
    case LoadStatus::newer:
    case LoadStatus::unreadable:
        // Saving over either would lose it. A read that gave up before its
        // file was judged (out of memory) has not held it yet.
        m_bookFile.hold(corvel::FileError::heldReadOnly);
        qCWarning(lcStorage) << "focus.json is kept read-only for this run:" << m_bookFile.url().c_str();
        m_status = result.status;
        break;
    case LoadStatus::damaged:
        // The file is not held, so the next save() replaces the damaged book.
        m_status = LoadStatus::damaged;
        break;
    }
    FocusBook book;
    book.prefs = prefs(defaults);
    return book;
}

void FocusStore::save(const FocusBook& book, FocusTime now)
{
    // A held book file (newer or unreadable) is never written this run.
    if (m_bookFile.held())
        return;
    FocusBook pruned = book;
    const FocusTime cutoff = now - recordLifetime;
    // A record ending exactly at the cutoff is kept; only earlier ends are dropped.
    std::erase_if(pruned.records, [cutoff](const FocusRecord& record) { return record.end < cutoff; });
    writeBook(std::move(pruned));
    // Once a write is queued, the status no longer reports fresh or damaged.
    if (m_status == LoadStatus::fresh || m_status == LoadStatus::damaged)
        m_status = LoadStatus::ok;
}

void FocusStore::writeBook(FocusBook book)
{
    m_writes.submit(
        int(File::book),
        [file = m_bookFile, book = std::move(book), observer = m_afterWrite]() -> std::error_code {
            const std::error_code error = file.save(book);
            if (observer)
                observer();
            return error;
        });
}

bool FocusStore::runningFileIsForeign()
{
    // Nothing is written over or deleted unread: it may be a newer build's.
    if (!m_runningRead)
        loadRunning();
    return bool(m_runningFile.held());
}

FocusStore::RunningLoad FocusStore::loadRunning()
{
    // The status is passed back unchanged; held files are then caught by runningFileIsForeign().
    LoadResult<RunningFocus> result = m_runningFile.load();
    m_runningRead = true;
    if (result.status == LoadStatus::newer || result.status == LoadStatus::unreadable)
        qCWarning(lcStorage) << "focus-running.json is kept read-only for this run:"
                             << m_runningFile.url().c_str();
    return {std::move(result.payload), result.status};
}

bool FocusStore::saveRunning(const RunningFocus& running)
{
    // The first call may trigger loadRunning(), so saving also reads the file once.
    if (runningFileIsForeign())
        return false;
    m_writes.submit(int(File::running), [file = m_runningFile, running, observer = m_afterWrite] {
        const std::error_code error = file.save(running);
        if (observer)
            observer();
        return error;
    });
    return true;
}

void FocusStore::clearRunning()
{
    // A held running file is never deleted.
    if (runningFileIsForeign())
        return;
    // After the writes before it, so a running file written earlier never
    // comes back; through the file's own store, so only what it read or wrote goes.
    m_writes.submit(int(File::running), [store = m_runningFile.store(), observer = m_afterWrite] {
        const std::error_code error = store.remove();
        if (observer)
            observer();
        return error;
    });
}

#pragma once

#include "Base/VersionedFile.h"
#include "Modules/Focus/FocusBook.h"

#include <CorvelCore/Calendar.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

class Defaults;

// The two files of focus sessions in the support folder: "focus.json" (the
// book) and "focus-running.json" (the session in progress), both versioned
// documents at version 1. A book or running file written by a newer build,
// one that exists but cannot be read, or one that took the place of the file
// last read or written, is never overwritten or deleted; an unreadable book is
// set aside. Writes and deletes are made off the GUI thread, in the order
// asked for across both files. Made only in runs that keep files. GUI thread.
class FocusStore {
public:
    using Clock = DocumentFile::Clock;

    explicit FocusStore(const std::filesystem::path& supportDirectory, Clock clock = {});

    // Whether a run with these development arguments keeps files at all.
    static bool persistsThisRun(const std::vector<std::string>& arguments);

    const VersionedFile<FocusBook>& bookFile() const { return m_bookFile; }
    const VersionedFile<RunningFocus>& runningFile() const { return m_runningFile; }

    // What the last load of the book found: fresh until then. `newer` and
    // `unreadable` hold the book file (bookFile().held()) for the rest of the run.
    LoadStatus status() const { return m_status; }
    // Why the last write of either file did not happen; empty when it did
    // (known once it was made: see flush()). Writes fail silently for the
    // user: the session keeps its state in memory.
    std::error_code lastError() const { return m_lastError; }
    // Waits for the writes and deletes asked for so far.
    void flush();

    // The stored book. A missing file is created at once from the settings an
    // older build kept in `defaults` (may be null); any other trouble gives a
    // new book with those settings. readBook() and adoptBook() in one step.
    FocusBook loadBook(const Defaults* defaults, FocusTime now, const corvel::Calendar& calendar);

    // The slow half of a load, for a worker thread: reads and decodes the book
    // file (a damaged one is set aside) through a copy of bookFile(), so it
    // touches nothing of the store and may outlive it.
    static LoadResult<FocusBook> readBook(const VersionedFile<FocusBook>& file);
    // The rest, on the GUI thread: what the read found becomes the book, as
    // loadBook() describes; a missing file is written here.
    FocusBook adoptBook(LoadResult<FocusBook> read, const Defaults* defaults, FocusTime now,
                        const corvel::Calendar& calendar);

    // Writes the book without the records that ended more than 730 days before
    // `now` (the book passed in keeps them), unless its file is held.
    void save(const FocusBook& book, FocusTime now);

    struct RunningLoad {
        std::optional<RunningFocus> running;
        LoadStatus status = LoadStatus::fresh;
    };
    // Reads the running file. An unreadable one is set aside; a newer one stays
    // where it is and is from then on never written over or deleted.
    RunningLoad loadRunning();
    // Writes the running file; false when it is left alone (runningFileIsForeign()).
    bool saveRunning(const RunningFocus& running);
    // Deletes the running file after the writes asked for before, unless it is left alone.
    void clearRunning();
    // The running file is left alone for the rest of the run: a newer build
    // wrote it, it could not be read, or another file took its place since
    // it was read or written. Read first when it has not been this run.
    bool runningFileIsForeign();

    // Called after every write or delete of either file, on the writer's
    // thread (set it before the writes it is to see); tests stop the world
    // there to see what a crash at that moment would leave.
    void setWriteObserver(std::function<void()> observer) { m_afterWrite = std::move(observer); }

    // The default settings with the four lengths an older build kept in the
    // user defaults, each where it is above 0.
    static FocusPrefs prefs(const Defaults* defaults);
    // The book an older build's user defaults describe: their settings and,
    // when they counted minutes today, one imported record. Writes nothing.
    static FocusBook migrate(const Defaults* defaults, FocusTime now, const corvel::Calendar& calendar);

private:
    enum class File { book, running };
    void writeBook(FocusBook book);

    VersionedFile<FocusBook> m_bookFile;
    VersionedFile<RunningFocus> m_runningFile; // read, written and deleted through its one StoreFile
    LoadStatus m_status = LoadStatus::fresh;
    bool m_runningRead = false;
    std::function<void()> m_afterWrite;
    std::error_code m_lastError;
    QueuedWrites m_writes; // last: its destructor waits for the writes that use the members above
};

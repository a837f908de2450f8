#pragma once

#include "Base/VersionedFile.h"
#include "Modules/Shield/ShieldBook.h"

#include <CorvelCore/Calendar.h>

#include <filesystem>
#include <system_error>

// "shield.json" in the support folder: the blocking book in the versioned
// envelope at version 1. A file written by a newer build, or one that exists
// but cannot be read, is kept read-only for the run and never written over; a
// damaged one (not an object, no integer version, a payload that does not
// decode) is set aside as "shield.damaged-<seconds>.json". Made only in runs
// that keep files. GUI thread.
class ShieldStore {
public:
    using Clock = DocumentFile::Clock;

    explicit ShieldStore(const std::filesystem::path& file, Clock clock = {});

    const VersionedFile<ShieldBook>& file() const { return m_file; }
    // What the last load found; fresh until then.
    LoadStatus status() const { return m_status; }
    // Why the last save wrote nothing; empty when it wrote (known once it was
    // made: saves are made off the GUI thread, see flush()).
    std::error_code lastError() const { return m_lastError; }
    // Waits for the saves asked for so far.
    void flush();

    // Reads the file; the book when one was loaded. The status says what happened.
    std::optional<ShieldBook> load();

    // Writes the book without the counts of days more than 30 days before
    // `now` (the book passed in keeps them). Nothing while the file is held (file().held()).
    void save(const ShieldBook& book, corvel::SysTime now, const corvel::Calendar& calendar);

private:
    VersionedFile<ShieldBook> m_file;
    LoadStatus m_status = LoadStatus::fresh;
    std::error_code m_lastError;
    QueuedWrites m_writes; // last: its destructor waits for the saves under way
};

#pragma once

#include "Base/VersionedFile.h"
#include "Modules/Garden/GardenLedger.h"

#include <filesystem>
#include <optional>
#include <system_error>

// "garden.json" in the support folder: plain JSON with sorted keys, no
// version envelope, replaced atomically. A file that cannot be understood is
// set aside beside it ("garden.damaged-<seconds>.json") rather than written
// over, and one that exists but cannot be read, or could not be set aside,
// is never written over for the rest of the run. Saves are made off the GUI
// thread, the newest ledger only. GUI thread.
class GardenStore {
public:
    explicit GardenStore(std::filesystem::path url, DocumentFile::Clock clock = {});

    const std::filesystem::path& url() const { return m_file.url(); }

    struct Load {
        std::optional<GardenLedger> ledger;
        // fresh (no file), ok, damaged (set aside) or unreadable (left alone, read-only)
        LoadStatus status = LoadStatus::fresh;
    };
    Load load();

    // Writes the ledger soon unless the file was found unreadable; false when
    // nothing is to be written.
    bool save(GardenLedger ledger);
    // Waits for the saves asked for so far.
    void flush();
    // save() will not write: the file on disk was not understood, or was
    // replaced by something else since, and is kept.
    bool isReadOnly() const { return bool(m_file.store().held()); }
    // Why the last save wrote nothing; empty when it wrote (known once it was made).
    std::error_code lastError() const { return m_lastError; }

private:
    DocumentFile m_file;
    std::error_code m_lastError;
    QueuedWrites m_writes; // last: its destructor waits for the saves under way
};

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
// is never written over for the rest of the run. GUI thread.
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

    // Writes the ledger unless the file was found unreadable; false when nothing was written.
    bool save(const GardenLedger& ledger);
    // save() will not write: the file on disk was not understood and is kept.
    bool isReadOnly() const { return m_readOnly; }
    // Why the last save wrote nothing; empty when it wrote.
    std::error_code lastError() const { return m_lastError; }

private:
    DocumentFile m_file;
    bool m_readOnly = false;
    std::error_code m_lastError;
};

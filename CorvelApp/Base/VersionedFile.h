#pragma once

#include "Base/DocumentDate.h"
#include "Base/LossyList.h"
#include "Base/QueuedWrites.h"
#include "Base/StoreFile.h"

#include <CorvelCore/AtomicFile.h>
#include <CorvelCore/FileError.h>
#include <CorvelCore/Json.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

// What a load of a versioned document found.
enum class LoadStatus {
    fresh,      // no file: nothing loaded, nothing changed
    ok,         // the envelope was read
    migrated,   // the owner's legacy reader understood the file; the file is unchanged
    newer,      // written by a newer build; loaded nothing, kept read-only
    damaged,    // nobody understood the file; it has been moved aside
    unreadable, // something is at the path that could not be read (a folder, a FIFO, no permission, an
                // I/O error), or a damaged file could not be moved aside; loaded nothing, kept read-only
};

// The untyped half of VersionedFile: file handling shared by every payload type.
class DocumentFile {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // The largest document read; a larger one is unreadable.
    static constexpr std::size_t maxBytes = corvel::AtomicFile::defaultMaxBytes;

    DocumentFile(std::filesystem::path url, std::int64_t version, Clock clock,
                 const corvel::AtomicFile::SystemCalls& calls = corvel::AtomicFile::systemCalls());

    const std::filesystem::path& url() const { return m_url; }
    std::int64_t version() const { return m_version; }

    // What a save may replace, and whether saves are held: shared by copies.
    const StoreFile& store() const { return m_store; }

    // The first steps of a load: either a final status (fresh, newer,
    // unreadable with its error), or the bytes together with the parsed object
    // when it is an envelope of a version this build understands.
    // The folder is judged first (StoreFile::useFolder); when it cannot be
    // used, the verdict is unreadable and store() says why.
    struct Peek {
        std::optional<LoadStatus> verdict;
        std::error_code error;
        std::string bytes;
        std::optional<corvel::Json> envelope;
    };
    Peek peek() const;

    // Moves a document nobody understood to a fresh "<name>.damaged-<seconds>[-n].json"
    // beside it. damaged when it moved; unreadable, with the reason in `error`,
    // when it had to stay in place.
    LoadStatus setAside(std::error_code& error) const;

    // Writes {"payload", "version"} in the stored form (a new file gets mode
    // 0600, its folder is made private) when the file there is still the one
    // last read or written (StoreFile::replace); the reason when nothing was written.
    std::error_code write(const corvel::Json& payload) const;

    // The same with a payload already in the stored form at one level of
    // indent (see StoredJson), for documents too large to build as a value first.
    std::error_code writeStored(std::string_view payload) const;

    // Copies the document to "<name>.legacy.json" unless anything is there already.
    void backupLegacy() const;

private:
    std::filesystem::path sibling(const std::string& extension) const;

    std::filesystem::path m_url;
    std::int64_t m_version;
    Clock m_clock;
    corvel::AtomicFile::SystemCalls m_calls;
    StoreFile m_store;
};

template <typename T> struct LoadResult {
    std::optional<T> payload;
    LoadStatus status;
    std::error_code error; // why the file was unreadable; empty for every other status
};

// One JSON document on disk: {"payload": T, "version": n}. T is read and
// written through nlohmann's to_json/from_json; a reader failure is an exception.
// Load turns every problem into its status. Save keeps the old file when it
// cannot write and returns why, so the owner keeps the value in memory and
// says so; message() of the error is a phrase for the user. A document whose
// last load gave `newer` or `unreadable` is never overwritten through this
// object or its copies: their saves return FileError::heldReadOnly, or
// FileError::folderRefused when its folder could not be used at the load; nor
// is one that something else replaced since (FileError::changedSinceRead).
template <typename T> class VersionedFile {
public:
    // Understands the raw bytes of a file in an older, unversioned form.
    using Legacy = std::function<std::optional<T>(const std::string& bytes)>;

    explicit VersionedFile(std::filesystem::path url, std::int64_t version = 1,
                           DocumentFile::Clock clock = {},
                           const corvel::AtomicFile::SystemCalls& calls = corvel::AtomicFile::systemCalls())
        : m_file(std::move(url), version, std::move(clock), calls)
    {}

    const std::filesystem::path& url() const { return m_file.url(); }
    std::int64_t version() const { return m_file.version(); }

    [[nodiscard]] std::error_code save(const T& value) const
    {
        if (const std::error_code error = held())
            return error;
        corvel::Json payload;
        try {
            payload = value;
        } catch (const std::exception&) {
            return std::make_error_code(std::errc::invalid_argument); // the old file stays as it was
        }
        return m_file.write(payload);
    }

    // save() made on the app's writer through `writes` (the store's queue,
    // where `name` tells this file from the store's others), off the GUI
    // thread: the value is taken as it is now, and the outcome comes through
    // the future and `writes`' written signal.
    QFuture<std::error_code> queueSave(T value, QueuedWrites& writes, int name = 0) const
    {
        // A held document asks nothing of the writer: its answer is known now.
        if (const std::error_code error = held())
            return QtFuture::makeReadyFuture(error);
        return writes.submit(name, [file = *this, value = std::move(value)] { return file.save(value); });
    }

    // Writes a payload given in the stored form at one level of indent (see
    // StoredJson): the same file save() writes, without building the value.
    [[nodiscard]] std::error_code saveStored(std::string_view payload) const
    {
        if (const std::error_code error = held())
            return error;
        return m_file.writeStored(payload);
    }

    // An empty `legacy` means the document has no older form.
    LoadResult<T> load(const Legacy& legacy = {}) const
    {
        LoadResult<T> result = decode(legacy);
        // A refused folder has held the store already, with its own reason.
        if (result.status == LoadStatus::newer || result.status == LoadStatus::unreadable)
            m_file.store().hold(corvel::FileError::heldReadOnly);
        return result;
    }

    // Why saves write nothing since the last load; empty when they write.
    std::error_code held() const { return m_file.store().held(); }
    // What a save may replace, shared by copies: a store removes its file through it.
    const StoreFile& store() const { return m_file.store(); }
    // Holds saves for the run (a load its owner could not finish).
    void hold(corvel::FileError why) const { m_file.store().hold(why); }

    // After a migrated load and before the first save, so the old form survives once.
    void backupLegacy() const { m_file.backupLegacy(); }

private:
    LoadResult<T> decode(const Legacy& legacy) const
    {
        DocumentFile::Peek peek = m_file.peek();
        if (peek.verdict)
            return {std::nullopt, *peek.verdict, peek.error};
        if (peek.envelope) {
            try {
                return {peek.envelope->at("payload").template get<T>(), LoadStatus::ok, {}};
            } catch (const std::exception&) {
                // A payload this build cannot read is offered to the legacy reader.
            }
        }
        if (legacy) {
            try {
                if (std::optional<T> payload = legacy(peek.bytes))
                    return {std::move(payload), LoadStatus::migrated, {}};
            } catch (const std::exception&) {
                // A legacy reader that throws has not recognised the bytes either.
            }
        }
        std::error_code error;
        const LoadStatus status = m_file.setAside(error);
        return {std::nullopt, status, error};
    }

    DocumentFile m_file;
};

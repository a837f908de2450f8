#pragma once

#include "Base/LossyList.h"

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

// What a load of a versioned document found.
enum class LoadStatus {
    fresh,    // no file: nothing loaded, nothing changed
    ok,       // the envelope was read
    migrated, // the owner's legacy reader understood the file; the file is unchanged
    newer,    // written by a newer build, or a file this build must not touch; loaded nothing, kept read-only
    damaged,  // nobody understood the file; it has been moved aside
};

// Dates inside documents: internet date-time text in UTC, whole seconds, "Z".
namespace DocumentDate {

using Time = std::chrono::system_clock::time_point;

// "2024-03-09T14:05:00Z"; sub-second parts are dropped.
std::string format(Time time);
// Reads "YYYY-MM-DDTHH:MM:SS" followed by "Z" or "+HH:MM"/"-HH:MM"; nothing for
// any other text or a date that does not exist.
std::optional<Time> parse(std::string_view text);

corvel::Json toJson(Time time);
// Throws the JSON reader's error when `value` is not such a text, so a payload
// reader fails the way it fails on any other wrong value.
Time fromJson(const corvel::Json& value);

} // namespace DocumentDate

// The untyped half of VersionedFile: file handling shared by every payload type.
class DocumentFile {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    DocumentFile(std::filesystem::path url, std::int64_t version, Clock clock);

    const std::filesystem::path& url() const { return m_url; }
    std::int64_t version() const { return m_version; }

    // The first steps of a load: either a final status (fresh, newer), or the
    // bytes together with the parsed object when it is an envelope of a version
    // this build understands.
    struct Peek {
        std::optional<LoadStatus> verdict;
        std::string bytes;
        std::optional<corvel::Json> envelope;
    };
    Peek peek() const;

    // Moves an unreadable document to a fresh "<name>.damaged-<seconds>[-n].json"
    // beside it. damaged when it moved; newer when it had to stay in place.
    LoadStatus setAside() const;

    // Writes {"payload", "version"} in the stored form; false when nothing was written.
    bool write(const corvel::Json& payload) const;

    // Copies the document to "<name>.legacy.json" unless anything is there already.
    void backupLegacy() const;

private:
    std::filesystem::path sibling(const std::string& extension) const;

    std::filesystem::path m_url;
    std::int64_t m_version;
    Clock m_clock;
};

template <typename T> struct LoadResult {
    std::optional<T> payload;
    LoadStatus status;
};

// One JSON document on disk: {"payload": T, "version": n}. T is read and
// written through nlohmann's to_json/from_json; a reader failure is an exception.
// Neither call reports a file-system failure: save keeps the old file when it
// cannot write, load turns every problem into its status. A document whose last
// load gave `newer` is never overwritten through this object or its copies.
template <typename T> class VersionedFile {
public:
    // Understands the raw bytes of a file in an older, unversioned form.
    using Legacy = std::function<std::optional<T>(const std::string& bytes)>;

    explicit VersionedFile(std::filesystem::path url, std::int64_t version = 1,
                           DocumentFile::Clock clock = {})
        : m_file(std::move(url), version, std::move(clock))
    {}

    const std::filesystem::path& url() const { return m_file.url(); }
    std::int64_t version() const { return m_file.version(); }

    void save(const T& value) const
    {
        if (m_readOnly->load())
            return;
        corvel::Json payload;
        try {
            payload = value;
        } catch (const std::exception&) {
            return; // the old file stays as it was
        }
        m_file.write(payload);
    }

    // An empty `legacy` means the document has no older form.
    LoadResult<T> load(const Legacy& legacy = {}) const
    {
        LoadResult<T> result = decode(legacy);
        m_readOnly->store(result.status == LoadStatus::newer);
        return result;
    }

    // After a migrated load and before the first save, so the old form survives once.
    void backupLegacy() const { m_file.backupLegacy(); }

private:
    LoadResult<T> decode(const Legacy& legacy) const
    {
        DocumentFile::Peek peek = m_file.peek();
        if (peek.verdict)
            return {std::nullopt, *peek.verdict};
        if (peek.envelope) {
            try {
                return {peek.envelope->at("payload").template get<T>(), LoadStatus::ok};
            } catch (const std::exception&) {
                // A payload this build cannot read is offered to the legacy reader.
            }
        }
        if (legacy) {
            try {
                if (std::optional<T> payload = legacy(peek.bytes))
                    return {std::move(payload), LoadStatus::migrated};
            } catch (const std::exception&) {
                // A legacy reader that throws has not recognised the bytes either.
            }
        }
        return {std::nullopt, m_file.setAside()};
    }

    DocumentFile m_file;
    std::shared_ptr<std::atomic<bool>> m_readOnly = std::make_shared<std::atomic<bool>>(false);
};

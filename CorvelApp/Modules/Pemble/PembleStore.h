#pragma once

#include "Base/VersionedFile.h"
#include "Modules/Pemble/Routine.h"

#include <CorvelCore/Calendar.h>
#include <CorvelCore/Json.h>

#include <QString>
#include <QUuid>

#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

// One remembered fact about the user.
struct MemoryItem {
    QUuid id;
    QString text;
    corvel::SysTime created;

    bool operator==(const MemoryItem&) const = default;
};

// One run of the assistant, or one scheduled run that did not happen.
struct ActivityEntry {
    // Where the run came from: a spoken or typed request, the command palette,
    // a schedule or a routine's hot key.
    enum class Source { voice, typed, routine, schedule, hotkey };

    QUuid id;
    corvel::SysTime date;
    QString goal;    // at most 200 UTF-16 units
    QString summary; // at most 300 UTF-16 units
    int steps = 0;   // never negative
    std::optional<int> credits;
    bool success = false;
    Source source = Source::voice;

    bool operator==(const ActivityEntry&) const = default;

    static QString rawValue(Source source);
    static std::optional<Source> sourceFromRawValue(const QString& raw);
};

// What loadBook() answers: the routines and the schedules that belong to them.
struct RoutineBook {
    std::vector<Routine> routines;
    std::vector<Schedule> schedules;

    bool operator==(const RoutineBook&) const = default;
};

// The JSON forms inside the files; a value that does not decode throws, so a
// list drops just that element.
void to_json(corvel::Json& json, const Routine& routine);
void from_json(const corvel::Json& json, Routine& routine);
void to_json(corvel::Json& json, const Schedule& schedule);
void from_json(const corvel::Json& json, Schedule& schedule);
void to_json(corvel::Json& json, const MemoryItem& item);
void from_json(const corvel::Json& json, MemoryItem& item);
void to_json(corvel::Json& json, const ActivityEntry& entry);
void from_json(const corvel::Json& json, ActivityEntry& entry);

// The payloads of the three files. Every key is required; inside a list an
// element that cannot be read is dropped on its own.
struct BookPayload {
    LossyList<Routine> routines;
    LossyList<Schedule> schedules;
};
void to_json(corvel::Json& json, const BookPayload& payload);
void from_json(const corvel::Json& json, BookPayload& payload);

struct MemoryPayload {
    LossyList<MemoryItem> items;
};
void to_json(corvel::Json& json, const MemoryPayload& payload);
void from_json(const corvel::Json& json, MemoryPayload& payload);

struct ActivityPayload {
    LossyList<ActivityEntry> entries;
};
void to_json(corvel::Json& json, const ActivityPayload& payload);
void from_json(const corvel::Json& json, ActivityPayload& payload);

// The assistant's folder: "routines.json", "memory.json" and "activity.json",
// each in the versioned envelope at version 1 (0600 files in a 0700 folder,
// written atomically). A damaged file is set aside; a file written by a newer
// build, or one that is there but cannot be read, is never written over.
// Without a folder nothing is read or written. GUI thread.
class PembleStore {
public:
    explicit PembleStore(std::optional<std::filesystem::path> directory = std::nullopt,
                         DocumentFile::Clock clock = {});

    const std::optional<std::filesystem::path>& directory() const { return m_directory; }

    template <typename T> struct Loaded {
        T value;
        LoadStatus status;
    };

    // The starting routines whenever no payload was read (no folder, no file,
    // a newer, damaged or unreadable file); a bare list of routines is the
    // legacy form and loads as `migrated` without schedules.
    Loaded<RoutineBook> loadBook();
    // The first 40 items in file order.
    Loaded<std::vector<MemoryItem>> loadMemory();
    // The 200 newest, newest first.
    Loaded<std::vector<ActivityEntry>> loadActivity();

    // The reason when nothing was written (no folder, a file held read-only, a
    // write that failed); the file keeps what it had.
    std::error_code saveBook(const RoutineBook& book) const;
    std::error_code saveActivity(const std::vector<ActivityEntry>& entries) const;
    // Why saves of the routines (of the activity log) write nothing: no
    // folder, a file held since the load, or another file found in its place
    // by a save; empty while they write. Shared by copies.
    std::error_code bookHeld() const;
    std::error_code activityHeld() const;
    // Keeps the legacy routines file once before it is first rewritten.
    void backupLegacyBook() const;

    static constexpr std::size_t memoryLimit = 40;
    static constexpr std::size_t activityLimit = 200;

private:
    std::optional<std::filesystem::path> m_directory;
    std::optional<VersionedFile<BookPayload>> m_book;
    std::optional<VersionedFile<MemoryPayload>> m_memory;
    std::optional<VersionedFile<ActivityPayload>> m_activity;
};

namespace ActivityLog {

// Newest date first (equal dates keep their order), then the first `limit`.
std::vector<ActivityEntry> pruned(std::vector<ActivityEntry> entries, std::size_t limit);

} // namespace ActivityLog

namespace PembleText {

// At most `limit` UTF-16 units of the text's leading whole characters
// (grapheme clusters), without an ellipsis.
QString cut(const QString& text, qsizetype limit);

} // namespace PembleText

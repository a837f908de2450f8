#pragma once

#include "Base/VersionedFile.h"

#include <CorvelCore/Json.h>

#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

// The values every part of the live alerts exchanges, and the one document
// ("live-alerts.json") the centre keeps its settings, cursors and feed in.

using LiveTime = std::chrono::system_clock::time_point;

// The three polled services, in this order.
enum class LiveKind { gmail, calendar, github };

namespace LiveKinds {
QString name(LiveKind kind); // "gmail", "calendar", "github"
std::optional<LiveKind> fromName(const QString& name);
// A connection's catalog app id: "gmail", "google-calendar", "github"; none for others.
std::optional<LiveKind> of(const QString& app);
} // namespace LiveKinds

// One new thing in an account; two items with the same id are the same thing.
struct LiveItem {
    QString id; // "gmail:...", "cal:...", "gh:..."
    QString connection;
    LiveKind kind = LiveKind::gmail;
    QString type; // "gmail.mail", "calendar.invite", "github.review", ...
    QString title;
    QString subtitle;
    LiveTime date{};
    std::optional<QString> url;
    std::optional<QString> join; // a calendar item's meeting link
    bool operator==(const LiveItem&) const = default;
};

// What a source remembers of one connection between polls, and the centre's
// failure bookkeeping.
struct LiveCursor {
    static constexpr int seenLimit = 200;

    bool baselined = false;
    std::optional<QString> historyId;
    std::optional<QString> lastModified;
    QStringList seen; // oldest first
    QMap<QString, QString> known;
    std::optional<LiveTime> lastPoll;
    int failures = 0;
    std::optional<LiveTime> backoffUntil;

    // Appends the ids not yet seen (also ones appended earlier in this call),
    // then keeps the newest 200.
    void remember(const QStringList& ids);
    bool operator==(const LiveCursor&) const = default;
};

// The user's live-alert settings.
struct LivePrefs {
    struct TypeRow {
        QString key;
        QString title;
        bool on;
        LiveKind kind;
    };
    // The switchable item types, in the order the settings show them.
    static const std::vector<TypeRow>& typeRows();

    bool on = true;
    QMap<QString, bool> accounts;         // a missing entry is on
    QMap<QString, bool> types;            // a missing entry takes the table's default
    std::optional<int> quietStart = 1320; // minutes after local midnight
    std::optional<int> quietEnd = 420;    // exclusive
    bool holdDuringFocus = true;
    bool sound = true;

    bool typeOn(const QString& type) const;
    bool operator==(const LivePrefs&) const = default;
};

// The whole document.
struct LiveBook {
    static constexpr int feedLimit = 30;

    LivePrefs prefs;
    QMap<QString, LiveCursor> cursors;
    std::vector<LiveItem> feed; // newest first

    // Adds items not yet in the feed, newest first (stable by date), at most 30.
    void addToFeed(const std::vector<LiveItem>& items);
    bool operator==(const LiveBook&) const = default;
};

// Health of one connection's polling.
struct LiveStatus {
    enum class Kind { ok, retrying };
    Kind kind = Kind::ok;
    LiveTime at{}; // the last success, or the next try
    static LiveStatus ok(LiveTime at) { return {Kind::ok, at}; }
    static LiveStatus retrying(LiveTime at) { return {Kind::retrying, at}; }
    bool operator==(const LiveStatus&) const = default;
};

// What a banner may ask of the rest of the app (GUI thread).
struct LiveActions {
    std::function<void(const QString& url)> open;
    std::function<void(const QString& title, const QString& notes, const std::optional<QString>& link)>
        addTask;
    std::function<void()> showFeed;
};

void to_json(corvel::Json& json, const LiveItem& item);
void from_json(const corvel::Json& json, LiveItem& item);
void to_json(corvel::Json& json, const LiveCursor& cursor);
void from_json(const corvel::Json& json, LiveCursor& cursor);
void to_json(corvel::Json& json, const LivePrefs& prefs);
void from_json(const corvel::Json& json, LivePrefs& prefs);
void to_json(corvel::Json& json, const LiveBook& book);
void from_json(const corvel::Json& json, LiveBook& book);

// "live-alerts.json", version 1: loaded once by the centre, then written whole
// after each change. A damaged file is set aside (default book); a newer or
// unreadable one is never overwritten in this run.
class LiveStore {
public:
    static constexpr std::int64_t version = 1;
    static std::filesystem::path fileIn(const std::filesystem::path& supportDirectory);

    explicit LiveStore(std::filesystem::path file, DocumentFile::Clock clock = {});

    LoadStatus status() const { return m_status; }
    // The stored book, or the default one.
    LiveBook load();
    // Nothing while the file is held (newer or unreadable at the load, or
    // another file found in its place since); fresh and damaged become ok.
    // Written off the GUI thread.
    void save(const LiveBook& book);
    // Waits for the saves asked for so far.
    void flush();
    const std::filesystem::path& file() const { return m_file.url(); }

private:
    VersionedFile<LiveBook> m_file;
    LoadStatus m_status = LoadStatus::fresh;
    QueuedWrites m_writes; // last: its destructor waits for the saves under way
};

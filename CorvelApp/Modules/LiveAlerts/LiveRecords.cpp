/*
 * Converts the live-alert records to JSON and back, and applies the small bookkeeping rules on
 * them: a cursor's id history, the per-type switches and the merged feed. Writers put out every
 * field, leaving optional ones out or writing them as null. Readers fill in defaults for missing
 * or wrong-typed members, except that an item (non-object, unknown kind or non-string text) and a
 * non-object book throw. The book's reader calls the prefs, cursor and item readers in turn, so
 * one JSON document carries the whole book. LiveStore wraps a VersionedFile of that book: one load
 * records the load status, later saves queue whole-book writes, and flush waits for them.
 */
#include "Modules/LiveAlerts/LiveRecords.h"

#include <QUuid>

#include <algorithm>

namespace {

using corvel::Json;

// A missing or null member gives the fallback; any other non-string value makes get throw, and the
// calling reader passes that on.
QString text(const Json& json, const char* key, const QString& fallback = {})
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return fallback;
    return QString::fromStdString(it->get<std::string>()); // a wrong type fails the element
}

// Same rule as text, but a missing or null member gives none instead of a fallback string.
std::optional<QString> optionalText(const Json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Only a real JSON boolean is taken, so 1 or "true" gives the fallback just as a missing member
// does.
bool flag(const Json& json, const char* key, bool fallback)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Reads an object member into a map keyed by member name; a missing or non-object member gives an
// empty map.
template <typename T> QMap<QString, T> mapOf(const Json& json, const char* key)
{
    QMap<QString, T> map;
    const auto it = json.find(key);
    if (it == json.end() || !it->is_object())
        return map;
    for (const auto& [name, value] : it->items()) {
        try {
            map.insert(QString::fromStdString(name), value.template get<T>());
        } catch (const std::exception&) {
            // One unreadable entry is left out; the others stay.
        }
    }
    return map;
}

// A missing or non-string member gives none; a string is handed to DocumentDate::parse and its
// result is returned unchanged.
std::optional<LiveTime> optionalDate(const Json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || !it->is_string())
        return std::nullopt;
    return DocumentDate::parse(it->get<std::string>());
}

// Quiet-hour minutes: the default when the key is missing, none for null or a wrong value.
std::optional<int> minutes(const Json& json, const char* key, int fallback)
{
    const auto it = json.find(key);
    if (it == json.end())
        return fallback;
    return corvel::JsonText::smallInteger(&*it);
}

} // namespace

namespace LiveKinds {

// The final return is reached only for a value outside the three enumerators.
QString name(LiveKind kind)
{
    switch (kind) {
    case LiveKind::gmail:
        return QStringLiteral("gmail");
    case LiveKind::calendar:
        return QStringLiteral("calendar");
    case LiveKind::github:
        return QStringLiteral("github");
    }
    return QStringLiteral("gmail");
}

// The inverse of name, found by trying all three kinds; any other text gives none.
std::optional<LiveKind> fromName(const QString& name)
{
    for (LiveKind kind : {LiveKind::gmail, LiveKind::calendar, LiveKind::github})
        if (LiveKinds::name(kind) == name)
            return kind;
    return std::nullopt;
}

// Uses catalog app ids, which differ from the stored names: "google-calendar" maps to calendar,
// while fromName expects "calendar".
std::optional<LiveKind> of(const QString& app)
{
    if (app == QLatin1String("gmail"))
        return LiveKind::gmail;
    if (app == QLatin1String("google-calendar"))
        return LiveKind::calendar;
    if (app == QLatin1String("github"))
        return LiveKind::github;
    return std::nullopt;
}

} // namespace LiveKinds

// Because contains is checked after earlier appends, an id repeated within ids is added once.
// Example: 199 seen plus 3 new ids gives 202, and the first 2 (the oldest) are erased to leave
// 200.
void LiveCursor::remember(const QStringList& ids)
{
    for (const QString& id : ids)
        if (!seen.contains(id))
            seen.append(id);
    if (seen.size() > seenLimit)
        seen.erase(seen.begin(), seen.begin() + (seen.size() - seenLimit));
}

// Built once on first call; the flag in each row is the default that typeOn falls back to.
const std::vector<LivePrefs::TypeRow>& LivePrefs::typeRows()
{
    static const std::vector<TypeRow> rows{
        {QStringLiteral("gmail.mail"), QStringLiteral("New email"), true, LiveKind::gmail},
        {QStringLiteral("gmail.importantOnly"), QStringLiteral("Important email only"), false,
         LiveKind::gmail},
        {QStringLiteral("calendar.invite"), QStringLiteral("Invitations"), true, LiveKind::calendar},
        {QStringLiteral("calendar.moved"), QStringLiteral("Moved events"), true, LiveKind::calendar},
        {QStringLiteral("github.review"), QStringLiteral("Review requests"), true, LiveKind::github},
        {QStringLiteral("github.mention"), QStringLiteral("Mentions"), true, LiveKind::github},
        {QStringLiteral("github.assign"), QStringLiteral("Assigned to you"), true, LiveKind::github},
        {QStringLiteral("github.other"), QStringLiteral("Other activity"), false, LiveKind::github},
    };
    return rows;
}

// An explicit entry in types wins, then the table's default for that key, and a key in neither is
// on.
bool LivePrefs::typeOn(const QString& type) const
{
    if (const auto it = types.find(type); it != types.end())
        return *it;
    for (const TypeRow& row : typeRows())
        if (row.key == type)
            return row.on;
    return true;
}

// Each new item goes to the front, and presence is checked against the growing feed, so repeated
// ids within items are added once. The stable sort then orders by date, newest first, and ties
// keep that front-insertion order. Example: 29 stored plus 3 new gives 32, and the 2 oldest after
// sorting are cut.
void LiveBook::addToFeed(const std::vector<LiveItem>& items)
{
    for (const LiveItem& item : items) {
        const bool present =
            std::any_of(feed.begin(), feed.end(), [&](const LiveItem& entry) { return entry.id == item.id; });
        if (!present)
            feed.insert(feed.begin(), item);
    }
    std::stable_sort(feed.begin(), feed.end(),
                     [](const LiveItem& a, const LiveItem& b) { return a.date > b.date; });
    if (feed.size() > std::size_t(feedLimit))
        feed.resize(feedLimit);
}

void to_json(corvel::Json& json, const LiveItem& item)
{
    json = Json::object();
    json["id"] = item.id.toStdString();
    json["connection"] = item.connection.toStdString();
    json["kind"] = LiveKinds::name(item.kind).toStdString();
    json["type"] = item.type.toStdString();
    json["title"] = item.title.toStdString();
    json["subtitle"] = item.subtitle.toStdString();
    json["date"] = DocumentDate::format(item.date);
    // An absent url or join is left out rather than written as null; the reader turns both into
    // none.
    if (item.url)
        json["url"] = item.url->toStdString();
    if (item.join)
        json["join"] = item.join->toStdString();
}

void from_json(const corvel::Json& json, LiveItem& item)
{
    if (!json.is_object())
        throw Json::type_error::create(302, "a feed item must be an object", &json);
    // An item without an id gets a fresh random uppercase UUID on each read, so it matches no
    // earlier copy of itself.
    item.id = text(json, "id", QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    item.connection = text(json, "connection");
    // A missing kind reads as gmail, but an unknown kind name throws, which fails the whole item.
    const std::optional<LiveKind> kind = LiveKinds::fromName(text(json, "kind", QStringLiteral("gmail")));
    if (!kind)
        throw Json::other_error::create(501, "unknown kind", &json);
    item.kind = *kind;
    item.type = text(json, "type");
    item.title = text(json, "title");
    item.subtitle = text(json, "subtitle");
    // A missing or null date becomes the current time; any other value goes to
    // DocumentDate::fromJson.
    if (const auto it = json.find("date"); it != json.end() && !it->is_null())
        item.date = DocumentDate::fromJson(*it);
    else
        item.date = std::chrono::system_clock::now();
    item.url = optionalText(json, "url");
    item.join = optionalText(json, "join");
}

void to_json(corvel::Json& json, const LiveCursor& cursor)
{
    json = Json::object();
    json["baselined"] = cursor.baselined;
    if (cursor.historyId)
        json["historyId"] = cursor.historyId->toStdString();
    if (cursor.lastModified)
        json["lastModified"] = cursor.lastModified->toStdString();
    Json seen = Json::array();
    for (const QString& id : cursor.seen)
        seen.push_back(id.toStdString());
    json["seen"] = std::move(seen);
    Json known = Json::object();
    for (auto it = cursor.known.begin(); it != cursor.known.end(); ++it)
        known[it.key().toStdString()] = it.value().toStdString();
    json["known"] = std::move(known);
    if (cursor.lastPoll)
        json["lastPoll"] = DocumentDate::format(*cursor.lastPoll);
    json["failures"] = cursor.failures;
    if (cursor.backoffUntil)
        json["backoffUntil"] = DocumentDate::format(*cursor.backoffUntil);
}

void from_json(const corvel::Json& json, LiveCursor& cursor)
{
    // Starts from a default cursor, so a non-object or any unreadable member leaves default values
    // rather than failing.
    cursor = LiveCursor{};
    if (!json.is_object())
        return;
    cursor.baselined = flag(json, "baselined", false);
    if (const auto it = json.find("historyId"); it != json.end() && it->is_string())
        cursor.historyId = QString::fromStdString(it->get<std::string>());
    if (const auto it = json.find("lastModified"); it != json.end() && it->is_string())
        cursor.lastModified = QString::fromStdString(it->get<std::string>());
    // Non-string entries in seen are skipped and the order of the rest is kept, oldest first.
    if (const auto it = json.find("seen"); it != json.end() && it->is_array())
        for (const Json& id : *it)
            if (id.is_string())
                cursor.seen.append(QString::fromStdString(id.get<std::string>()));
    for (const auto& [id, start] : mapOf<std::string>(json, "known").toStdMap())
        cursor.known.insert(id, QString::fromStdString(start));
    cursor.lastPoll = optionalDate(json, "lastPoll");
    // When no small integer can be read, the count is 0, and a negative stored count is raised to
    // 0.
    cursor.failures =
        std::max(0, corvel::JsonText::smallInteger(corvel::JsonText::member(json, "failures")).value_or(0));
    cursor.backoffUntil = optionalDate(json, "backoffUntil");
}

void to_json(corvel::Json& json, const LivePrefs& prefs)
{
    json = Json::object();
    json["on"] = prefs.on;
    Json accounts = Json::object();
    for (auto it = prefs.accounts.begin(); it != prefs.accounts.end(); ++it)
        accounts[it.key().toStdString()] = it.value();
    json["accounts"] = std::move(accounts);
    Json types = Json::object();
    for (auto it = prefs.types.begin(); it != prefs.types.end(); ++it)
        types[it.key().toStdString()] = it.value();
    json["types"] = std::move(types);
    // An unset quiet bound is written as null rather than left out, because on reading a missing
    // key gives the default (1320, that is 22:00) while null stays unset.
    json["quietStart"] = prefs.quietStart ? Json(*prefs.quietStart) : Json(nullptr);
    json["quietEnd"] = prefs.quietEnd ? Json(*prefs.quietEnd) : Json(nullptr);
    json["holdDuringFocus"] = prefs.holdDuringFocus;
    json["sound"] = prefs.sound;
}

void from_json(const corvel::Json& json, LivePrefs& prefs)
{
    prefs = LivePrefs{};
    if (!json.is_object())
        return;
    // Every switch defaults to on except that an unreadable accounts or types map reads as empty,
    // which typeOn and the accounts rule treat as defaults.
    prefs.on = flag(json, "on", true);
    prefs.accounts = mapOf<bool>(json, "accounts");
    prefs.types = mapOf<bool>(json, "types");
    // 1320 and 420 minutes are 22:00 and 07:00; see minutes for how null and wrong values read.
    prefs.quietStart = minutes(json, "quietStart", 1320);
    prefs.quietEnd = minutes(json, "quietEnd", 420);
    prefs.holdDuringFocus = flag(json, "holdDuringFocus", true);
    prefs.sound = flag(json, "sound", true);
}

void to_json(corvel::Json& json, const LiveBook& book)
{
    json = Json::object();
    json["prefs"] = book.prefs;
    Json cursors = Json::object();
    for (auto it = book.cursors.begin(); it != book.cursors.end(); ++it)
        cursors[it.key().toStdString()] = it.value();
    json["cursors"] = std::move(cursors);
    Json feed = Json::array();
    for (const LiveItem& item : book.feed)
        feed.push_back(item);
    json["feed"] = std::move(feed);
}

void from_json(const corvel::Json& json, LiveBook& book)
{
    // Unlike the other readers, a non-object book throws instead of giving defaults.
    book = LiveBook{};
    if (!json.is_object())
        throw Json::type_error::create(302, "the book must be an object", &json);
    // The prefs reader never throws on shape, so any prefs value, even a non-object, yields
    // defaults.
    if (const auto it = json.find("prefs"); it != json.end())
        book.prefs = it->get<LivePrefs>();
    if (const auto it = json.find("cursors"); it != json.end() && it->is_object())
        for (const auto& [id, cursor] : it->items())
            book.cursors.insert(QString::fromStdString(id), cursor.get<LiveCursor>());
    if (const auto it = json.find("feed"); it != json.end() && it->is_array())
        book.feed = it->get<LossyList<LiveItem>>().items;
}

std::filesystem::path LiveStore::fileIn(const std::filesystem::path& supportDirectory)
{
    // The file name is fixed; only the directory varies.
    return supportDirectory / "live-alerts.json";
}

// The VersionedFile is given format version 1 and the clock; an empty clock is passed on as given.
LiveStore::LiveStore(std::filesystem::path file, DocumentFile::Clock clock)
    : m_file(std::move(file), version, std::move(clock))
{}

LiveBook LiveStore::load()
{
    // The status is kept for save, which decides from it whether fresh or damaged turns to ok.
    LoadResult<LiveBook> result = m_file.load();
    m_status = result.status;
    return result.payload.value_or(LiveBook{});
}

void LiveStore::save(const LiveBook& book)
{
    // On a failure the book stays in memory; the next change tries again.
    m_file.queueSave(book, m_writes);
    // A queued save is treated as having replaced a fresh or damaged file, so the status reports
    // ok from then on.
    if (m_status == LoadStatus::fresh || m_status == LoadStatus::damaged)
        m_status = LoadStatus::ok;
}

void LiveStore::flush()
{
    m_writes.flush();
}

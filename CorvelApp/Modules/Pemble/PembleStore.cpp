/*
 * Reads and writes the assistant's three JSON files through VersionedFile and defines how each
 * record maps to JSON. Each from_json reads strictly and throws on a field it cannot use; since
 * the payload lists are LossyList, that drops only the one element, and logDropped then reports
 * how many were lost. The load methods run the file load under guarded and then shape the result:
 * routines fall back to the templates and lose orphaned schedules, memory is cut to its first 40
 * items, and activity is sorted newest first and cut to 200. Without a directory no file object
 * exists, so loads answer fresh defaults and saves answer heldReadOnly.
 */
#include "Modules/Pemble/PembleStore.h"

#include "Base/Logging.h"
#include "Modules/Pemble/PembleJson.h"

#include <CorvelCore/FileError.h>

#include <QTextBoundaryFinder>

#include <algorithm>
#include <exception>

using corvel::Json;

namespace {

using PembleJson::textOf;
using PembleJson::uuidOf;
using PembleJson::uuidText;

// Rejects a float or a non-number instead of truncating it, and json.at throws on a missing key;
// either way the enclosing element fails, so "steps": 3.5 drops that activity entry.
int integerOf(const Json& json, const char* key)
{
    const Json& value = json.at(key);
    if (!value.is_number_integer())
        throw Json::type_error::create(302, std::string("not an integer: ") + key, &json);
    return value.get<int>();
}

// A missing key, or a list of the wrong type, fails the whole payload.
template <typename T> void readList(const Json& json, const char* key, LossyList<T>& list)
{
    // The elements are decoded by the from_json overloads in this file, each of which throws on a
    // bad element.
    json.at(key).get_to(list);
}

template <typename T>
void logDropped(const char* file, const Json& json, const char* key, const LossyList<T>& list)
{
    // Counts the loss by comparing the array length in the file with the items kept, e.g. 5
    // routines in the file and 3 read logs "2 of its routines"; the key is looked up again because
    // readList reports nothing.
    const auto it = json.find(key);
    if (it != json.end() && it->is_array() && it->size() != list.items.size())
        qCWarning(lcStorage, "%s: %zu of its %s could not be read and were left out", file,
                  std::size_t(it->size() - list.items.size()), key);
}

// A load that ran out of memory on a huge file read nothing and may not write over it.
template <typename T> LoadResult<T> guarded(const VersionedFile<T>& file,
                                            const typename VersionedFile<T>::Legacy& legacy = {})
{
    // Any std::exception escaping load takes this path, not only an allocation failure; holding
    // the file read-only makes later saves return an error instead of replacing content that was
    // never read.
    try {
        return file.load(legacy);
    } catch (const std::exception&) {
        file.hold(corvel::FileError::heldReadOnly);
        return {std::nullopt, LoadStatus::unreadable, std::make_error_code(std::errc::not_enough_memory)};
    }
}

} // namespace

QString ActivityEntry::rawValue(Source source)
{
    // These strings are the stored form in activity.json, so renaming one makes older entries fail
    // sourceFromRawValue and be dropped; a value outside the enum gives an empty string.
    switch (source) {
    case Source::voice:
        return QStringLiteral("voice");
    case Source::typed:
        return QStringLiteral("typed");
    case Source::routine:
        return QStringLiteral("routine");
    case Source::schedule:
        return QStringLiteral("schedule");
    case Source::hotkey:
        return QStringLiteral("hotkey");
    }
    return {};
}

std::optional<ActivityEntry::Source> ActivityEntry::sourceFromRawValue(const QString& raw)
{
    // Linear search over the listed enumerators, so a new Source must be added both here and in
    // rawValue or it never reads back.
    for (Source source : {Source::voice, Source::typed, Source::routine, Source::schedule, Source::hotkey})
        if (rawValue(source) == raw)
            return source;
    return std::nullopt;
}

void to_json(Json& json, const Routine& routine)
{
    json = routine.toJson();
}

void from_json(const Json& json, Routine& routine)
{
    // Turns a nullopt from Routine::fromJson into a throw, which is how the list drops this
    // element; the schedule overload below works the same way.
    std::optional<Routine> read = Routine::fromJson(json);
    if (!read)
        throw Json::other_error::create(501, "not a routine", &json);
    routine = std::move(*read);
}

void to_json(Json& json, const Schedule& schedule)
{
    json = schedule.toJson();
}

void from_json(const Json& json, Schedule& schedule)
{
    std::optional<Schedule> read = Schedule::fromJson(json);
    if (!read)
        throw Json::other_error::create(501, "not a schedule", &json);
    schedule = std::move(*read);
}

void to_json(Json& json, const MemoryItem& item)
{
    json = Json{{"id", uuidText(item.id)},
                {"text", item.text.toStdString()},
                {"created", DocumentDate::toJson(item.created)}};
}

void from_json(const Json& json, MemoryItem& item)
{
    // Every field is required; a missing or malformed one throws and drops the item.
    item.id = uuidOf(json, "id");
    item.text = textOf(json, "text");
    item.created = DocumentDate::fromJson(json.at("created"));
}

void to_json(Json& json, const ActivityEntry& entry)
{
    json = Json{{"id", uuidText(entry.id)},
                {"date", DocumentDate::toJson(entry.date)},
                {"goal", entry.goal.toStdString()},
                {"summary", entry.summary.toStdString()},
                {"steps", entry.steps},
                {"success", entry.success},
                {"source", ActivityEntry::rawValue(entry.source).toStdString()}};
    // The key is left out when there are no credits, and reading it back gives nullopt.
    if (entry.credits)
        json["credits"] = *entry.credits;
}

void from_json(const Json& json, ActivityEntry& entry)
{
    entry.id = uuidOf(json, "id");
    entry.date = DocumentDate::fromJson(json.at("date"));
    entry.goal = textOf(json, "goal");
    entry.summary = textOf(json, "summary");
    // A negative count is clamped, e.g. -4 reads as 0, so steps stays non-negative; a non-integer
    // still throws through integerOf.
    entry.steps = std::max(integerOf(json, "steps"), 0);
    // Optional: a value that is no whole number is missing; the entry stays.
    entry.credits = corvel::JsonText::smallInteger(corvel::JsonText::member(json, "credits"));
    entry.success = json.at("success").get<bool>();
    // An unrecognised source string drops the entry instead of falling back to a default source.
    const auto source = ActivityEntry::sourceFromRawValue(textOf(json, "source"));
    if (!source)
        throw Json::other_error::create(501, "unknown source", &json);
    entry.source = *source;
}

void to_json(Json& json, const BookPayload& payload)
{
    json = Json{{"routines", payload.routines}, {"schedules", payload.schedules}};
}

void from_json(const Json& json, BookPayload& payload)
{
    readList(json, "routines", payload.routines);
    readList(json, "schedules", payload.schedules);
    // Runs after both lists are read; the file name only appears in the log message.
    logDropped("routines.json", json, "routines", payload.routines);
    logDropped("routines.json", json, "schedules", payload.schedules);
}

void to_json(Json& json, const MemoryPayload& payload)
{
    json = Json{{"items", payload.items}};
}

void from_json(const Json& json, MemoryPayload& payload)
{
    readList(json, "items", payload.items);
    logDropped("memory.json", json, "items", payload.items);
}

void to_json(Json& json, const ActivityPayload& payload)
{
    json = Json{{"entries", payload.entries}};
}

void from_json(const Json& json, ActivityPayload& payload)
{
    readList(json, "entries", payload.entries);
    logDropped("activity.json", json, "entries", payload.entries);
}

PembleStore::PembleStore(std::optional<std::filesystem::path> directory, DocumentFile::Clock clock)
    : m_directory(std::move(directory))
{
    if (!m_directory)
        return;
    // All three files use envelope version 1; clock is copied into the first two and moved only
    // into the last, so that order must stay.
    m_book.emplace(*m_directory / "routines.json", 1, clock);
    m_memory.emplace(*m_directory / "memory.json", 1, clock);
    m_activity.emplace(*m_directory / "activity.json", 1, std::move(clock));
}

PembleStore::Loaded<RoutineBook> PembleStore::loadBook()
{
    if (!m_book)
        return {{Routine::templates(), {}}, LoadStatus::fresh};
    // The legacy form: a bare list of routines, without schedules. A list of
    // which nothing at all is a routine is no such list.
    const auto legacy = [](const std::string& bytes) -> std::optional<BookPayload> {
        const std::optional<Json> json = corvel::JsonText::parse(bytes);
        if (!json || !json->is_array())
            return std::nullopt;
        BookPayload payload;
        json->get_to(payload.routines);
        // For example [] loads as an empty book, while [{"x":1}] yields nullopt because its only
        // element is dropped and nothing remains.
        if (!json->empty() && payload.routines.items.empty())
            return std::nullopt;
        return payload;
    };
    LoadResult<BookPayload> result = guarded(*m_book, legacy);
    // Any load without a payload still offers the templates, passing the status on so the caller
    // can tell why.
    if (!result.payload)
        return {{Routine::templates(), {}}, result.status};
    RoutineBook book;
    book.routines = std::move(result.payload->routines.items);
    // Keeps a schedule only if some loaded routine has its routineID, so a routine dropped as
    // unreadable takes its schedules with it; each schedule scans all routines.
    for (Schedule& schedule : result.payload->schedules.items) {
        const bool owned =
            std::any_of(book.routines.begin(), book.routines.end(),
                        [&](const Routine& routine) { return routine.id == schedule.routineID; });
        if (owned)
            book.schedules.push_back(std::move(schedule));
    }
    return {std::move(book), result.status};
}

PembleStore::Loaded<std::vector<MemoryItem>> PembleStore::loadMemory()
{
    if (!m_memory)
        return {{}, LoadStatus::fresh};
    LoadResult<MemoryPayload> result = guarded(*m_memory);
    if (!result.payload)
        return {{}, result.status};
    std::vector<MemoryItem> items = std::move(result.payload->items.items);
    // Keeps the first memoryLimit items in file order; later ones are discarded whatever their
    // dates.
    if (items.size() > memoryLimit)
        items.resize(memoryLimit);
    return {std::move(items), result.status};
}

PembleStore::Loaded<std::vector<ActivityEntry>> PembleStore::loadActivity()
{
    if (!m_activity)
        return {{}, LoadStatus::fresh};
    LoadResult<ActivityPayload> result = guarded(*m_activity);
    if (!result.payload)
        return {{}, result.status};
    return {ActivityLog::pruned(std::move(result.payload->entries.items), activityLimit), result.status};
}

std::error_code PembleStore::saveBook(const RoutineBook& book) const
{
    // Without a folder nothing is written and the error says why.
    if (!m_book)
        return corvel::FileError::heldReadOnly;
    return m_book->save(BookPayload{{book.routines}, {book.schedules}});
}

std::error_code PembleStore::saveActivity(const std::vector<ActivityEntry>& entries) const
{
    if (!m_activity)
        return corvel::FileError::heldReadOnly;
    return m_activity->save(ActivityPayload{{entries}});
}

std::error_code PembleStore::bookHeld() const
{
    return m_book ? m_book->held() : make_error_code(corvel::FileError::heldReadOnly);
}

std::error_code PembleStore::activityHeld() const
{
    return m_activity ? m_activity->held() : make_error_code(corvel::FileError::heldReadOnly);
}

void PembleStore::backupLegacyBook() const
{
    if (m_book)
        m_book->backupLegacy();
}

namespace ActivityLog {

std::vector<ActivityEntry> pruned(std::vector<ActivityEntry> entries, std::size_t limit)
{
    // Descending by date; stable_sort keeps entries with equal dates in their incoming order, so
    // the resize below drops the oldest past limit.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const ActivityEntry& a, const ActivityEntry& b) { return a.date > b.date; });
    if (entries.size() > limit)
        entries.resize(limit);
    return entries;
}

} // namespace ActivityLog

namespace PembleText {

QString cut(const QString& text, qsizetype limit)
{
    // Text already within limit comes back unchanged, and a zero or negative limit gives an empty
    // string.
    if (text.size() <= limit)
        return text;
    if (limit <= 0)
        return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // Keeps the last boundary not past limit: for "ab" followed by an emoji of two UTF-16 units,
    // the boundaries are 1, 2 and 4, so limit 3 gives "ab". If the first character alone exceeds
    // limit, the result is empty.
    for (qsizetype next = graphemes.toNextBoundary(); next != -1 && next <= limit;
         next = graphemes.toNextBoundary())
        end = next;
    return text.left(end);
}

} // namespace PembleText

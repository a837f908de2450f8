/*
 * Converts focus tags, records, the running session, the settings and the whole book to and from
 * JSON, through to_json/from_json overloads that the Json library's get<T>() and assignment pick
 * up. Writing emits every field, leaving out optional ones that are empty. Reading is lenient:
 * each member goes through the LenientJson helpers and falls back to a default when it is missing
 * or has the wrong type. Only a non-object value, a tag without an id, or a record or session
 * without a start makes a reader throw. The book reader drops such failures per element, so one
 * bad entry does not lose the rest.
 */
#include "Modules/Focus/FocusBook.h"

#include "Base/PanelColors.h"
#include "Base/VersionedFile.h"
#include "Modules/Focus/LenientJson.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

using corvel::Json;
namespace L = LenientJson;

namespace {

// Each table serves both directions, writing through nameOf and reading through valueOf, so a new
// enumerator needs a row here to round-trip.
constexpr std::array<std::pair<FocusMode, std::string_view>, 2> modeNames{{
    {FocusMode::timer, "timer"},
    {FocusMode::stopwatch, "stopwatch"},
}};
constexpr std::array<std::pair<FocusOutcome, std::string_view>, 3> outcomeNames{{
    {FocusOutcome::completed, "completed"},
    {FocusOutcome::gaveUp, "gaveUp"},
    {FocusOutcome::interrupted, "interrupted"},
}};
constexpr std::array<std::pair<RunningFocus::Phase, std::string_view>, 4> phaseNames{{
    {RunningFocus::Phase::idle, "idle"},
    {RunningFocus::Phase::focus, "focus"},
    {RunningFocus::Phase::shortBreak, "shortBreak"},
    {RunningFocus::Phase::longBreak, "longBreak"},
}};

// Linear search, where the first matching row wins.
template <typename E, std::size_t N>
std::string_view nameOf(const std::array<std::pair<E, std::string_view>, N>& table, E value)
{
    for (const auto& [e, name] : table)
        if (e == value)
            return name;
    return {};
}

template <typename E, std::size_t N>
std::optional<E> valueOf(const std::array<std::pair<E, std::string_view>, N>& table, std::string_view raw)
{
    for (const auto& [e, name] : table)
        if (name == raw)
            return e;
    return std::nullopt;
}

// A null or non-string member gives nothing, and so does a string the table lacks, which lets each
// caller's value_or choose the default.
template <typename E>
std::optional<E> enumValue(const Json* value, std::optional<E> (*fromRaw)(std::string_view))
{
    if (!value || !value->is_string())
        return std::nullopt;
    return fromRaw(value->get_ref<const std::string&>());
}

// Reports a required member as a Json out_of_range error naming the key; lossy() catches it, so in
// a list only that element is lost.
[[noreturn]] void missing(const Json& json, const char* key)
{
    throw Json::out_of_range::create(403, std::string("key '") + key + "' not found or unreadable", &json);
}

// Any std::exception from TaskRef::fromJson becomes nothing, so a record with an odd task is still
// read.
std::optional<TaskRef> taskValue(const Json* value)
{
    if (!value)
        return std::nullopt;
    try {
        return TaskRef::fromJson(*value);
    } catch (const std::exception&) {
        return std::nullopt; // a reference this build cannot read is dropped, not the record
    }
}

// Converts through QString::toStdString, which produces UTF-8.
std::string text(const QString& value)
{
    return value.toStdString();
}

// A list of integers, or nothing when the value is no array or one element is no integer.
template <typename Int> std::optional<std::vector<Int>> integerList(const Json* value)
{
    // All or nothing: [5, "x"] gives nothing, and for int, 3000000000 is out of range and also
    // gives nothing, so the caller falls back to its default.
    if (!value || !value->is_array())
        return std::nullopt;
    std::vector<Int> out;
    out.reserve(value->size());
    for (const Json& element : *value) {
        // Each element's value is checked against Int's limits as a 64-bit integer before it is
        // narrowed, so no element wraps.
        const auto n = L::integer(&element);
        if (!n || *n < std::int64_t(std::numeric_limits<Int>::min()) ||
            *n > std::int64_t(std::numeric_limits<Int>::max()))
            return std::nullopt;
        out.push_back(Int(*n));
    }
    return out;
}

// A value beyond int's range counts as unreadable: 2^31 for "minutes" leaves the default.
std::optional<int> smallInteger(const Json* value)
{
    const auto n = L::integer(value);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*n);
}

// Unlike integerList, this keeps every readable element, and a missing or non-array value gives an
// empty list.
template <typename T> std::vector<T> lossy(const Json* value)
{
    std::vector<T> out;
    if (!value || !value->is_array())
        return out;
    out.reserve(value->size());
    for (const Json& element : *value) {
        try {
            out.push_back(element.get<T>());
        } catch (const std::exception&) {
            // One unreadable element is dropped; the rest of the list stays.
        }
    }
    return out;
}

} // namespace

// Thin wrappers over the name tables; an unknown raw name gives nothing rather than a default.
std::string_view rawValue(FocusMode mode)
{
    return nameOf(modeNames, mode);
}
std::string_view rawValue(FocusOutcome outcome)
{
    return nameOf(outcomeNames, outcome);
}
std::string_view RunningFocus::rawValue(Phase phase)
{
    return nameOf(phaseNames, phase);
}
std::optional<FocusMode> focusModeFromRaw(std::string_view raw)
{
    return valueOf(modeNames, raw);
}
std::optional<FocusOutcome> focusOutcomeFromRaw(std::string_view raw)
{
    return valueOf(outcomeNames, raw);
}
std::optional<RunningFocus::Phase> RunningFocus::phaseFromRaw(std::string_view raw)
{
    return valueOf(phaseNames, raw);
}

// MARK: tags

std::vector<FocusTag> FocusTag::defaults()
{
    // Six starting tags, none archived; the book reader uses them whenever no tag could be read.
    return {
        {QStringLiteral("work"), QStringLiteral("Work"), QStringLiteral("lime"), false},
        {QStringLiteral("study"), QStringLiteral("Study"), QStringLiteral("leaf"), false},
        {QStringLiteral("code"), QStringLiteral("Code"), QStringLiteral("teal"), false},
        {QStringLiteral("write"), QStringLiteral("Write"), QStringLiteral("sun"), false},
        {QStringLiteral("read"), QStringLiteral("Read"), QStringLiteral("moss"), false},
        {QStringLiteral("other"), QStringLiteral("Other"), QStringLiteral("coral"), false},
    };
}

bool FocusTag::isTint(const QString& tint)
{
    // Built once on first use and shared by later calls.
    static const std::array<QString, 7> tints{
        QStringLiteral("lime"), QStringLiteral("leaf"),  QStringLiteral("teal"), QStringLiteral("sun"),
        QStringLiteral("moss"), QStringLiteral("coral"), QStringLiteral("plum")};
    for (const QString& t : tints)
        if (t == tint)
            return true;
    return false;
}

// Any tint not matched below, including "lime" itself and unknown names, shows as lime.
QColor FocusTag::color() const
{
    if (tint == u"leaf")
        return PanelColors::accent();
    if (tint == u"teal")
        return PanelColors::teal();
    if (tint == u"sun")
        return PanelColors::sun();
    if (tint == u"moss")
        return PanelColors::moss();
    if (tint == u"coral")
        return PanelColors::coral();
    if (tint == u"plum")
        return PanelColors::plum();
    return PanelColors::lime();
}

void to_json(Json& json, const FocusTag& tag)
{
    json = Json{
        {"id", text(tag.id)}, {"name", text(tag.name)}, {"tint", text(tag.tint)}, {"archived", tag.archived}};
}

void from_json(const Json& json, FocusTag& tag)
{
    // Only id is required; a missing name reads as the id, and a missing tint reads as "lime"
    // without an isTint check.
    if (!json.is_object())
        throw Json::type_error::create(302, "a tag must be an object", &json);
    const auto id = L::string(L::member(json, "id"));
    if (!id)
        missing(json, "id");
    FocusTag out;
    out.id = *id;
    out.name = L::string(L::member(json, "name")).value_or(*id);
    out.tint = L::string(L::member(json, "tint")).value_or(QStringLiteral("lime"));
    out.archived = L::boolean(L::member(json, "archived")).value_or(false);
    tag = std::move(out);
}

// MARK: records

void to_json(Json& json, const FocusRecord& record)
{
    json = Json{
        {"id", L::uuidText(record.id)},
        {"start", DocumentDate::toJson(record.start)},
        {"end", DocumentDate::toJson(record.end)},
        {"plannedSeconds", record.plannedSeconds},
        {"focusedSeconds", record.focusedSeconds},
        {"mode", rawValue(record.mode)},
        {"outcome", rawValue(record.outcome)},
        {"note", text(record.note)},
        {"species", record.species},
        {"finalStage", record.finalStage},
        {"coins", record.coins},
        {"deep", record.deep},
    };
    // tagID and task are written only when set, and the reader treats their absence as none.
    if (record.tagID)
        json["tagID"] = text(*record.tagID);
    if (record.task)
        json["task"] = record.task->toJson();
}

void from_json(const Json& json, FocusRecord& record)
{
    if (!json.is_object())
        throw Json::type_error::create(302, "a record must be an object", &json);
    // The start is required because end, focusedSeconds and the fallbacks below depend on it.
    const auto start = L::date(L::member(json, "start"));
    if (!start)
        missing(json, "start");
    FocusRecord out;
    // A missing or unreadable id gets a fresh random one, so two reads of the same record give
    // different ids.
    out.id = L::uuid(L::member(json, "id")).value_or(QUuid::createUuid());
    out.start = *start;
    out.end = L::date(L::member(json, "end")).value_or(*start);
    out.plannedSeconds = L::integer(L::member(json, "plannedSeconds")).value_or(0);
    // Without focusedSeconds, the span is used: a start at 10:00:00 and an end at 10:25:00 give
    // 1500, and an end before the start gives 0.
    if (const auto focused = L::integer(L::member(json, "focusedSeconds"))) {
        out.focusedSeconds = *focused;
    } else {
        const auto span = std::chrono::duration_cast<std::chrono::seconds>(out.end - out.start).count();
        out.focusedSeconds = span > 0 ? span : 0;
    }
    // Unreadable values fall back to timer and completed.
    out.mode = enumValue(L::member(json, "mode"), focusModeFromRaw).value_or(FocusMode::timer);
    out.outcome =
        enumValue(L::member(json, "outcome"), focusOutcomeFromRaw).value_or(FocusOutcome::completed);
    out.tagID = L::string(L::member(json, "tagID"));
    out.note = L::string(L::member(json, "note")).value_or(QString());
    out.species = L::integer(L::member(json, "species")).value_or(0);
    out.finalStage = L::integer(L::member(json, "finalStage")).value_or(0);
    out.coins = L::integer(L::member(json, "coins")).value_or(0);
    out.task = taskValue(L::member(json, "task"));
    out.deep = L::boolean(L::member(json, "deep")).value_or(false);
    record = std::move(out);
}

// MARK: the running session

void to_json(Json& json, const RunningFocus& running)
{
    json = Json{
        {"id", L::uuidText(running.id)},
        {"phase", RunningFocus::rawValue(running.phase)},
        {"start", DocumentDate::toJson(running.start)},
        {"plannedSeconds", running.plannedSeconds},
        {"pausedSeconds", running.pausedSeconds},
        {"pauseUsed", running.pauseUsed},
        {"mode", rawValue(running.mode)},
        {"note", text(running.note)},
        {"species", running.species},
        {"deep", running.deep},
        {"strict", running.strict},
        {"heartbeat", DocumentDate::toJson(running.heartbeat)},
    };
    if (running.pausedAt)
        json["pausedAt"] = DocumentDate::toJson(*running.pausedAt);
    if (running.pauseReason)
        json["pauseReason"] = text(*running.pauseReason);
    if (running.tagID)
        json["tagID"] = text(*running.tagID);
    if (running.task)
        json["task"] = running.task->toJson();
    if (running.ending)
        json["ending"] = *running.ending;
}

void from_json(const Json& json, RunningFocus& running)
{
    if (!json.is_object())
        throw Json::type_error::create(302, "a running session must be an object", &json);
    const auto start = L::date(L::member(json, "start"));
    if (!start)
        missing(json, "start");
    RunningFocus out;
    out.id = L::uuid(L::member(json, "id")).value_or(QUuid::createUuid());
    // A missing phase reads as focus, not idle, because the restored value stands for a session
    // that was running.
    out.phase =
        enumValue(L::member(json, "phase"), &RunningFocus::phaseFromRaw).value_or(RunningFocus::Phase::focus);
    out.start = *start;
    out.plannedSeconds = L::integer(L::member(json, "plannedSeconds")).value_or(0);
    // A non-finite pause total is reset to 0 so that later arithmetic stays finite.
    const double paused = L::number(L::member(json, "pausedSeconds")).value_or(0);
    out.pausedSeconds = std::isfinite(paused) ? paused : 0;
    out.pausedAt = L::date(L::member(json, "pausedAt"));
    out.pauseReason = L::string(L::member(json, "pauseReason"));
    out.pauseUsed = L::boolean(L::member(json, "pauseUsed")).value_or(false);
    out.mode = enumValue(L::member(json, "mode"), focusModeFromRaw).value_or(FocusMode::timer);
    out.tagID = L::string(L::member(json, "tagID"));
    out.note = L::string(L::member(json, "note")).value_or(QString());
    out.species = L::integer(L::member(json, "species")).value_or(0);
    out.task = taskValue(L::member(json, "task"));
    out.deep = L::boolean(L::member(json, "deep")).value_or(false);
    out.strict = L::boolean(L::member(json, "strict")).value_or(false);
    // Without a heartbeat, the start stands in for the last sign of life.
    out.heartbeat = L::date(L::member(json, "heartbeat")).value_or(*start);
    // The ending is read as a whole FocusRecord, so a missing start inside it throws, and the
    // catch below then leaves it empty.
    if (const Json* ending = L::member(json, "ending")) {
        try {
            out.ending = ending->get<FocusRecord>();
        } catch (const std::exception&) {
            // An unreadable ending is treated as none: the session is restored as it stood.
        }
    }
    running = std::move(out);
}

// MARK: settings

void to_json(Json& json, const FocusPrefs& prefs)
{
    json = Json{
        {"minutes", prefs.minutes},
        {"breakMinutes", prefs.breakMinutes},
        {"longBreakMinutes", prefs.longBreakMinutes},
        {"autoBreak", prefs.autoBreak},
        {"sound", text(prefs.sound)},
        {"volume", prefs.volume},
        {"deepByDefault", prefs.deepByDefault},
        {"reminders", prefs.reminders},
        {"dailyGoalMinutes", prefs.dailyGoalMinutes},
        {"species", prefs.species},
    };
    if (prefs.lastTagID)
        json["lastTagID"] = text(*prefs.lastTagID);
}

void from_json(const Json& json, FocusPrefs& prefs)
{
    if (!json.is_object())
        throw Json::type_error::create(302, "the settings must be an object", &json);
    // A default-constructed FocusPrefs supplies each fallback, so the defaults live in one place.
    const FocusPrefs d;
    FocusPrefs out;
    out.minutes = smallInteger(L::member(json, "minutes")).value_or(d.minutes);
    out.breakMinutes = smallInteger(L::member(json, "breakMinutes")).value_or(d.breakMinutes);
    out.longBreakMinutes = smallInteger(L::member(json, "longBreakMinutes")).value_or(d.longBreakMinutes);
    out.autoBreak = L::boolean(L::member(json, "autoBreak")).value_or(d.autoBreak);
    out.sound = L::string(L::member(json, "sound")).value_or(d.sound);
    const double volume = L::number(L::member(json, "volume")).value_or(d.volume);
    // NaN or infinity falls back to the default volume, as a missing value does.
    out.volume = std::isfinite(volume) ? volume : d.volume;
    out.deepByDefault = L::boolean(L::member(json, "deepByDefault")).value_or(d.deepByDefault);
    // One bad reminder empties the list, rather than restoring the default reminders.
    out.reminders = integerList<int>(L::member(json, "reminders")).value_or(std::vector<int>{});
    out.dailyGoalMinutes = smallInteger(L::member(json, "dailyGoalMinutes")).value_or(d.dailyGoalMinutes);
    // A missing, null or unreadable last tag reads as the first default tag.
    out.lastTagID = L::string(L::member(json, "lastTagID")).value_or(QStringLiteral("work"));
    out.species = L::integer(L::member(json, "species")).value_or(d.species);
    prefs = std::move(out);
}

// MARK: the book

void to_json(Json& json, const FocusBook& book)
{
    // Achievements are written as an object that maps each id to its date.
    Json achievements = Json::object();
    for (const auto& [id, when] : book.achievements)
        achievements[text(id)] = DocumentDate::toJson(when);
    json = Json{
        {"records", book.records},      {"tags", book.tags},   {"coins", book.coins}, {"bought", book.bought},
        {"achievements", achievements}, {"prefs", book.prefs},
    };
}

void from_json(const Json& json, FocusBook& book)
{
    if (!json.is_object())
        throw Json::type_error::create(302, "the focus book must be an object", &json);
    FocusBook out;
    // Bad records and tags are dropped one at a time.
    out.records = lossy<FocusRecord>(L::member(json, "records"));
    out.tags = lossy<FocusTag>(L::member(json, "tags"));
    // Covers a missing list, a non-array value, and a list whose elements were all unreadable.
    if (out.tags.empty())
        out.tags = FocusTag::defaults();
    out.coins = L::integer(L::member(json, "coins")).value_or(0);
    // One unreadable element clears the whole list of purchases.
    out.bought = integerList<std::int64_t>(L::member(json, "bought")).value_or(std::vector<std::int64_t>{});
    if (const Json* achievements = L::member(json, "achievements");
        achievements && achievements->is_object()) {
        // Achievements are all or nothing: {"a": a date, "b": 5} stops at "b" and clears "a" as
        // well.
        bool readable = true;
        for (auto it = achievements->begin(); it != achievements->end() && readable; ++it) {
            if (const auto when = L::date(&it.value()))
                out.achievements[QString::fromStdString(it.key())] = *when;
            else
                readable = false;
        }
        if (!readable)
            out.achievements.clear();
    }
    // Settings that are missing or not an object leave every preference at its default; the object
    // check ensures the reader cannot throw here.
    if (const Json* prefs = L::member(json, "prefs"); prefs && prefs->is_object())
        out.prefs = prefs->get<FocusPrefs>();
    // The book is replaced in one move only after every field is read.
    book = std::move(out);
}

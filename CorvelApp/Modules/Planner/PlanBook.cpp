/*
 * Turns the plan book into JSON and back, and stores it through a versioned file. Reading is
 * lenient: each field falls back to its own default, a day that cannot be read is dropped without
 * touching the other days, and task references that fail to parse are skipped. Writing puts out
 * every stored day with its review, reminder titles and done reminders, then the prompt
 * bookkeeping and the settings. PlanStore keeps the load status from load(), gives save() a pruned
 * copy of the book to queue on m_writes, and flush() waits for those queued writes.
 */
#include "Modules/Planner/PlanBook.h"

#include "Modules/Focus/LenientJson.h"
#include "Modules/Garden/DayKey.h"
#include "Modules/Planner/TodayTasks.h"

#include <algorithm>
#include <limits>

using corvel::Json;
using corvel::SysTime;
namespace L = LenientJson;

QString PlannedEntry::key() const
{
    // Uses the same key as TodayItem, so a planned entry and the today item for the same ref
    // compare by one string.
    return TodayItem::key(ref);
}

namespace {

// A missing or non-array value gives an empty list rather than an error.
std::vector<TaskRef> refsOf(const Json* value)
{
    std::vector<TaskRef> refs;
    if (!value || !value->is_array())
        return refs;
    for (const Json& element : *value) {
        try {
            refs.push_back(TaskRef::fromJson(element));
        } catch (const std::exception&) {
            // A reference this build cannot read is skipped; the others stay.
        }
    }
    return refs;
}

Json refsToJson(const std::vector<TaskRef>& refs)
{
    Json array = Json::array();
    for (const TaskRef& ref : refs)
        array.push_back(ref.toJson());
    return array;
}

// Falls back when the value is missing, is not an integer, or does not fit in int. For example,
// 3000000000 is above the int maximum of 2147483647, so the fallback is returned.
int intOr(const Json* value, int fallback)
{
    const std::optional<std::int64_t> n = L::integer(value);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return fallback;
    return int(*n);
}

// A missing or unreadable "at" becomes readAt, the moment this document was read. Missing counts
// become 0.
std::optional<DayReview> reviewOf(const Json* value, SysTime readAt)
{
    if (!value || !value->is_object())
        return std::nullopt;
    DayReview review;
    review.at = L::date(L::member(*value, "at")).value_or(readAt);
    review.doneCount = intOr(L::member(*value, "doneCount"), 0);
    review.plannedCount = intOr(L::member(*value, "plannedCount"), 0);
    review.focusMinutes = intOr(L::member(*value, "focusMinutes"), 0);
    review.carried = refsOf(L::member(*value, "carried"));
    return review;
}

// Without a string "day" the result is none, and the caller drops this day. Non-string reminder
// titles and done ids are skipped one by one.
std::optional<DayPlan> dayPlanOf(const Json& value, SysTime readAt)
{
    const Json* day = L::member(value, "day");
    if (!day || !day->is_string())
        return std::nullopt;
    DayPlan plan;
    plan.day = day->get<std::string>();
    plan.tasks = refsOf(L::member(value, "tasks"));
    plan.created = L::date(L::member(value, "createdAt")).value_or(readAt);
    plan.review = reviewOf(L::member(value, "review"), readAt);
    if (const Json* titles = L::member(value, "reminderTitles"); titles && titles->is_object()) {
        for (auto it = titles->begin(); it != titles->end(); ++it)
            if (it.value().is_string())
                plan.reminderTitles[QString::fromStdString(it.key())] =
                    QString::fromStdString(it.value().get<std::string>());
    }
    if (const Json* done = L::member(value, "doneReminders"); done && done->is_array()) {
        for (const Json& id : *done)
            if (id.is_string())
                plan.doneReminders.push_back(QString::fromStdString(id.get<std::string>()));
    }
    return plan;
}

} // namespace

// Reminder titles and done reminders are always written, even when empty. The review is written
// only when there is one.
void to_json(Json& json, const PlanBook& book)
{
    Json plans = Json::object();
    for (const auto& [key, plan] : book.plans) {
        Json day{{"day", plan.day},
                 {"tasks", refsToJson(plan.tasks)},
                 {"createdAt", DocumentDate::toJson(plan.created)}};
        if (plan.review) {
            day["review"] = Json{{"at", DocumentDate::toJson(plan.review->at)},
                                 {"doneCount", plan.review->doneCount},
                                 {"plannedCount", plan.review->plannedCount},
                                 {"focusMinutes", plan.review->focusMinutes},
                                 {"carried", refsToJson(plan.review->carried)}};
        }
        Json titles = Json::object();
        for (const auto& [id, title] : plan.reminderTitles)
            titles[id.toStdString()] = title.toStdString();
        day["reminderTitles"] = std::move(titles);
        Json done = Json::array();
        for (const QString& id : plan.doneReminders)
            done.push_back(id.toStdString());
        day["doneReminders"] = std::move(done);
        plans[key] = std::move(day);
    }
    json = Json{{"plans", std::move(plans)},
                {"snoozes", book.snoozes},
                {"prefs",
                 {{"promptOn", book.prefs.promptOn},
                  {"reviewOn", book.prefs.reviewOn},
                  {"reviewAt", book.prefs.reviewAt},
                  {"maxPlanned", book.prefs.maxPlanned}}}};
    // Absent optionals are left out of the JSON, so reading the file back gives nullopt again.
    if (book.lastPromptDay)
        json["lastPromptDay"] = *book.lastPromptDay;
    if (book.lastReviewPromptDay)
        json["lastReviewPromptDay"] = *book.lastReviewPromptDay;
    if (book.snoozedUntil)
        json["snoozedUntil"] = DocumentDate::toJson(*book.snoozedUntil);
}

void from_json(const Json& json, PlanBook& book)
{
    // Only a payload that is not an object fails the whole read.
    if (!json.is_object())
        throw Json::type_error::create(302, "type must be object, but is " + std::string(json.type_name()), &json);
    // One timestamp serves every missing date in this read.
    const SysTime readAt = std::chrono::system_clock::now();
    // Starts from defaults, so no field of the book passed in survives into the result.
    book = PlanBook{};
    if (const Json* plans = L::member(json, "plans"); plans && plans->is_object()) {
        for (auto it = plans->begin(); it != plans->end(); ++it) {
            // Each day on its own: an older form kept a list per day (its first
            // readable plan counts); a day that cannot be read goes alone.
            std::optional<DayPlan> plan;
            // In the older array form, the first element that parses wins and the rest are
            // ignored.
            if (it.value().is_array()) {
                for (const Json& element : it.value())
                    if ((plan = dayPlanOf(element, readAt)))
                        break;
            } else if (it.value().is_object()) {
                plan = dayPlanOf(it.value(), readAt);
            }
            if (plan)
                book.plans[it.key()] = std::move(*plan);
        }
    }
    // Any non-string value reads as absent.
    const auto key = [&](const char* name) -> std::optional<std::string> {
        const Json* value = L::member(json, name);
        if (!value || !value->is_string())
            return std::nullopt;
        return value->get<std::string>();
    };
    book.lastPromptDay = key("lastPromptDay");
    book.lastReviewPromptDay = key("lastReviewPromptDay");
    book.snoozedUntil = L::date(L::member(json, "snoozedUntil"));
    book.snoozes = intOr(L::member(json, "snoozes"), 0);
    // Without a "prefs" object, the PlanPrefs defaults stay. With one, values are clamped:
    // reviewAt 2000 becomes 1439, maxPlanned 0 becomes 1, and a non-integer reviewAt becomes 1080.
    if (const Json* prefs = L::member(json, "prefs"); prefs && prefs->is_object()) {
        book.prefs.promptOn = L::boolean(L::member(*prefs, "promptOn")).value_or(true);
        book.prefs.reviewOn = L::boolean(L::member(*prefs, "reviewOn")).value_or(false);
        book.prefs.reviewAt = std::clamp(intOr(L::member(*prefs, "reviewAt"), 1080), 0, 1439);
        book.prefs.maxPlanned = std::clamp(intOr(L::member(*prefs, "maxPlanned"), 5), 1, 12);
    }
}

// The versioned file is opened with version 1.
PlanStore::PlanStore(std::filesystem::path file, DocumentFile::Clock clock) : m_file(std::move(file), 1, std::move(clock)) {}

std::optional<PlanBook> PlanStore::load()
{
    LoadResult<PlanBook> result;
    try {
        // A throw while loading is recorded as unreadable, and the file is held read-only so that
        // every later save returns early.
        result = m_file.load();
    } catch (const std::exception&) {
        result = {std::nullopt, LoadStatus::unreadable, std::make_error_code(std::errc::not_enough_memory)};
        m_file.hold(corvel::FileError::heldReadOnly);
    }
    // Kept for status() and for save's change from fresh or damaged to ok.
    m_status = result.status;
    return std::move(result.payload);
}

void PlanStore::save(const PlanBook& book, SysTime now, const corvel::Calendar& calendar)
{
    // A held file is never written.
    if (m_file.held())
        return;
    // Old days are pruned from a copy, so the caller's book still has them.
    PlanBook pruned = book;
    // When the calendar cannot compute the cutoff (now minus keptDays), nothing is pruned.
    // Otherwise, days whose key sorts before the cutoff's key are removed.
    if (const std::optional<SysTime> cutoff = calendar.adding(corvel::CalendarUnit::day, -keptDays, now)) {
        const std::string oldest = DayKey::of(*cutoff, calendar);
        std::erase_if(pruned.plans, [&](const auto& entry) { return entry.first < oldest; });
    }
    // The book in memory stays on a failure; the next change tries again.
    m_file.queueSave(std::move(pruned), m_writes);
    // Once a save has been queued, fresh and damaged count as ok; any other status is left as it
    // was.
    if (m_status == LoadStatus::fresh || m_status == LoadStatus::damaged)
        m_status = LoadStatus::ok;
}

void PlanStore::flush()
{
    // Blocks until every write queued so far has finished.
    m_writes.flush();
}

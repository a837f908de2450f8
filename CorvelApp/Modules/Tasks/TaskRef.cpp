/*
 * Converts a TaskRef to and from its stored JSON form and hashes it. toJson writes the one case
 * key around an object whose "_0" member holds the payload, with planner ids upper-cased and
 * without braces. fromJson checks that the value is an object, requires exactly one case key and
 * reads the payload through payloadText. For a planner id it accepts only the canonical UUID text
 * before handing it to QUuid. Every failure is thrown as one of the JSON library's own exception
 * types, so callers catch it like any other decode error.
 */
#include "Modules/Tasks/TaskRef.h"

#include <string>
#include <string_view>

using corvel::Json;

namespace {

const char* const plannerKey = "planner";
const char* const reminderKey = "reminder";
const char* const payloadKey = "_0";

// Throws the JSON library's type_error with the message and the offending value as context; being
// noreturn, callers need no return after it.
[[noreturn]] void fail(const std::string& description, const Json& context)
{
    throw Json::type_error::create(302, description, &context);
}

// Only the canonical 8-4-4-4-12 form, in either case: QUuid would also take braces.
bool isCanonicalUuid(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // The hyphens of 8-4-4-4-12 fall at these indexes, e.g.
        // 123e4567-e89b-12d3-a456-426614174000 has '-' at 8, 13, 18 and 23.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-')
                return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

// Returns a reference into `member`, valid only while that Json lives; a missing "_0" throws
// out_of_range, a non-object or non-string throws type_error.
const std::string& payloadText(const Json& member)
{
    if (!member.is_object())
        fail("type must be object, but is " + std::string(member.type_name()), member);
    const auto payload = member.find(payloadKey);
    if (payload == member.end())
        throw Json::out_of_range::create(403, "key '_0' not found", &member);
    if (!payload->is_string())
        fail("type must be string, but is " + std::string(payload->type_name()), *payload);
    return payload->get_ref<const std::string&>();
}

} // namespace

std::optional<QUuid> TaskRef::plannerID() const
{
    if (const QUuid* id = std::get_if<QUuid>(&m_value))
        return *id;
    return std::nullopt;
}

std::optional<QString> TaskRef::reminderID() const
{
    if (const QString* identifier = std::get_if<QString>(&m_value))
        return *identifier;
    return std::nullopt;
}

Json TaskRef::toJson() const
{
    if (const QUuid* id = std::get_if<QUuid>(&m_value))
        return Json{{plannerKey, {{payloadKey, id->toString(QUuid::WithoutBraces).toUpper().toStdString()}}}};
    return Json{{reminderKey, {{payloadKey, std::get<QString>(m_value).toStdString()}}}};
}

TaskRef TaskRef::fromJson(const Json& json)
{
    if (!json.is_object())
        fail("type must be object, but is " + std::string(json.type_name()), json);
    const auto planner = json.find(plannerKey);
    const auto reminder = json.find(reminderKey);
    // True both when both keys are present and when neither is, e.g. {} and
    // {"planner":…,"reminder":…} both fail here.
    if ((planner != json.end()) == (reminder != json.end()))
        fail("Invalid number of keys found, expected one.", json);

    if (planner != json.end()) {
        const std::string& text = payloadText(*planner);
        if (!isCanonicalUuid(text))
            throw Json::other_error::create(501, "Attempted to decode UUID from invalid UUID string.",
                                            &*planner);
        return TaskRef::planner(QUuid::fromString(QString::fromStdString(text)));
    }
    // Only reached with "reminder" found, since the check above rejected neither-present.
    return TaskRef::reminder(QString::fromStdString(payloadText(*reminder)));
}

size_t qHash(const TaskRef& ref, size_t seed) noexcept
{
    // The 0 and 1 tags keep the two cases apart in the hash, as the case also counts in
    // operator==.
    if (const auto id = ref.plannerID())
        return qHashMulti(seed, 0, *id);
    return qHashMulti(seed, 1, *ref.reminderID());
}

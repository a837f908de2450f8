/*
 * Converts a Connection to and from the JSON object kept on disk, with dates in one fixed UTC text
 * form. toJson writes each optional field only when it holds a value, and fromJson reads an absent
 * or null key back as none, so a record round-trips field for field. The one loss is sub-second
 * time, which dateText drops, so a createdAt with a fraction no longer compares equal after a
 * round trip. The anonymous helpers do the per-key type checks: required text must be a string,
 * while optional keys report a wrong type through a shared `ok` flag instead of stopping at once.
 */
#include "Modules/Integrations/Connection.h"

#include <QRegularExpression>

#include <ctime>

namespace {

using corvel::Json;

// Qt strings become UTF-8 std::string values in the JSON.
Json text(const QString& value)
{
    return value.toStdString();
}

// A missing key, a null and any non-string all give none; an empty string is a value, so an empty
// account label passes.
std::optional<QString> requiredText(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// Absent (or null) is fine, a wrong type is not: `ok` turns false.
std::optional<QString> optionalText(const Json& object, const char* key, bool& ok)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string()) {
        ok = false;
        return std::nullopt;
    }
    return QString::fromStdString(it->get<std::string>());
}

// Present text that is not in parseDate's exact form also clears `ok`; absent or null stays a
// plain none with `ok` untouched.
std::optional<Connection::TimePoint> optionalDate(const Json& object, const char* key, bool& ok)
{
    const std::optional<QString> value = optionalText(object, key, ok);
    if (!value)
        return std::nullopt;
    const std::optional<Connection::TimePoint> date = Connection::parseDate(*value);
    if (!date)
        ok = false;
    return date;
}

} // namespace

// Floors to whole seconds first, so 14:00:00.9 is written as "14:00:00Z" and parseDate reads it
// back 0.9 s earlier; gmtime_r fills the UTC calendar fields.
QString Connection::dateText(TimePoint when)
{
    const std::time_t seconds = std::chrono::system_clock::to_time_t(
        std::chrono::floor<std::chrono::seconds>(when));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return QString::fromLatin1(buffer);
}

// Only the exact 20-character shape matches: no offset, no fraction, no lowercase "t" or "z".
// Field ranges are checked before timegm so that, for example, an hour of 25 is refused instead of
// being carried into the next day.
std::optional<Connection::TimePoint> Connection::parseDate(const QString& text)
{
    static const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})Z$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    std::tm utc{};
    utc.tm_year = m.captured(1).toInt() - 1900;
    utc.tm_mon = m.captured(2).toInt() - 1;
    utc.tm_mday = m.captured(3).toInt();
    utc.tm_hour = m.captured(4).toInt();
    utc.tm_min = m.captured(5).toInt();
    utc.tm_sec = m.captured(6).toInt();
    // A month of 00 gives tm_mon -1, which timegm turns into December of the year before, so the
    // check below refuses it. Second 60 passes here and timegm counts it as the next minute:
    // 23:59:60 rolls into the next day and is refused, while a 60 at any other minute is kept as
    // the next minute's first second.
    if (utc.tm_mon > 11 || utc.tm_mday < 1 || utc.tm_mday > 31 || utc.tm_hour > 23 || utc.tm_min > 59 ||
        utc.tm_sec > 60)
        return std::nullopt;
    // A copy to compare against, because timegm rewrites the fields of `utc` in place.
    const std::tm asked = utc;
    const std::time_t seconds = timegm(&utc);
    // timegm normalises 31 February into March: such a date is no date.
    if (utc.tm_mday != asked.tm_mday || utc.tm_mon != asked.tm_mon)
        return std::nullopt;
    return std::chrono::system_clock::from_time_t(seconds);
}

// needsReconnect and the text fields are always written; each optional field adds its key only
// when set.
corvel::Json Connection::toJson() const
{
    Json object = Json::object();
    object["id"] = text(id);
    object["app"] = text(app);
    object["alias"] = text(alias);
    object["auth"] = text(auth);
    if (token)
        object["token"] = text(*token);
    object["account"] = text(account);
    object["createdAt"] = text(dateText(createdAt));
    if (lastUsedAt)
        object["lastUsedAt"] = text(dateText(*lastUsedAt));
    object["needsReconnect"] = needsReconnect;
    if (refreshToken)
        object["refreshToken"] = text(*refreshToken);
    if (expiresAt)
        object["expiresAt"] = text(dateText(*expiresAt));
    if (scopes) {
        Json list = Json::array();
        for (const QString& scope : *scopes)
            list.push_back(text(scope));
        object["scopes"] = std::move(list);
    }
    if (access)
        object["access"] = text(*access);
    return object;
}

std::optional<Connection> Connection::fromJson(const corvel::Json& object)
{
    // An array, a null or a scalar is refused before any key lookup.
    if (!object.is_object())
        return std::nullopt;
    Connection c;
    const std::optional<QString> id = requiredText(object, "id");
    const std::optional<QString> app = requiredText(object, "app");
    const std::optional<QString> alias = requiredText(object, "alias");
    const std::optional<QString> auth = requiredText(object, "auth");
    const std::optional<QString> account = requiredText(object, "account");
    const std::optional<QString> created = requiredText(object, "createdAt");
    const auto needs = object.find("needsReconnect");
    // needsReconnect has no default: a record without a boolean there is refused even when every
    // text key is present.
    if (!id || !app || !alias || !auth || !account || !created || needs == object.end() || !needs->is_boolean())
        return std::nullopt;
    const std::optional<TimePoint> createdAt = parseDate(*created);
    if (!createdAt)
        return std::nullopt;
    c.id = *id;
    c.app = *app;
    c.alias = *alias;
    c.auth = *auth;
    c.account = *account;
    c.createdAt = *createdAt;
    c.needsReconnect = needs->get<bool>();

    // Every optional field is read before `ok` is tested, so one wrong type anywhere refuses the
    // whole record, not just that field.
    bool ok = true;
    c.token = optionalText(object, "token", ok);
    c.lastUsedAt = optionalDate(object, "lastUsedAt", ok);
    c.refreshToken = optionalText(object, "refreshToken", ok);
    c.expiresAt = optionalDate(object, "expiresAt", ok);
    c.access = optionalText(object, "access", ok);
    // scopes fails at once rather than through `ok`: a non-array or any non-string item refuses
    // the record, while an empty array is kept as an empty list, which differs from absent.
    if (const auto it = object.find("scopes"); it != object.end() && !it->is_null()) {
        if (!it->is_array())
            return std::nullopt;
        QStringList scopes;
        for (const Json& scope : *it) {
            if (!scope.is_string())
                return std::nullopt;
            scopes.append(QString::fromStdString(scope.get<std::string>()));
        }
        c.scopes = scopes;
    }
    if (!ok)
        return std::nullopt;
    return c;
}

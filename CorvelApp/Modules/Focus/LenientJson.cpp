#include "Modules/Focus/LenientJson.h"

#include "Base/VersionedFile.h"

#include <cmath>
#include <limits>

using corvel::Json;

namespace LenientJson {

const Json* member(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::int64_t> integer(const Json* value)
{
    if (!value)
        return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        if (unsignedValue > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return std::int64_t(unsignedValue);
    }
    if (value->is_number_integer())
        return value->get<std::int64_t>();
    if (value->is_number_float()) {
        const double d = value->get<double>();
        // 2^63 itself is not representable; the bounds are exact doubles.
        if (std::isfinite(d) && d == std::trunc(d) && d >= -9223372036854775808.0 &&
            d < 9223372036854775808.0)
            return std::int64_t(d);
    }
    return std::nullopt;
}

std::optional<double> number(const Json* value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

std::optional<bool> boolean(const Json* value)
{
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

std::optional<QString> string(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<Time> date(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return DocumentDate::parse(value->get_ref<const std::string&>());
}

std::optional<QUuid> uuid(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    const std::string& text = value->get_ref<const std::string&>();
    if (text.size() != 36)
        return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (dash ? c != '-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

std::string uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

} // namespace LenientJson

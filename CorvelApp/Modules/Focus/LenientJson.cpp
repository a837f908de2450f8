/*
 * Reads JSON members leniently into optionals. Member, integer, number and boolean go straight to
 * the core's JsonText readers. String, date and uuid first require a JSON string; anything else
 * gives nothing. uuidText writes identifiers in the form uuid() accepts back.
 */
#include "Modules/Focus/LenientJson.h"

#include "Base/VersionedFile.h"

using corvel::Json;

namespace LenientJson {

const Json* member(const Json& object, std::string_view key)
{
    return corvel::JsonText::member(object, key);
}

std::optional<std::int64_t> integer(const Json* value)
{
    return corvel::JsonText::integer(value);
}

std::optional<double> number(const Json* value)
{
    return corvel::JsonText::number(value);
}

std::optional<bool> boolean(const Json* value)
{
    return corvel::JsonText::boolean(value);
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
    // It must be exactly 36 characters, with dashes at positions 8, 13, 18 and 23 and hex digits
    // everywhere else. Braced or dashless forms give nothing before QUuid parses the text.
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
    // Upper case without braces, which uuid() reads back to the same id.
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

} // namespace LenientJson

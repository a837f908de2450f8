/*
 * Writes an AccountUser as JSON object text and reads one back through the corvel JSON helpers, so
 * the two round-trip. The optional name and avatar keys are written only when set and restored
 * only when present as strings.
 */
#include "Modules/Account/AccountUser.h"

#include <CorvelCore/Json.h>

QString AccountUser::toJson() const
{
    corvel::Json object = corvel::Json::object();
    object["id"] = id.toStdString();
    object["email"] = email.toStdString();
    if (name)
        object["name"] = name->toStdString();
    if (avatar)
        object["avatar"] = avatar->toStdString();
    return QString::fromStdString(corvel::JsonText::dump(object));
}

std::optional<AccountUser> AccountUser::fromJson(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Text that does not parse as a JSON object gives nothing, never a partly filled user.
    const std::optional<corvel::Json> object =
        corvel::JsonText::parseObject(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!object)
        return std::nullopt;
    const std::optional<std::string> id = corvel::JsonText::string(*object, "id");
    const std::optional<std::string> email = corvel::JsonText::string(*object, "email");
    if (!id || !email)
        return std::nullopt;
    AccountUser user;
    user.id = QString::fromStdString(*id);
    user.email = QString::fromStdString(*email);
    // A name or avatar of another JSON type is left unset rather than failing the whole read.
    if (const std::optional<std::string> name = corvel::JsonText::string(*object, "name"))
        user.name = QString::fromStdString(*name);
    if (const std::optional<std::string> avatar = corvel::JsonText::string(*object, "avatar"))
        user.avatar = QString::fromStdString(*avatar);
    return user;
}

#pragma once

#include <CorvelCore/Json.h>

#include <QString>
#include <QUuid>

#include <string>

// Strict field readers of the assistant's files: a missing or mistyped member
// throws, so the one element that holds it is dropped and the rest load.
namespace PembleJson {

inline QString textOf(const corvel::Json& json, const char* key)
{
    return QString::fromStdString(json.at(key).get<std::string>());
}

inline QUuid uuidOf(const corvel::Json& json, const char* key)
{
    const QUuid id = QUuid::fromString(textOf(json, key));
    if (id.isNull())
        throw corvel::Json::other_error::create(501, std::string("not a UUID: ") + key, &json);
    return id;
}

// Upper-case 8-4-4-4-12 text, the stored form of identifiers.
inline std::string uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper().toStdString();
}

} // namespace PembleJson

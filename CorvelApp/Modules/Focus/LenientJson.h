#pragma once

#include <CorvelCore/Json.h>

#include <QString>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

// Field readers for documents that must load whatever an older or newer build,
// or a hand edit, left in them: each gives nothing when the member is missing
// or holds a value of another kind, so the caller applies the field's default.
// The app's side of the core's JsonText readers, in Qt's types.
namespace LenientJson {

using Time = std::chrono::system_clock::time_point;

// The member `key` of an object; nothing when `object` is no object or lacks it.
const corvel::Json* member(const corvel::Json& object, std::string_view key);

// A JSON integer, or a floating value that is a whole number within 64 bits.
std::optional<std::int64_t> integer(const corvel::Json* value);
// Any finite number.
std::optional<double> number(const corvel::Json* value);
std::optional<bool> boolean(const corvel::Json* value);
std::optional<QString> string(const corvel::Json* value);
// An internet date-time text (see DocumentDate).
std::optional<Time> date(const corvel::Json* value);
// The 8-4-4-4-12 text form in either case.
std::optional<QUuid> uuid(const corvel::Json* value);

// Upper-case 8-4-4-4-12 text, the stored form of identifiers.
std::string uuidText(const QUuid& id);

} // namespace LenientJson

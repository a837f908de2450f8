#pragma once

#include <CorvelCore/Json.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// Dates inside documents: internet date-time text in UTC, whole seconds, "Z".
namespace DocumentDate {

using Time = std::chrono::system_clock::time_point;

// "2024-03-09T14:05:00Z"; sub-second parts are dropped.
std::string format(Time time);
// Reads "YYYY-MM-DDTHH:MM:SS" followed by "Z" or "+HH:MM"/"-HH:MM"; nothing for
// any other text or a date that does not exist.
std::optional<Time> parse(std::string_view text);

corvel::Json toJson(Time time);
// Throws the JSON reader's error when `value` is not such a text, so a payload
// reader fails the way it fails on any other wrong value.
Time fromJson(const corvel::Json& value);

} // namespace DocumentDate

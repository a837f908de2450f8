#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace corvel {

using Json = nlohmann::json;

namespace JsonText {

// Deeper input is refused: it would only come from a hostile or broken writer,
// and serialising it again recurses once per level.
inline constexpr int maxDepth = 128;

// Parses one JSON text; nothing on a syntax error, a NUL byte anywhere in the
// text, or nesting beyond maxDepth.
std::optional<Json> parse(std::string_view text, int depthLimit = maxDepth);

// Parses one JSON text whose top level must be an object.
std::optional<Json> parseObject(std::string_view text, int depthLimit = maxDepth);

// Why parseObjectToRewrite refused a text.
enum class RewriteProblem {
    notJson,       // what parse() refuses: a syntax error, a NUL byte, nesting too deep
    notAnObject,   // valid JSON whose top level is no object
    repeatedKey,   // a key repeated within one object: only one value could be kept
    inexactNumber, // a number `dump` would print differently
};

struct RewritableObject {
    std::optional<Json> object;
    std::optional<RewriteProblem> problem; // set exactly when `object` is not

    explicit operator bool() const { return object.has_value(); }
};

// Parses a user's file that is to be edited and written back, like parseObject, but
// refuses a text whose rewrite would change the user's data: a key repeated within one
// object or a number that `dump` would print differently ("1.50", "1e3", "-0", integers
// beyond 64 bits), since a Json keeps a number's value and not its text. A text with
// several problems reports the first of notJson, notAnObject, repeatedKey, inexactNumber.
RewritableObject parseObjectToRewrite(std::string_view text, int depthLimit = maxDepth);

// Compact serialisation; invalid UTF-8 is replaced rather than refused.
std::string dump(const Json& value);

// Typed reads of input that may hold anything: a member that is missing or
// holds a value of another kind reads as nothing, so the caller applies its
// default. None of them throws.

// The member `key` of an object; nothing when `object` is no object or lacks it.
const Json* member(const Json& object, std::string_view key);

// The value of `key` when `object` is an object holding a string there.
std::optional<std::string> string(const Json& object, std::string_view key);
std::optional<std::string> string(const Json* value);
// A JSON integer, or a floating value that is a whole number within 64 bits.
std::optional<std::int64_t> integer(const Json* value);
// A whole number within int's range.
std::optional<int> smallInteger(const Json* value);
// Any finite number.
std::optional<double> number(const Json* value);
std::optional<bool> boolean(const Json* value);
// A number of seconds as a clock's duration; nothing beyond about 126 years
// either way, which the system clock could not hold once added to a date.
std::optional<std::chrono::system_clock::duration> seconds(double value);
std::optional<std::chrono::system_clock::duration> seconds(const Json* value);

} // namespace JsonText
} // namespace corvel

#pragma once

#include <nlohmann/json.hpp>

#include <optional>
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

// The value of `key` when `object` is an object holding a string there.
std::optional<std::string> string(const Json& object, std::string_view key);

} // namespace JsonText
} // namespace corvel

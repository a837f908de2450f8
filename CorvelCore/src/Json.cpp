#include "CorvelCore/Json.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_set>
#include <vector>

namespace corvel::JsonText {

namespace {

struct TooDeep {};

// The reader takes a NUL byte for the end of its input, so "{}\0anything" would read
// as "{}" and a rewrite would drop the rest. A NUL is never part of a JSON text (inside
// strings it is escaped), so a text holding one is damaged.
bool holdsNul(std::string_view text)
{
    return text.find('\0') != std::string_view::npos;
}

// Parses with the nesting guard, showing every parse event to `inspect`.
template <class Inspect>
std::optional<Json> parseInspected(std::string_view text, int depthLimit, Inspect inspect)
{
    if (holdsNul(text))
        return std::nullopt;
    const Json::parser_callback_t callback = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= depthLimit) {
            throw TooDeep{};
        }
        inspect(event, parsed);
        return true;
    };
    try {
        Json value = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/true);
        return value;
    } catch (const TooDeep&) {
        return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

// The text of each number of a valid JSON text, in document order. Outside strings a
// number is the only token that starts with "-" or a digit.
std::vector<std::string_view> numberTokens(std::string_view text)
{
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\')
                    ++i;
            }
            ++i;
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            const std::size_t start = i;
            while (i < text.size() &&
                   std::string_view("0123456789+-.eE").find(text[i]) != std::string_view::npos)
                ++i;
            tokens.push_back(text.substr(start, i - start));
        } else {
            ++i;
        }
    }
    return tokens;
}

// Whether some array or object of the text opens at a nesting level of
// `depthLimit` or more (the outermost is level 0). One pass over the bytes,
// strings skipped; the text need not be valid JSON.
bool nestsTooDeep(std::string_view text, int depthLimit)
{
    int depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\')
                    ++i;
            }
        } else if (c == '[' || c == '{') {
            if (depth >= depthLimit)
                return true;
            ++depth;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

} // namespace

std::optional<Json> parse(std::string_view text, int depthLimit)
{
    // Checked before parsing rather than by the parser's callback: with a
    // callback, nlohmann's parser rescans an array at the end of each of its
    // objects, which makes a long list of records quadratic to read.
    if (holdsNul(text) || nestsTooDeep(text, depthLimit))
        return std::nullopt;
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::optional<Json> parseObject(std::string_view text, int depthLimit)
{
    auto value = parse(text, depthLimit);
    if (!value || !value->is_object())
        return std::nullopt;
    return value;
}

RewritableObject parseObjectToRewrite(std::string_view text, int depthLimit)
{
    // The keys of each object being read, innermost last.
    std::vector<std::unordered_set<std::string>> keys;
    bool repeated = false;
    // How the writer prints each number, in document order.
    std::vector<std::string> printed;
    auto value = parseInspected(text, depthLimit, [&](Json::parse_event_t event, const Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
            keys.emplace_back();
            break;
        case Json::parse_event_t::object_end:
            keys.pop_back();
            break;
        case Json::parse_event_t::key:
            // Noted, not thrown: a text that is not JSON at all is reported as that.
            if (!keys.back().insert(parsed.get<std::string>()).second)
                repeated = true;
            break;
        case Json::parse_event_t::value:
            if (parsed.is_number())
                printed.push_back(parsed.dump());
            break;
        default:
            break;
        }
    });
    const auto refused = [](RewriteProblem problem) { return RewritableObject{std::nullopt, problem}; };
    if (!value)
        return refused(RewriteProblem::notJson);
    if (!value->is_object())
        return refused(RewriteProblem::notAnObject);
    if (repeated)
        return refused(RewriteProblem::repeatedKey);
    const std::vector<std::string_view> written = numberTokens(text);
    if (!std::equal(written.begin(), written.end(), printed.begin(), printed.end()))
        return refused(RewriteProblem::inexactNumber);
    return RewritableObject{std::move(value), std::nullopt};
}

std::string dump(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

const Json* member(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> string(const Json& object, std::string_view key)
{
    return string(member(object, key));
}

std::optional<std::string> string(const Json* value)
{
    if (!value || !value->is_string())
        return std::nullopt;
    return value->get_ref<const std::string&>();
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

std::optional<int> smallInteger(const Json* value)
{
    const std::optional<std::int64_t> whole = integer(value);
    if (!whole || *whole < std::numeric_limits<int>::min() || *whole > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*whole);
}

std::optional<double> number(const Json* value)
{
    if (!value || !value->is_number())
        return std::nullopt;
    const double d = value->get<double>();
    return std::isfinite(d) ? std::optional(d) : std::nullopt;
}

std::optional<bool> boolean(const Json* value)
{
    if (!value || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

std::optional<std::chrono::system_clock::duration> seconds(double value)
{
    // The clock counts nanoseconds in 64 bits, about 292 years either way;
    // half of that leaves room to add the result to any time of this century.
    constexpr double limit = 4e9;
    if (!(value >= -limit && value <= limit))
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(value));
}

std::optional<std::chrono::system_clock::duration> seconds(const Json* value)
{
    const std::optional<double> count = number(value);
    return count ? seconds(*count) : std::nullopt;
}

} // namespace corvel::JsonText

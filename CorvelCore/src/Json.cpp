#include "CorvelCore/Json.h"

namespace corvel::JsonText {

namespace {
struct TooDeep {};
} // namespace

std::optional<Json> parse(std::string_view text, int depthLimit)
{
    const Json::parser_callback_t guard = [depthLimit](int depth, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start) &&
            depth >= depthLimit) {
            throw TooDeep{};
        }
        return true;
    };
    try {
        Json value = Json::parse(text.begin(), text.end(), guard, /*allow_exceptions=*/true);
        return value;
    } catch (const TooDeep&) {
        return std::nullopt;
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

std::string dump(const Json& value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<std::string> string(const Json& object, std::string_view key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return it->get<std::string>();
}

} // namespace corvel::JsonText

/*
 * Converts between the JSON library's values and the app's own JSONValue tree, and turns one
 * object of the model service's reply into a ComputerAction. JSONValue::decode walks arrays and
 * objects recursively and fails as a whole when any nested element fails; encode walks the variant
 * back the same way. ComputerAction::decode reads "do" to choose a kind, then reads only the keys
 * that kind uses, through two helpers that treat a missing or non-string key as absent.
 * HistoryEntry and ZoomImage encode the pieces of a step request.
 */
#include "Modules/Computer/ComputerAction.h"

#include <cmath>
#include <limits>

using corvel::Json;

std::optional<JSONValue> JSONValue::decode(const Json& json)
{
    switch (json.type()) {
    case Json::value_t::null:
        return JSONValue{nullptr};
    case Json::value_t::boolean:
        return JSONValue{json.get<bool>()};
    // All three numeric forms become double, so an integer above 2^53, such as 9007199254740993,
    // comes back as the nearest double and does not keep its exact value through a round trip.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return JSONValue{json.get<double>()};
    case Json::value_t::string:
        return JSONValue{QString::fromStdString(json.get<std::string>())};
    case Json::value_t::array: {
        Array items;
        for (const Json& item : json) {
            auto decoded = decode(item);
            // One undecodable element anywhere below makes the whole array undecodable; the
            // element is not skipped.
            if (!decoded)
                return std::nullopt;
            items.push_back(std::move(*decoded));
        }
        return JSONValue{std::move(items)};
    }
    case Json::value_t::object: {
        Object members;
        for (const auto& [key, item] : json.items()) {
            auto decoded = decode(item);
            if (!decoded)
                return std::nullopt;
            members.emplace(QString::fromStdString(key), std::move(*decoded));
        }
        return JSONValue{std::move(members)};
    }
    default: // binary or discarded: not JSON
        return std::nullopt;
    }
}

Json JSONValue::encode() const
{
    // Text is encoded through toStdString, and lists and objects are rebuilt by calling encode on
    // every child; bool and double fall to the last branch and convert directly.
    return std::visit(
        [](const auto& v) -> Json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::nullptr_t>)
                return nullptr;
            else if constexpr (std::is_same_v<T, QString>)
                return v.toStdString();
            else if constexpr (std::is_same_v<T, Array>) {
                // Starting from Json::array() keeps an empty list a list when encoded.
                Json list = Json::array();
                for (const JSONValue& item : v)
                    list.push_back(item.encode());
                return list;
            } else if constexpr (std::is_same_v<T, Object>) {
                Json object = Json::object();
                for (const auto& [key, item] : v)
                    object[key.toStdString()] = item.encode();
                return object;
            } else
                return v;
        },
        value);
}

namespace {

// Returns fallback, which is empty by default, when the key is absent or holds another type, so
// {"name": 5} gives an empty name.
QString text(const Json& json, const char* key, QString fallback = {})
{
    const auto found = json.find(key);
    return found != json.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                     : fallback;
}

// Unlike text, this keeps absence apart from an empty string: a missing or non-string key yields
// none.
std::optional<QString> optionalText(const Json& json, const char* key)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

} // namespace

// Only the matching kind's branch runs, and fields that belong to other kinds keep their defaults.
std::optional<ComputerAction> ComputerAction::decode(const Json& json)
{
    if (!json.is_object())
        return std::nullopt;
    const auto kind = json.find("do");
    if (kind == json.end() || !kind->is_string())
        return std::nullopt;
    const std::string what = kind->get<std::string>();
    ComputerAction action;
    if (what == "cu") {
        action.kind = Kind::cu;
        action.name = text(json, "name");
        // Input is taken only when it is an object whose whole tree decodes, which makes the
        // decoded value an Object so std::get cannot throw; otherwise input stays an empty map.
        const auto input = json.find("input");
        if (input != json.end() && input->is_object())
            if (auto decoded = JSONValue::decode(*input))
                action.input = std::get<JSONValue::Object>(decoded->value);
    } else if (what == "open_app") {
        action.kind = Kind::openApp;
        action.name = text(json, "name");
    } else if (what == "system") {
        action.kind = Kind::system;
        action.action = text(json, "action");
        const auto value = json.find("value");
        if (value != json.end() && value->is_number()) {
            // The upper bound is exclusive because 2^63 itself does not fit in long long. For
            // example, 1e19 or infinity fails the test and leaves value empty, while 2.5 becomes
            // 3.
            const double rounded = std::round(value->get<double>());
            // Outside the signed 64-bit range there is no value to carry.
            if (std::isfinite(rounded) && rounded >= -9.2233720368547758e18 &&
                rounded < 9.2233720368547758e18)
                action.value = static_cast<long long>(rounded);
        }
        action.systemName = optionalText(json, "name");
    } else if (what == "open_url") {
        action.kind = Kind::openURL;
        action.url = text(json, "url");
    } else if (what == "run_command") {
        action.kind = Kind::runCommand;
        action.command = text(json, "command");
        action.why = text(json, "why");
    } else if (what == "ask") {
        action.kind = Kind::ask;
        action.question = text(json, "question");
    } else if (what == "confirm") {
        action.kind = Kind::confirm;
        action.question = text(json, "question");
    } else if (what == "done") {
        action.kind = Kind::done;
        action.summary = text(json, "summary");
        const auto success = json.find("success");
        // A missing or non-boolean success counts as true, so {"do":"done"} reports success.
        action.success = success != json.end() && success->is_boolean() ? success->get<bool>() : true;
    } else {
        action.kind = Kind::unknown;
        // An unrecognised kind still decodes and keeps the raw "do" text; only a missing or
        // non-string "do", or a non-object, gives none.
        action.doText = QString::fromStdString(what);
    }
    return action;
}

Json HistoryEntry::encode() const
{
    // The result is a JSON object with two string members.
    return {{"action", action.toStdString()}, {"result", result.toStdString()}};
}

Json ZoomImage::encode() const
{
    // The region is written as a JSON array of numbers.
    return {{"region", region}, {"image", image.toStdString()}};
}

QString computerModelName(ComputerModel model)
{
    // Any value other than fast maps to "careful".
    return model == ComputerModel::fast ? QStringLiteral("fast") : QStringLiteral("careful");
}

#pragma once

#include <CorvelCore/Json.h>

#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A list read one element at a time: an element that does not decode as T is
// dropped, so one bad entry does not lose a whole document. Written back as a
// plain JSON array.
template <typename T> struct LossyList {
    // The outcome of decoding one element.
    struct Item {
        std::optional<T> value;

        static Item decode(const corvel::Json& element)
        {
            try {
                return Item{element.template get<T>()};
            } catch (const std::exception&) {
                // Dropping the element is the point of the list.
                return Item{};
            }
        }
    };

    std::vector<T> items;

    bool operator==(const LossyList&) const = default;
};

// A value that is not an array fails as a whole.
template <typename T> void from_json(const corvel::Json& json, LossyList<T>& list)
{
    if (!json.is_array())
        throw corvel::Json::type_error::create(
            302, "type must be array, but is " + std::string(json.type_name()), &json);
    list.items.clear();
    for (const corvel::Json& element : json) {
        if (auto item = LossyList<T>::Item::decode(element); item.value)
            list.items.push_back(std::move(*item.value));
    }
}

template <typename T> void to_json(corvel::Json& json, const LossyList<T>& list)
{
    json = corvel::Json::array();
    for (const T& item : list.items)
        json.push_back(corvel::Json(item));
}
